// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/addresswriter.h"

#include "grammar/charclasses.h"
#include "grammar/encoders.h"
#include "util/logging.h"

#include <QUrl>

namespace Velmo {

namespace {

bool isLineBreak(QChar ch) { return ch == QLatin1Char('\r') || ch == QLatin1Char('\n'); }

bool isAtextChar(QChar ch) { return ch.unicode() < 0x80 && CharClasses::isAText(char(ch.unicode())); }

// dot-atom-text = 1*atext *("." 1*atext)   (RFC 5322 3.2.3)
bool isDotAtom(const QString &s)
{
    bool atomStart = true;
    for (const QChar ch : s) {
        if (ch == QLatin1Char('.')) {
            if (atomStart) {
                return false;
            }
            atomStart = true;
        } else if (isAtextChar(ch)) {
            atomStart = false;
        } else {
            return false;
        }
    }
    return !atomStart;
}

bool isAscii(const QString &s)
{
    for (const QChar ch : s) {
        if (ch.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// dtext = %d33-90 / %d94-126   (RFC 5322 3.4.1); blanks may stand between them.
bool isDomainLiteralText(const QString &s)
{
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c != ' ' && (c < 33 || c > 126 || c == '[' || c == ']' || c == '\\')) {
            return false;
        }
    }
    return true;
}

// qtext and quoted-pair take printable ASCII and blanks (RFC 5322 3.2.4); line breaks become
// blanks in localPartAsString.
bool isQuotableText(const QString &s)
{
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != '\t' && !isLineBreak(ch)) || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

// True when the address of @p addrSpec goes on the wire as it stands: a local part that is a
// dot-atom and a domain, if any, that is one and no IPv4 address.
bool isPlainAddrSpec(const Types::AddrSpec &addrSpec)
{
    const QString &domain = addrSpec.domain;
    return isDotAtom(addrSpec.localPart)
        && (domain.isEmpty() || (isDotAtom(domain) && !isIPv4Address(domain.utf16(), domain.utf16() + domain.size())));
}

} // namespace

QString localPartAsString(const QString &localPart)
{
    if (localPart.isEmpty() || isDotAtom(localPart)) {
        return localPart;
    }
    QString rv;
    rv.reserve(localPart.size() + 4);
    rv += QLatin1Char('"');
    for (const QChar ch : localPart) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\')) {
            rv += QLatin1Char('\\');
        }
        // A quoted string cannot carry a line break (RFC 5322 3.2.4 allows only folding white space).
        rv += isLineBreak(ch) ? QChar(QLatin1Char(' ')) : ch;
    }
    rv += QLatin1Char('"');
    return rv;
}

QString domainForWire(const QString &domain)
{
    if (isIPv4Address(domain.utf16(), domain.utf16() + domain.size())) {
        return QLatin1Char('[') + domain + QLatin1Char(']');
    }
    const QString withoutRootDot = domain.endsWith(QLatin1Char('.')) ? domain.chopped(1) : domain;
    if (isDotAtom(withoutRootDot)) {
        return domain;
    }
    if (!isAscii(domain)) {
        const QByteArray ace = QUrl::toAce(domain);
        return ace.isEmpty() ? QString() : QString::fromLatin1(ace);
    }
    // A literal holds folding white space but no line break of its own; the break becomes a blank.
    QString literal = domain;
    literal.replace(QLatin1Char('\r'), QLatin1Char(' '));
    literal.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (isDomainLiteralText(literal)) {
        return QLatin1Char('[') + literal + QLatin1Char(']');
    }
    return QString();
}

bool hasWireForm(const Types::Mailbox &mailbox)
{
    if (!mailbox.hasAddress()) {
        return true;
    }
    const Types::AddrSpec addrSpec = mailbox.addrSpec();
    return isPlainAddrSpec(addrSpec)
        || (isQuotableText(addrSpec.localPart)
            && (addrSpec.domain.isEmpty() || !domainForWire(addrSpec.domain).isNull()));
}

void warnLeftOut(int count, const Types::Mailbox &first)
{
    qCWarning(VELMO_LOG).nospace()
        << "Mailbox: " << count << " address(es) cannot be written in a 7-bit head and are left out of it, the first: "
        << first.addrSpec().asPrettyString();
}

