// SPDX-License-Identifier: LGPL-2.1-or-later
// The identifier headers: Message-ID, In-Reply-To, References (RFC 5322 3.6.4), Supersedes
// (RFC 5536 3.2.12) and Content-ID (RFC 2045 7).
#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include "grammar/warnings.h"
#include "headers/headers_p.h"
#include "headers/headvalue_p.h"
#include "util/logging.h"
#include "util/uniquetoken.h"

namespace Velmo {
namespace Headers {

namespace {

// Skips any mix of CFWS and commas: old software separates identifiers by commas.
void eatCFWSAndCommas(const char *&scursor, const char *const send, bool isCRLF)
{
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    // CFWS is skipped again behind each comma, so a run such as ", (x) ,, " goes in one call; the
    // cursor ends at send or at a byte that belongs to an identifier.
    while (scursor != send && *scursor == ',') {
        ++scursor;
        HeaderParsing::eatCFWS(scursor, send, isCRLF);
    }
}

// A header of one identifier keeps any further ones, with a note.
void noteSeveralIdentifiers(const QVector<Types::AddrSpec> &ids)
{
    if (ids.count() > 1) {
        VELMO_TOKENIZER_WARNING(QStringLiteral("more than one msg-id in header allowing only a single one!"));
    }
}

} // namespace

namespace Generics {

// --- Ident ---

Ident::Ident()
    : Address(new IdentPrivate)
{ }

// Takes the record of a derived class, so the object has a single record that d_func() reads at
// every level of the chain.
Ident::Ident(IdentPrivate *dd)
    : Address(dd)
{ }

Ident::~Ident() = default;

QByteArray Ident::as7BitString(bool withHeaderType) const
{
    Q_D(const Ident);
    // No identifiers give an empty result even when the name is asked for, so no header with a
    // name and no value is written.
    if (d->msgIdList.isEmpty()) {
        return {};
    }
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    // A flag instead of an index, because empty entries are skipped: for a@x, an empty one and b@y
    // the result is "<a@x> <b@y>", with one blank between them.
    bool first = true;
    for (const Types::AddrSpec &addr : d->msgIdList) {
        if (addr.isEmpty()) {
            continue;
        }
        if (!first) {
            rv += ' ';
        }
        first = false;
        rv += '<';
        rv += addr.asString().toUtf8();
        rv += '>';
    }
    return rv;
}

void Ident::clear()
{
    Q_D(Ident);
    d->msgIdList.clear();
    // The cache goes with the list: identifier() returns a filled cache without looking at the
    // list's first entry, so a stale one would answer for the next identifier added.
    d->cachedIdentifier.clear();
}

bool Ident::isEmpty() const
{
    Q_D(const Ident);
    return d->msgIdList.isEmpty();
}

// Replaces the whole value, charset included; a null source leaves this header as it was. The
// cache is copied along with the list because the two must describe the same first identifier.
void Ident::fromIdent(const Ident *ident)
{
    if (!ident) {
        return;
    }
    Q_D(Ident);
    const IdentPrivate *other = ident->d_func();
    d->encCS = other->encCS;
    d->msgIdList = other->msgIdList;
    d->cachedIdentifier = other->cachedIdentifier;
}

// The identifiers in list order and without angle brackets. Empty entries are left out, so the
// result can be shorter than the list.
QVector<QByteArray> Ident::identifiers() const
{
    Q_D(const Ident);
    QVector<QByteArray> rv;
    rv.reserve(d->msgIdList.size());
    for (const Types::AddrSpec &addr : d->msgIdList) {
        if (addr.isEmpty()) {
            continue;
        }
        const QString asString = addr.asString();
        if (!asString.isEmpty()) {
            rv.append(asString.toUtf8());
        }
    }
    return rv;
}

// Adds at the end and leaves the cache alone: an existing first identifier stays first, and
// wherever the list is emptied the cache is emptied too. An identifier that is refused leaves the
// list unchanged.
void Ident::appendIdentifier(const QByteArray &id)
{
    Q_D(Ident);
    QByteArray bracketed = id;
    // Each bracket is supplied only where it is missing, so "a@x", "<a@x" and "<a@x>" all become
    // "<a@x>", the form parseAngleAddr() reads.
    if (!bracketed.startsWith('<')) {
        bracketed.prepend('<');
    }
    if (!bracketed.endsWith('>')) {
        bracketed.append('>');
    }
    const char *cursor = bracketed.constData();
    Types::AddrSpec addr;
    if (!HeaderParsing::parseAngleAddr(cursor, cursor + bracketed.size(), addr)) {
        qCWarning(VELMO_LOG) << "Unable to parse address spec!";
        return;
    }
    // As it will be written: a domain beyond ASCII in A-labels; a local part beyond ASCII has no
    // 7-bit form.
    if (fitsHeadAsIs(type(), addr.asString().toUtf8(), 2)) {
        // The 2 bytes of punctuation in the check are the "<" and ">" that as7BitString() puts
        // around the identifier.
        d->msgIdList.append(addr);
    }
}

// msg-id-list = 1*msg-id                       (RFC 5322 3.6.4, commas tolerated)
// msg-id = [CFWS] "<" id-left "@" id-right ">" [CFWS]
bool Ident::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(Ident);
    // The old value goes before anything is read, so a failed parse leaves the identifiers read up
    // to the failure, never the former ones.
    d->msgIdList.clear();
    d->cachedIdentifier.clear();

