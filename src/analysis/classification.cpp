// SPDX-License-Identifier: LGPL-2.1-or-later

// What a mail reader asks of a message before showing it: signed or encrypted (RFC 1847,
// RFC 3156, RFC 8551, inline OpenPGP of RFC 4880), attachments (RFC 2183), calendar invitations (RFC 6047). Only
// existing headers are read, except where a Content-Type is asked for with creation as noted.

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

#include <initializer_list>

namespace Velmo {

namespace {

// isAttachment() for many entities of one tree: the text content of the tree's root, which
// decides about each entity below it, is looked up once instead of once per entity.
class AttachmentTest
{
public:
    bool operator()(Content *c);

private:
    Content *rootTextOf(Content *c);

    Content *m_root = nullptr;
    Content *m_rootText = nullptr;
};

bool isOneOf(const QByteArray &lowerCased, std::initializer_list<const char *> candidates)
{
    for (const char *candidate : candidates) {
        if (lowerCased == candidate) {
            return true;
        }
    }
    return false;
}

// The first rule that applies decides.
bool AttachmentTest::operator()(Content *c)
{
    if (!c) {
        return false;
    }
    const Headers::ContentType *ct = c->contentType(false);
    if (ct && ct->isMultipart()) {
        return false;
    }
    if (ct && ct->isMimeType("message/rfc822")) {
        return true;
    }
    // The main text of a message is its body, not an attachment, whatever its disposition. Only
    // a text entity (or one without a type) can be it; the others skip the look-up, which walks
    // the parts ahead of the main text, so that asking about every one of many parts stays linear.
    if (c->parent() && (!ct || ct->isText()) && c == rootTextOf(c)) {
        return false;
    }
    if (isCryptoPart(c)) {
        return false;
    }
    const Headers::ContentDisposition *cd = c->contentDisposition(false);
    if (cd && !cd->filename().isEmpty()) {
        return true;
    }
    if (ct && !ct->name().isEmpty()) {
        return true;
    }
    return cd && cd->disposition() == Headers::DispAttachment;
}

Content *AttachmentTest::rootTextOf(Content *c)
{
    Content *root = c->topLevel();
    if (root != m_root) {
        m_root = root;
        m_rootText = root->textContent();
    }
    return m_rootText;
}

// Inline OpenPGP: the armor header line of a clear-signed message (RFC 4880 7) or of an encrypted
// one (RFC 4880 6.2) at the start of a line of the message's plain text.
bool hasArmorLine(Message *m, const QByteArray &armorLine)
{
    Content *text = m->mainBodyPart("text/plain");
    if (!text) {
        return false;
    }
    const QByteArray body = text->decodedContent();
    for (int at = body.indexOf(armorLine); at >= 0; at = body.indexOf(armorLine, at + 1)) {
        if (at == 0 || body.at(at - 1) == '\n') {
            return true;
        }
    }
    return false;
}

// A signature or encryption is announced by the type of the message, whatever its media type,
// or found as the main body part (RFC 1847 2.1, 2.2), or inline in the main text.
bool isProtected(Message *m, std::initializer_list<const char *> subTypes,
    std::initializer_list<const char *> mimeTypes, const QByteArray &armorLine)
{
    if (!m) {
        return false;
    }
    if (isOneOf(m->contentType(true)->subType().toLower(), subTypes)) {
        return true;
    }
    for (const char *type : mimeTypes) {
        if (m->mainBodyPart(type)) {
            return true;
        }
    }
    return hasArmorLine(m, armorLine);
}

} // namespace

bool isCryptoPart(Content *content)
{
    if (!content) {
        return false;
    }
    const Headers::ContentType *ct = content->contentType(false);
    if (!ct || !ct->isMediatype("application")) {
        return false;
    }
    const QByteArray subType = ct->subType().toLower();
    if (isOneOf(subType,
            {"pgp-encrypted", "pgp-signature", "pkcs7-mime", "x-pkcs7-mime", "pkcs7-signature", "x-pkcs7-signature"})) {
        return true;
    }
    if (subType == "octet-stream") {
        // Some PGP/MIME producers label the encrypted payload this way (RFC 3156 4).
        const Headers::ContentDisposition *cd = content->contentDisposition(false);
        if (!cd) {
            return false;
        }
        const QString filename = cd->filename().toLower();
        return filename == QLatin1String("msg.asc") || filename == QLatin1String("encrypted.asc");
    }
    return false;
}

bool isAttachment(Content *content) { return AttachmentTest()(content); }

namespace {

// Calls @p found with each attachment at or below @p top (@p top itself only with @p withTop),
// depth first in document order, until it returns false. Only multiparts are entered, and not
// "multipart/related", whose parts belong to their root document (RFC 2387); so nothing inside
// an attachment is visited.
template<typename Found>
void forEachAttachment(Content *top, bool withTop, Found found)
{
    AttachmentTest test;
    QVector<Content *> pending {top};
    while (!pending.isEmpty()) {
        Content *c = pending.takeLast();
        if ((withTop || c != top) && test(c)) {
            if (!found(c)) {
                return;
            }
            continue;
        }
        const Headers::ContentType *ct = c->contentType(false);
        if (ct && ct->isMultipart() && !ct->isSubtype("related")) {
            const QVector<Content *> entries = c->contents();
            for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
                pending.append(*it);
            }
        }
    }
}

} // namespace

QVector<Content *> Content::attachments()
{
    QVector<Content *> result;
    forEachAttachment(this, false, [&result](Content *c) {
        result.append(c);
        return true;
    });
    return result;
}

bool hasAttachment(Content *content)
{
    bool found = false;
    if (content) {
        forEachAttachment(content, true, [&found](Content *) {
            found = true;
            return false;
        });
    }
    return found;
}

bool isInvitation(Content *content)
{
    const Headers::ContentType *ct = content ? content->contentType(false) : nullptr;
    return ct && ct->isMimeType("text/calendar");
}

bool hasInvitation(Content *content)
{
    QVector<Content *> pending;
    if (content) {
        pending.append(content);
    }
    while (!pending.isEmpty()) {
        Content *c = pending.takeLast();
        if (isInvitation(c)) {
            return true;
        }
        if (c->contentType(true)->isMultipart()) {
            const QVector<Content *> entries = c->contents();
            for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
                pending.append(*it);
            }
        }
    }
    return false;
}

bool isSigned(Message *message)
{
    return isProtected(message, {"signed", "pgp-signature", "pkcs7-signature", "x-pkcs7-signature"},
        {"multipart/signed", "application/pgp-signature", "application/pkcs7-signature",
            "application/x-pkcs7-signature"},
        QByteArrayLiteral("-----BEGIN PGP SIGNED MESSAGE-----"));
}

bool isEncrypted(Message *message)
{
    return isProtected(message, {"encrypted", "pgp-encrypted", "pkcs7-mime", "x-pkcs7-mime"},
        {"multipart/encrypted", "application/pgp-encrypted", "application/pkcs7-mime", "application/x-pkcs7-mime"},
        QByteArrayLiteral("-----BEGIN PGP MESSAGE-----"));
}

} // namespace Velmo
