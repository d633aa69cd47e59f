// SPDX-License-Identifier: LGPL-2.1-or-later
// The address value types of RFC 5322 3.4: their wire form, their display form, and their
// reading from wire bytes and from text a user typed.
#include <velmo/headerparsing.h>
#include <velmo/types.h>
#include <velmo/util.h>

#include "codec/tarsk.h"
#include "grammar/addresswriter.h"
#include "grammar/charclasses.h"
#include "grammar/typedinput.h"
#include "util/logging.h"

#include <QUrl>

#include <algorithm>

namespace Velmo {
namespace Types {

namespace {

// The wire form carries the A-labels (RFC 5890 2.3.2.1); decoding them is for display only. A
// domain without a wire form, or one shown as it was stored, may hold a line break (a domain
// literal has no escape for one): it is shown as a blank.
QString domainAsString(const QString &domain, bool pretty)
{
    QString rv;
    if (pretty) {
        rv = domain.contains(QLatin1String("xn--")) ? QUrl::fromAce(domain.toLatin1()) : domain;
    } else {
        rv = domainForWire(domain);
        if (rv.isNull()) {
            rv = domain;
        }
    }
    rv.replace(QLatin1Char('\r'), QLatin1Char(' '));
    rv.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return rv;
}

void appendAddrSpec(QString &text, const AddrSpec &addrSpec, bool pretty)
{
    if (addrSpec.isEmpty()) {
        return;
    }
    text += localPartAsString(addrSpec.localPart);
    if (!addrSpec.domain.isEmpty()) {
        text += QLatin1Char('@');
        text += domainAsString(addrSpec.domain, pretty);
    }
}

QString addrSpecAsString(const AddrSpec &addrSpec, bool pretty)
{
    QString rv;
    rv.reserve(addrSpec.localPart.size() + addrSpec.domain.size() + 3);
    appendAddrSpec(rv, addrSpec, pretty);
    return rv.isEmpty() ? QString() : rv;
}

// What the display form of a mailbox of @p name and @p addrSpec takes, about: its quoting aside,
// the name, the address and the blanks and brackets between them.
int displaySizeOf(const QString &name, const AddrSpec &addrSpec)
{
    return name.size() + addrSpec.localPart.size() + addrSpec.domain.size() + 6;
}

// Appends the display form of the mailbox of @p name and @p addrSpec to @p text (see
// Mailbox::prettyAddress()).
void appendPrettyAddress(QString &text, const QString &name, const AddrSpec &addrSpec, Mailbox::Quoting quoting)
{
    if (name.isEmpty()) {
        appendAddrSpec(text, addrSpec, false);
        return;
    }
    if (quoting == Mailbox::QuoteNone) {
        text += name;
    } else {
        QString quoted = name;
        addQuotes(quoted, quoting == Mailbox::QuoteForced);
        text += quoted;
    }
    if (!addrSpec.isEmpty()) {
        text += QLatin1String(" <");
        appendAddrSpec(text, addrSpec, false);
        text += QLatin1Char('>');
    }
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
    QString rv;
    rv.reserve(displaySizeOf(mDisplayName, mAddrSpec));
    appendPrettyAddress(rv, mDisplayName, mAddrSpec, quoting);
    return rv;
}

bool Mailbox::fromUnicodeString(const QString &s)
{
    QVector<Address> addresses;
    const bool ok = parseTypedAddressList(s, addresses);
    const QVector<Mailbox> mailboxes = mailboxesOf(addresses);
    if (mailboxes.isEmpty()) {
        return false;
    }
    *this = mailboxes.first();
    return ok && mailboxes.size() == 1;
}

// Read into a fresh mailbox: the grammar stores the address before it knows whether a naming
// comment behind it ends, and a failure must not leave half of the new value.
bool Mailbox::from7BitString(const QByteArray &s)
{
    const char *cursor = s.constData();
    Mailbox read;
    if (!HeaderParsing::parseMailbox(cursor, cursor + s.size(), read)) {
        return false;
    }
    *this = read;
    return true;
}

QByteArray Mailbox::as7BitString(const QByteArray &encodingCharset) const
{
    return mailboxAs7Bit(*this, encodingCharset);
}

QVector<Mailbox> Mailbox::listFromUnicodeString(const QString &s)
{
    QVector<Address> addresses;
    parseTypedAddressList(s, addresses);
    return mailboxesOf(addresses);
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

// One string, sized once, rather than one per mailbox joined.
QString Mailbox::listToUnicodeString(const QVector<Mailbox> &mailboxes)
{
    int size = 0;
    for (const Mailbox &mbox : mailboxes) {
        size += displaySizeOf(mbox.mDisplayName, mbox.mAddrSpec) + 2;
    }
    QString rv;
    rv.reserve(size);
    for (const Mailbox &mbox : mailboxes) {
        if (&mbox != mailboxes.constData()) {
            rv += QLatin1String(", ");
        }
        appendPrettyAddress(rv, mbox.mDisplayName, mbox.mAddrSpec, QuoteNone);
    }
    return rv.isEmpty() ? QString() : rv;
}

} // namespace Types
} // namespace Velmo
