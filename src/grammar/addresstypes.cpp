// SPDX-License-Identifier: LGPL-2.1-or-later
// The address value types of RFC 5322 3.4: their wire form, their display form, and their
// reading from wire bytes and from text a user typed.
#include <velmo/headerparsing.h>
#include <velmo/types.h>
#include <velmo/util.h>

#include "codec/tarsk.h"
#include "grammar/charclasses.h"
#include "grammar/encoders.h"
#include "util/logging.h"

#include <QUrl>

#include <algorithm>

namespace Velmo {
namespace Types {

namespace {

bool isLineBreak(QChar ch) { return ch == QLatin1Char('\r') || ch == QLatin1Char('\n'); }

bool containsLineBreak(const QString &s) { return std::any_of(s.cbegin(), s.cend(), isLineBreak); }

// local-part = dot-atom / quoted-string   (RFC 5322 3.4.1)
// Dots never force quotes: "john..doe" is written as it is, as RFC 822 mailers still send it.
// A quoted string cannot carry a line break (RFC 5322 3.2.4 allows only folding white space), so
// CR and LF become blanks.
QString localPartAsString(const QString &localPart)
{
    QString rv;
    rv.reserve(localPart.size() + 2);
    bool needsQuotes = false;
    for (const QChar ch : localPart) {
        if (ch == QLatin1Char('.') || (ch.unicode() < 0x80 && CharClasses::isAText(char(ch.unicode())))) {
            rv += ch;
            continue;
        }
        needsQuotes = true;
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\')) {
            rv += QLatin1Char('\\');
        }
        rv += isLineBreak(ch) ? QChar(QLatin1Char(' ')) : ch;
    }
    if (needsQuotes) {
        rv.prepend(QLatin1Char('"'));
        rv += QLatin1Char('"');
    }
    return rv;
}

QString domainAsString(const QString &domain, bool pretty)
{
    // Decoding is only for display (RFC 5890 2.3.2.1: the wire keeps the A-label).
    QString rv = pretty && domain.contains(QLatin1String("xn--")) ? QUrl::fromAce(domain.toLatin1()) : domain;
    // A domain literal may hold a non-folding line break; it has no escape for one.
    rv.replace(QLatin1Char('\r'), QLatin1Char(' '));
    rv.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return rv;
}

QString addrSpecAsString(const AddrSpec &addrSpec, bool pretty)
{
    if (addrSpec.isEmpty()) {
        return {};
    }
    QString rv = localPartAsString(addrSpec.localPart);
    if (!addrSpec.domain.isEmpty()) {
        rv += QLatin1Char('@');
        rv += domainAsString(addrSpec.domain, pretty);
    }
    return rv;
}

QVector<Mailbox> mailboxesOf(const QVector<Address> &addresses)
{
    QVector<Mailbox> rv;
    for (const Address &address : addresses) {
        rv += address.mailboxes;
    }
    return rv;
}

} // namespace

// --- AddrSpec ---

QString AddrSpec::asString() const { return addrSpecAsString(*this, false); }

QString AddrSpec::asPrettyString() const { return addrSpecAsString(*this, true); }

bool AddrSpec::isEmpty() const { return localPart.isEmpty() && domain.isEmpty(); }

// --- Mailbox ---

// RFC 6532 3.2: a local part or domain beyond ASCII is written in UTF-8.
QByteArray Mailbox::address() const
{
    const QString s = mAddrSpec.asString();
    return s.isEmpty() ? QByteArray() : s.toUtf8();
}

AddrSpec Mailbox::addrSpec() const { return mAddrSpec; }

QString Mailbox::name() const { return mDisplayName; }

void Mailbox::setAddress(const AddrSpec &addr)
{
    mAddrSpec.localPart = addr.localPart;
    mAddrSpec.domain = addr.domain;
}

void Mailbox::setAddress(const QByteArray &addr)
{
    const char *cursor = addr.constData();
    const char *const end = cursor + addr.size();
    if (HeaderParsing::parseAngleAddr(cursor, end, mAddrSpec)) {
        return;
    }
    cursor = addr.constData();
    if (!HeaderParsing::parseAddrSpec(cursor, end, mAddrSpec)) {
        qCWarning(VELMO_LOG) << "Mailbox: Invalid address";
    }
}

// Override and embedding characters in a name could make the address beside it display
// reversed (Unicode TR 36, section 2.6).
void Mailbox::setName(const QString &name) { mDisplayName = removeBidiControlChars(name); }

void Mailbox::setNameFrom7Bit(const QByteArray &name, const QByteArray &defaultCharset)
{
    setName(Tarsk::decodeRFC2047String(name, nullptr, defaultCharset));
}

bool Mailbox::hasAddress() const { return !mAddrSpec.isEmpty(); }

bool Mailbox::hasName() const { return !mDisplayName.isEmpty(); }

QString Mailbox::prettyAddress(Quoting quoting) const
{
    if (!hasName()) {
        return mAddrSpec.asString();
    }
    QString rv = mDisplayName;
    if (quoting != QuoteNone) {
        addQuotes(rv, quoting == QuoteForced);
    }
    if (hasAddress()) {
        rv += QLatin1String(" <");
        rv += mAddrSpec.asString();
        rv += QLatin1Char('>');
    }
    return rv;
}

void Mailbox::fromUnicodeString(const QString &s)
{
    from7BitString(encodeWordsAroundSpecials(s, QByteArrayLiteral("utf-8")));
}

void Mailbox::from7BitString(const QByteArray &s)
{
    const char *cursor = s.constData();
    HeaderParsing::parseMailbox(cursor, cursor + s.size(), *this);
}

// display-name = phrase   (RFC 5322 3.4). A Latin-1 name goes out as a plain or quoted phrase;
// anything else, and any name with a line break, as an RFC 2047 encoded word, which is the only
// form in which a line break can travel inside a header line.
QByteArray Mailbox::as7BitString(const QByteArray &encodingCharset) const
{
    if (!hasName()) {
        return address();
    }
    QByteArray rv;
    if (isUsAscii(mDisplayName) && !containsLineBreak(mDisplayName)) {
        rv = mDisplayName.toLatin1();
        addQuotes(rv, false);
    } else {
        rv = encodeWordsInText(mDisplayName, encodingCharset, true);
    }
    if (hasAddress()) {
        rv += " <";
        rv += address();
        rv += '>';
    }
    return rv;
}

QVector<Mailbox> Mailbox::listFromUnicodeString(const QString &s)
{
    return listFrom7BitString(encodeWordsAroundSpecials(s, QByteArrayLiteral("utf-8")));
}

QVector<Mailbox> Mailbox::listFrom7BitString(const QByteArray &s)
{
    QVector<Address> addresses;
    const char *cursor = s.constData();
    if (!HeaderParsing::parseAddressList(cursor, cursor + s.size(), addresses)) {
        return {};
    }
    return mailboxesOf(addresses);
}

QString Mailbox::listToUnicodeString(const QVector<Mailbox> &mailboxes)
{
    QStringList rv;
    rv.reserve(mailboxes.size());
    for (const Mailbox &mbox : mailboxes) {
        rv.append(mbox.prettyAddress());
    }
    return rv.join(QLatin1String(", "));
}

} // namespace Types
} // namespace Velmo