    while (scursor != send) {
        eatCFWSAndCommas(scursor, send, isCRLF);
        // Only comments, blanks or commas were left. That is a proper end, so a value made of
        // nothing else succeeds with an empty list.
        if (scursor == send) {
            return true;
        }
        Types::AddrSpec maybeMsgId;
        if (!HeaderParsing::parseAngleAddr(scursor, send, maybeMsgId, isCRLF)) {
            return false;
        }
        d->msgIdList.append(maybeMsgId);

        HeaderParsing::eatCFWS(scursor, send, isCRLF);
        // Taking the separator here lets the loop condition see the end at once: in "<a@x>, <b@y>"
        // the first pass stops behind the comma, and the second reads b@y and reaches send.
        if (scursor != send && *scursor == ',') {
            ++scursor;
        }
    }
    return true;
}

// --- SingleIdent ---

SingleIdent::SingleIdent()
    : Ident(new SingleIdentPrivate)
{ }

SingleIdent::SingleIdent(SingleIdentPrivate *dd)
    : Ident(dd)
{ }

SingleIdent::~SingleIdent() = default;

// Fills the cache on the first call, which the mutable field allows in a const method. Code that
// changes the first entry of msgIdList must therefore clear cachedIdentifier as well.
QByteArray SingleIdent::identifier() const
{
    Q_D(const SingleIdent);
    if (d->msgIdList.isEmpty()) {
        return {};
    }
    // An empty cache means "not filled yet". When the first entry is itself empty it stays so, and
    // the result is empty even if further entries follow.
    if (d->cachedIdentifier.isEmpty()) {
        const Types::AddrSpec &first = d->msgIdList.first();
        if (!first.isEmpty()) {
            d->cachedIdentifier = first.asString().toUtf8();
        }
    }
    return d->cachedIdentifier;
}

void SingleIdent::setIdentifier(const QByteArray &id)
{
    Q_D(SingleIdent);
    // Emptied before the new identifier is checked: if appendIdentifier() refuses it, the header
    // ends up empty instead of keeping its old identifier.
    d->msgIdList.clear();
    d->cachedIdentifier.clear();
    appendIdentifier(id);
}

bool SingleIdent::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    if (!Ident::parse(scursor, send, isCRLF)) {
        return false;
    }
    Q_D(SingleIdent);
    // Reached only when the whole value was read. The further identifiers stay in the list and are
    // written out again by as7BitString(), while identifier() reports the first.
    noteSeveralIdentifiers(d->msgIdList);
    return true;
}

} // namespace Generics

// --- the concrete identifier headers ---

MessageID::MessageID() = default;
MessageID::~MessageID() = default;
// The spelling must match the entry of headerNames including case, as headerNameIndex() compares
// byte by byte; a name it does not find stops the build at the static_assert.
VELMO_HEADER_TYPE_IMPL(MessageID, "Message-ID")

void MessageID::generate(const QByteArray &fqdn) { setIdentifier('<' + uniqueToken() + '@' + fqdn + '>'); }

Supersedes::Supersedes() = default;
Supersedes::~Supersedes() = default;
VELMO_HEADER_TYPE_IMPL(Supersedes, "Supersedes")

References::References() = default;
References::~References() = default;
VELMO_HEADER_TYPE_IMPL(References, "References")

InReplyTo::InReplyTo() = default;
InReplyTo::~InReplyTo() = default;
VELMO_HEADER_TYPE_IMPL(InReplyTo, "In-Reply-To")

// --- ContentID ---

ContentID::ContentID()
    : Generics::SingleIdent(new ContentIDPrivate)
{ }

ContentID::~ContentID() = default;

VELMO_HEADER_TYPE_IMPL(ContentID, "Content-ID")

namespace {

// "<" dot-atom ">", the identifier without a domain that many mailers write ("<part1.abc>").
bool parseBracketedDotAtom(const char *&scursor, const char *const send, Types::AddrSpec &result, bool isCRLF)
{
    // CFWS is accepted before the "<" and on both sides of the dot-atom. On failure the cursor
    // stays wherever reading stopped, and the caller gives up there.
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor == send || *scursor != '<') {
        return false;
    }
    ++scursor;
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    QByteArray dotAtom;
    if (scursor == send || !HeaderParsing::parseDotAtom(scursor, send, dotAtom, false)) {
        return false;
    }
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor == send || *scursor != '>') {
        return false;
    }
    ++scursor;
    result.localPart = QString::fromLatin1(dotAtom);
    // The caller has already passed this object to parseAngleAddr(), so both parts are set here
    // and nothing from that attempt can remain. An empty domain marks the identifier as a bare
    // local part.
    result.domain.clear();
    return true;
}

} // namespace

// Content-ID := msg-id   (RFC 2045 7). Each identifier is read as a msg-id, else as a dot-atom
// in angle brackets; reading stops at one that is neither, keeping those before it.
bool ContentID::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(ContentID);
    // The loop is written out here instead of calling Ident::parse(), which returns at the first
    // identifier that is not an angle-addr and so leaves no chance to try the second form.
    d->msgIdList.clear();
    d->cachedIdentifier.clear();
    for (;;) {
        eatCFWSAndCommas(scursor, send, isCRLF);
        if (scursor == send) {
            break;
        }
        // A failed parseAngleAddr() may have moved the cursor, so the second attempt has to start
        // again from the same "<". For "<part1.abc>" it yields the local part "part1.abc" and no
        // domain.
        const char *const start = scursor;
        Types::AddrSpec id;
        if (!HeaderParsing::parseAngleAddr(scursor, send, id, isCRLF)) {
            scursor = start;
            if (!parseBracketedDotAtom(scursor, send, id, isCRLF)) {
                return false;
            }
        }
        // Either form has consumed at least its brackets by now, so each pass moves the cursor
        // forward and the loop ends.
        d->msgIdList.append(id);
    }
    noteSeveralIdentifiers(d->msgIdList);
    return true;
}

} // namespace Headers
} // namespace Velmo