namespace {

// Appends the ASCII text @p ascii to @p out.
void appendAscii(QByteArray &out, const QString &ascii)
{
    const int at = out.size();
    out.resize(at + ascii.size());
    char *to = out.data() + at;
    for (const QChar ch : ascii) {
        *to++ = char(ch.unicode());
    }
}

// Appends what Mailbox::address() gives for @p mailbox, a plain address without building it.
void appendAddress(QByteArray &out, const Types::Mailbox &mailbox)
{
    const Types::AddrSpec addrSpec = mailbox.addrSpec();
    if (!isPlainAddrSpec(addrSpec)) {
        out += mailbox.address();
        return;
    }
    appendAscii(out, addrSpec.localPart);
    if (!addrSpec.domain.isEmpty()) {
        out += '@';
        appendAscii(out, addrSpec.domain);
    }
}

// Appends a mailbox that hasWireForm accepts.
void appendWritableMailbox(QByteArray &out, const Types::Mailbox &mailbox, const QByteArray &charset, int column)
{
    if (!mailbox.hasName()) {
        appendAddress(out, mailbox);
        return;
    }
    out += encodePhrase(mailbox.name(), charset, column);
    if (mailbox.hasAddress()) {
        out += " <";
        appendAddress(out, mailbox);
        out += '>';
    }
}

// Appends the mailboxes that have a wire form to @p out, one ", " apart and behind a ", " when
// the list that begins at @p listStart of @p out holds an element already; @p column is where the
// first of them begins when it holds none. @p leftOut counts the others and keeps the first.
void appendMailboxes(QByteArray &out, int listStart, const QVector<Types::Mailbox> &mailboxes,
    const QByteArray &charset, int column, int &leftOut, Types::Mailbox &firstLeftOut)
{
    for (const Types::Mailbox &mailbox : mailboxes) {
        if (!hasWireForm(mailbox)) {
            if (leftOut++ == 0) {
                firstLeftOut = mailbox;
            }
            continue;
        }
        const int before = out.size();
        if (before > listStart) {
            out += ", ";
        }
        const int elementStart = out.size();
        appendWritableMailbox(out, mailbox, charset, before == listStart ? column : 0);
        if (out.size() == elementStart) {
            out.truncate(before); // nothing to write: neither a name nor an address
        }
    }
}

} // namespace

QByteArray mailboxAs7Bit(const Types::Mailbox &mailbox, const QByteArray &charset, int column)
{
    if (!hasWireForm(mailbox)) {
        warnLeftOut(1, mailbox);
        return QByteArray();
    }
    QByteArray rv;
    appendWritableMailbox(rv, mailbox, charset, column);
    return rv;
}

void appendMailboxListAs7Bit(
    QByteArray &out, const QVector<Types::Mailbox> &mailboxes, const QByteArray &charset, int column)
{
    int leftOut = 0;
    Types::Mailbox firstLeftOut;
    appendMailboxes(out, out.size(), mailboxes, charset, column, leftOut, firstLeftOut);
    if (leftOut > 0) {
        warnLeftOut(leftOut, firstLeftOut);
    }
}

QByteArray mailboxListAs7Bit(const QVector<Types::Mailbox> &mailboxes, const QByteArray &charset, int column)
{
    QByteArray rv;
    appendMailboxListAs7Bit(rv, mailboxes, charset, column);
    return rv;
}

void appendAddressListAs7Bit(
    QByteArray &out, const QVector<Types::Address> &addresses, const QByteArray &charset, int column)
{
    int leftOut = 0;
    Types::Mailbox firstLeftOut;
    const int listStart = out.size();
    for (const Types::Address &address : addresses) {
        if (address.groupName.isEmpty()) {
            appendMailboxes(out, listStart, address.mailboxes, charset, column, leftOut, firstLeftOut);
            continue;
        }
        if (out.size() > listStart) {
            out += ", ";
        }
        out += encodePhrase(address.groupName, charset, out.size() == listStart ? column : 0);
        const int membersStart = out.size();
        out += ": ";
        appendMailboxes(out, out.size(), address.mailboxes, charset, 0, leftOut, firstLeftOut);
        if (out.size() == membersStart + 2) {
            out.truncate(membersStart);
            out += ":;";
        } else {
            out += ';';
        }
    }
    if (leftOut > 0) {
        warnLeftOut(leftOut, firstLeftOut);
    }
}

QByteArray addressListAs7Bit(const QVector<Types::Address> &addresses, const QByteArray &charset, int column)
{
    QByteArray rv;
    appendAddressListAs7Bit(rv, addresses, charset, column);
    return rv;
}

} // namespace Velmo
