// SPDX-License-Identifier: LGPL-2.1-or-later

// Bodies: their transfer encoding (RFC 2045 section 6) and charset, the wire form of an entity
// with its multipart children (RFC 2046 section 5.1.1), and sizes.

#include "codec/tarsk.h"
#include "content/content_p.h"
#include "util/codeclookup.h"
#include "util/htmlmetacharset.h"
#include "util/linelimits.h"
#include "util/logging.h"
#include "util/textconversion.h"
#include "util/undeclaredcharset.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

#include <QIODevice>
#include <QTextCodec>

#include <array>
#include <limits>
#include <vector>

namespace Velmo {

namespace {

// The empty line between head and body (RFC 5322 2.1). A frozen entity writes it only where it
// received one; otherwise it is left out only when the head ends with one already, or when the
// body begins with the line break in front of a multipart's first delimiter, which then serves
// as the empty line.
QByteArray separator(const ContentData *d, const QByteArray &own, bool delimiterLeads)
{
    if (d->testFlag(ContentData::Frozen) && (own.isEmpty() || d->testFlag(ContentData::BodyFollowsHead))) {
        return QByteArray();
    }
    const QByteArray &head = d->head;
    if (!head.isEmpty() && !head.endsWith('\n')) {
        return QByteArray(1, '\n');
    }
    if (head.endsWith("\n\n") || delimiterLeads) {
        return QByteArray();
    }
    return QByteArray(1, '\n');
}

// The codec of @p charset, which @p ct gives; an unknown charset falls back to the locale's codec,
// which the entity then names, so that what is written matches what the header says.
QTextCodec *codecOfEntity(Headers::ContentType *ct, const QByteArray &charset)
{
    QTextCodec *codec = codecForCharset(charset);
    if (!codec) {
        codec = QTextCodec::codecForLocale();
        ct->setCharset(codec->name());
    }
    return codec;
}

// The codec of the entity's charset.
QTextCodec *textCodec(Content *c)
{
    Headers::ContentType *ct = c->contentType(true);
    return codecOfEntity(ct, ct->charset());
}

// The codec to read the body of @p c in: that of its charset, unless the entity declares none
// for 8-bit text (no charset, or US-ASCII). Then HTML is read in the charset its <meta> declares,
// as a browser reads it, and other bodies as any undeclared text, by their bytes.
QTextCodec *readingCodec(Content *c, const QByteArray &body)
{
    Headers::ContentType *ct = c->contentType(true);
    const QByteArray declared = ct->parameter(QStringLiteral("charset")).toLatin1();
    if (!isUndeclaredCharset(declared)) {
        return codecOfEntity(ct, declared);
    }
    const QByteArray meta = ct->isHTMLText() ? htmlMetaCharset(body.constData(), body.size()) : QByteArray();
    return codecForCharset(meta.isEmpty() ? undeclaredCharset(body.constData(), body.size()) : meta);
}

int clampToInt(qint64 n) { return int(qMin<qint64>(n, std::numeric_limits<int>::max())); }

} // namespace

// Assembly and wire form

namespace {

// Heads repeat, in runs (the parts of a multipart) and in turns (a part and the message in it):
// a head equal to one of the last few distinct ones shares its array, and a new one is kept at
// its size.
class RecentHeads
{
public:
    QByteArray share(QByteArray head)
    {
        for (const QByteArray &seen : m_heads) {
            if (seen.size() == head.size() && seen == head) {
                return seen;
            }
        }
        head.squeeze();
        m_heads[m_next] = head;
        m_next = (m_next + 1) % m_heads.size();
        return head;
    }

private:
    std::array<QByteArray, 4> m_heads;
    size_t m_next = 0;
};

} // namespace

void Content::assemble()
{
    // Walked with an explicit stack, parents before children and children in order. The stack
    // holds the lists of contents of the entities above, shared with the entities, so it costs
    // the depth of the tree, not its width.
    struct Level
    {
        QVector<Content *> contents;
        int next;
    };
    QVector<Level> levels;
    RecentHeads heads;
    for (Content *c = this; c;) {
        if (!c->d_ptr->testFlag(ContentData::Frozen)) {
            c->d_ptr->fitTransferEncoding(c);
            c->d_ptr->head = heads.share(c->assembleHeaders());
            levels.append({c->contents(), 0});
        }
        c = nullptr;
        while (!c && !levels.isEmpty()) {
            Level &level = levels.last();
            if (level.next < level.contents.size()) {
                c = level.contents.at(level.next++);
            } else {
                levels.removeLast();
            }
        }
    }
}

// 7bit and 8bit data is lines of at most 998 octets without NUL, and 7bit data has no octet
// above 127 (RFC 2045 2.7, 2.8; RFC 5322 2.1.1). A body held plain under one of these labels
// that breaks the line rules is written in quoted-printable when it is text, else in base64;
// 8-bit text labelled 7bit is labelled 8bit. The header says what the wire holds.
void ContentData::fitTransferEncoding(Content *q)
{
    if (body.isEmpty() || childCount() > 0 || encapsulated()) {
        return;
    }
    // No header means 7bit, held plain (RFC 2045 6.1); one is made only when it must change.
    const Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(false);
    const Headers::contentEncoding encoding = cte ? cte->encoding() : Headers::Enc7Bit;
    if ((cte && !cte->isDecoded()) || (encoding != Headers::Enc7Bit && encoding != Headers::Enc8Bit)) {
        return;
    }
    constexpr int longestLine = 998;
    const LineLimits limits = checkLineLimits(body, longestLine);
    if (limits.broken) {
        q->contentTransferEncoding(true)->setEncoding(
            q->contentType(true)->isText() ? Headers::EncQuotedPrintable : Headers::EncBase64);
    } else if (encoding == Headers::Enc7Bit && limits.eightBit) {
        q->contentTransferEncoding(true)->setEncoding(Headers::Enc8Bit);
    }
}

WireSink::Piece ContentData::ownWireBody(Content *q)
{
    if (testFlag(Frozen)) {
        const QByteArray saved = savedBody();
        return {saved.isEmpty() ? body : saved};
    }
    if (messageBody(q) || body.isEmpty()) {
        return {};
    }
    const Headers::ContentTransferEncoding &cte = transferEncoding(q);
    return {body, cte.needToEncode() ? wireCoding(cte.encoding()) : WireSink::AsIs};
}

const Headers::ContentTransferEncoding &ContentData::transferEncoding(Content *q)
{
    // A header with nothing set says 7bit, held decoded: what an entity without one is.
    static const Headers::ContentTransferEncoding none;
    const Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(false);
    return cte ? *cte : none;
}

WireSink::Coding ContentData::wireCoding(Headers::contentEncoding encoding)
{
    return encoding == Headers::EncQuotedPrintable ? WireSink::QuotedPrintable : WireSink::Base64;
}

bool ContentData::delimiterLeads(Content *q, const QByteArray &own) const
{
    return !testFlag(Frozen) && own.isEmpty() && childCount() > 0 && preamble().isEmpty() && !testFlag(EmptyPreamble)
        && !messageBody(q);
}

Content *ContentData::openForWriting(Content *q, bool withHead, WireSink &out)
{
    for (;;) {
        ContentData *const d = q->d_ptr;
        const WireSink::Piece own = d->ownWireBody(q);
        if (withHead) {
            out += d->head;
            out += separator(d, own.bytes, d->delimiterLeads(q, own.bytes));
        }
        out += own;
        if (d->testFlag(Frozen)) {
            return nullptr;
        }
        if (Message *message = messageBody(q)) {
            // An attached message goes out in the transfer encoding its entity declares; base64
            // carries it in canonical form, with CR LF line ends (RFC 2049 4). It is built whole
            // for that, so it must fit in an array.
            const Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(false);
            if (cte && cte->needToEncode()) {
                out.addEncodedMessage(message, wireCoding(cte->encoding()));
                return nullptr;
            }
            q = message;
            withHead = true;
            continue;
        }
        if (d->childCount() == 0) {
            return nullptr;
        }
        out += d->preamble();
        return q;
    }
}

void ContentData::writeWireForm(Content *q, bool withHead, WireSink &out)
{
    struct Multipart
    {
        Content *entity;
        // dash-boundary with the LF in front of it, which belongs to the delimiter (RFC 2046 5.1.1)
        QByteArray delimiter;
        int next;
    };
    std::vector<Multipart> open;
    const auto start = [&](Content *c, bool head) {
        if (Content *multipart = openForWriting(c, head, out)) {
            open.push_back({multipart, "\n--" + multipart->contentType(true)->boundary(), 0});
        }
    };

    start(q, withHead);
    while (!open.empty()) {
        Multipart &current = open.back();
        const QVector<Content *> &children = current.entity->d_ptr->children();
        if (current.next < children.size()) {
            Content *child = children.at(current.next++);
            out += current.delimiter;
            out += QByteArrayLiteral("\n");
            start(child, true); // may move the stack: current is not used after this
        } else {
            out += current.delimiter;
            out += QByteArrayLiteral("--\n");
            out += current.entity->d_ptr->epilogue();
            open.pop_back();
        }
    }
}

QByteArray Content::encodedContent(bool useCrLf)
{
    return wireFormArray(this, true, useCrLf, "Content::encodedContent");
}

QByteArray Content::encodedBody() { return wireFormArray(this, false, false, "Content::encodedBody"); }

bool Content::writeTo(QIODevice *device, bool useCrLf)
{
    if (!device || !device->isWritable()) {
        qCWarning(VELMO_LOG) << "Content::writeTo: the device is not open for writing";
        return false;
    }
    return streamWireForm(this, device, useCrLf);
}

// Decoding

QByteArray ContentData::transferDecoded(const QByteArray &bytes, Headers::contentEncoding encoding)
{
    switch (encoding) {
    case Headers::EncQuotedPrintable:
        return Tarsk::quotedPrintableDecode(bytes);
    case Headers::EncBase64: {
        // One buffer of the largest size the data can decode to, cut to what was written.
        const Tarsk::Codec *codec = Tarsk::Codec::codecForName("base64");
        QByteArray result;
        result.resize(clampToInt(codec->maxDecodedSizeFor(bytes.size())));
        Tarsk::Decoder *decoder = codec->makeDecoder();
        const char *src = bytes.constData();
        char *dst = result.data();
        decoder->decode(src, src + bytes.size(), dst, result.constData() + result.size());
        delete decoder;
        result.truncate(int(dst - result.constData()));
        return result;
    }
    case Headers::EncUUEncode: {
        QByteArray result;
        Tarsk::uudecode(bytes, result);
        return result;
    }
    default:
        return bytes;
    }
}

QByteArray Content::decodedContent()
{
    // An attached message is saved as the message it is, in its wire form.
    if (Message *message = ContentData::messageBody(this)) {
        return message->encodedContent(false);
    }
    const Headers::ContentTransferEncoding &cte = ContentData::transferEncoding(this);
    const QByteArray &body = d_ptr->body;
    if (body.isEmpty()) {
        return QByteArray();
    }
    if (cte.isDecoded()) {
        return ownedCopy(body);
    }
    // Every encoding gives its bytes exactly, the line end of a last line included: the line
    // break in front of a delimiter is the delimiter's (RFC 2046 5.1.1), so a body's own last
    // LF is data, as a 7bit body held as it came keeps it.
    return ownedCopy(ContentData::transferDecoded(body, cte.encoding()));
}

bool ContentData::decodeTextInPlace(Content *q)
{
    if (!q->contentType(true)->isText()) {
        return false;
    }
    // Without the header the body is 7bit text, held as it is.
    Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(false);
    if (!cte || cte->isDecoded()) {
        return true;
    }
    body = transferDecoded(body, cte->encoding());
    if (!body.endsWith('\n')) {
        body.append('\n');
    }
    cte->setDecoded(true);
    return true;
}

QString Content::decodedText(bool trimWhitespace, bool removeTrailingNewlines)
{
    if (!d_ptr->decodeTextInPlace(this)) {
        return QString();
    }
    QString s = toUnicodeWithin(readingCodec(this, d_ptr->body), d_ptr->body, "Content::decodedText");
    int end = s.size();
    if (trimWhitespace) {
        while (end > 0 && s.at(end - 1).isSpace()) {
            --end;
        }
    } else if (removeTrailingNewlines) {
        while (end > 0 && s.at(end - 1) == QLatin1Char('\n')) {
            --end;
        }
    } else if (end > 0 && s.at(end - 1) == QLatin1Char('\n')) {
        --end;
    }
    s.truncate(end);
    return s;
}

void Content::fromUnicodeString(const QString &s)
{
    d_ptr->body = fromUnicodeWithin(textCodec(this), s, "Content::fromUnicodeString");
    contentTransferEncoding(true)->setDecoded(true);
}

void Content::changeEncoding(Headers::contentEncoding e)
{
    Headers::ContentTransferEncoding *cte = contentTransferEncoding(true);
    if (e == cte->encoding()) {
        return;
    }
    if (d_ptr->decodeTextInPlace(this)) {
        // Text stays decoded and is encoded on output.
        cte->setEncoding(e);
    } else if (e == Headers::EncBase64) {
        QByteArray encoded;
        Tarsk::base64Encode(decodedContent(), encoded, true);
        d_ptr->body = encoded;
        cte->setEncoding(Headers::EncBase64);
        cte->setDecoded(false);
    }
}

Content *Content::textContent()
{
    // Depth first in document order, one level at a time: the search stops at the first text
    // entity without looking at the siblings behind it.
    if (contentType(true)->isText()) {
        return this;
    }
    struct Level
    {
        QVector<Content *> contents;
        int next;
    };
    std::vector<Level> levels {{contents(), 0}};
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == level.contents.size()) {
            levels.pop_back();
            continue;
        }
        Content *c = level.contents.at(level.next++);
        if (c->contentType(true)->isText()) {
            return c;
        }
        const QVector<Content *> below = c->contents();
        if (!below.isEmpty()) {
            levels.push_back({below, 0}); // level is not used after this
        }
    }
    return nullptr;
}

