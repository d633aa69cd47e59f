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
    return isQuotableText(addrSpec.localPart)
        && (addrSpec.domain.isEmpty() || !domainForWire(addrSpec.domain).isNull());
}

void warnLeftOut(int count, const Types::Mailbox &first)
{
    qCWarning(VELMO_LOG).nospace()
        << "Mailbox: " << count << " address(es) cannot be written in a 7-bit head and are left out of it, the first: "
        << first.addrSpec().asPrettyString();
}

namespace {

// A mailbox that hasWireForm accepts.
QByteArray writableMailboxAs7Bit(const Types::Mailbox &mailbox, const QByteArray &charset, int column)
{
    if (!mailbox.hasName()) {
        return mailbox.address();
    }
    QByteArray rv = encodePhrase(mailbox.name(), charset, column);
    if (mailbox.hasAddress()) {
        rv += " <";
        rv += mailbox.address();
        rv += '>';
    }
    return rv;
}

void appendListElement(QByteArray &list, const QByteArray &element)
{
    if (element.isEmpty()) {
        return;
    }
    if (!list.isEmpty()) {
        list += ", ";
    }
    list += element;
}

// The mailboxes that have a wire form, joined; @p leftOut counts the others and keeps the first.
QByteArray joinedMailboxes(const QVector<Types::Mailbox> &mailboxes, const QByteArray &charset, int column,
    int &leftOut, Types::Mailbox &firstLeftOut)
{
    QByteArray rv;
    for (const Types::Mailbox &mailbox : mailboxes) {
        if (!hasWireForm(mailbox)) {
            if (leftOut++ == 0) {
                firstLeftOut = mailbox;
            }
            continue;
        }
        appendListElement(rv, writableMailboxAs7Bit(mailbox, charset, rv.isEmpty() ? column : 0));
    }
    return rv;
}

} // namespace

QByteArray mailboxAs7Bit(const Types::Mailbox &mailbox, const QByteArray &charset, int column)
{
    if (!hasWireForm(mailbox)) {
        warnLeftOut(1, mailbox);
        return QByteArray();
    }
    return writableMailboxAs7Bit(mailbox, charset, column);
}

QByteArray mailboxListAs7Bit(const QVector<Types::Mailbox> &mailboxes, const QByteArray &charset, int column)
{
    int leftOut = 0;
    Types::Mailbox firstLeftOut;
    const QByteArray rv = joinedMailboxes(mailboxes, charset, column, leftOut, firstLeftOut);
    if (leftOut > 0) {
        warnLeftOut(leftOut, firstLeftOut);
    }
    return rv;
}

QByteArray addressListAs7Bit(const QVector<Types::Address> &addresses, const QByteArray &charset, int column)
{
    int leftOut = 0;
    Types::Mailbox firstLeftOut;
    QByteArray rv;
    for (const Types::Address &address : addresses) {
        const int at = rv.isEmpty() ? column : 0;
        if (address.groupName.isEmpty()) {
            appendListElement(rv, joinedMailboxes(address.mailboxes, charset, at, leftOut, firstLeftOut));
            continue;
        }
        const QByteArray name = encodePhrase(address.groupName, charset, at);
        const QByteArray members = joinedMailboxes(address.mailboxes, charset, 0, leftOut, firstLeftOut);
        appendListElement(rv, name + (members.isEmpty() ? QByteArray(":;") : ": " + members + ';'));
    }
    if (leftOut > 0) {
        warnLeftOut(leftOut, firstLeftOut);
    }
    return rv;
}

} // namespace Velmo