// Sizes

int Content::size()
{
    const int n = d_ptr->body.size();
    if (ContentData::transferEncoding(this).encoding() == Headers::EncBase64) {
        return clampToInt(Tarsk::Codec::codecForName("base64")->maxEncodedSizeFor(n));
    }
    return n;
}

int Content::storageSize() const
{
    qint64 total = 0;
    QVector<const Content *> pending {this};
    while (!pending.isEmpty()) {
        const Content *c = pending.takeLast();
        total += c->d_ptr->head.size();
        const QVector<Content *> contents = c->contents();
        if (contents.isEmpty()) {
            total += c->d_ptr->body.size();
        }
        for (const Content *child : contents) {
            pending.append(child);
        }
    }
    return clampToInt(total);
}

int Content::lineCount() const
{
    qint64 lines = 0;
    QVector<const Content *> pending {this};
    while (!pending.isEmpty()) {
        const Content *c = pending.takeLast();
        lines += c->d_ptr->body.count('\n');
        // The head of a top-level entity is not counted: its lines are the message's header.
        if (c->d_ptr->parent) {
            lines += c->d_ptr->head.count('\n');
        }
        for (const Content *child : c->contents()) {
            pending.append(child);
        }
    }
    return clampToInt(lines);
}

} // namespace Velmo
