// SPDX-License-Identifier: LGPL-2.1-or-later
// The address headers of RFC 5322 3.6.2, 3.6.3 and 3.6.7: From, Sender, To, Cc, Bcc, Reply-To,
// Return-Path. Address lists keep their groups and write them back (RFC 5322 3.4).
#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include "grammar/addresswriter.h"
#include "grammar/typedinput.h"
#include "grammar/warnings.h"
#include "headers/charsetcache.h"
#include "headers/headers_p.h"
#include "util/logging.h"

namespace Velmo {
namespace Headers {

namespace {

// Reads an address given by a caller, with or without angle brackets; text behind it is ignored.
bool stringToMailbox(const QByteArray &address, const QString &displayName, Types::Mailbox &mbox)
{
    Types::AddrSpec addrSpec;
    const char *cursor = address.constData();
    const char *const end = cursor + address.size();
    if (!HeaderParsing::parseAngleAddr(cursor, end, addrSpec) && !HeaderParsing::parseAddrSpec(cursor, end, addrSpec)) {
        qCWarning(VELMO_LOG) << "stringToMailbox: Invalid address";
        return false;
    }
    // Reached only once the address has read, so after a failure mbox is still as the caller
    // passed it and the addAddress overloads append nothing.
    mbox.setName(displayName);
    mbox.setAddress(addrSpec);
    return true;
}

// Every element the user typed that reads is kept; false when one did not, or when an address
// cannot be written in a 7-bit head, which is said now and again when the header is written.
bool readTyped(const QString &s, QVector<Types::Address> &addresses)
{
    // A false result does not empty the vector: "a@b, junk, c@d" gives false with two addresses in
    // it. The check below therefore runs in either case.
    const bool ok = parseTypedAddressList(s, addresses);
    int unwritable = 0;
    Types::Mailbox first;
    for (const Types::Address &address : qAsConst(addresses)) {
        for (const Types::Mailbox &mbox : address.mailboxes) {
            // The count goes up only for a mailbox without a wire form, because && stops before
            // the increment otherwise. With three such mailboxes the count ends at 3 and first
            // holds the earliest, so a single warning covers them all.
            if (!hasWireForm(mbox) && unwritable++ == 0) {
                first = mbox;
            }
        }
    }
    if (unwritable > 0) {
        warnLeftOut(unwritable, first);
    }
    // The unwritable mailboxes stay in the vector; only the return value tells the caller about
    // them.
    return ok && unwritable == 0;
}

// Flattens the list in order and drops the group names: "Team: a@b, c@d; e@f" gives three
// mailboxes. A group without members adds nothing.
QVector<Types::Mailbox> mailboxesOf(const QVector<Types::Address> &addresses)
{
    QVector<Types::Mailbox> rv;
    for (const Types::Address &address : addresses) {
        rv += address.mailboxes;
    }
    return rv;
}

QVector<QByteArray> addressesOf(const QVector<Types::Mailbox> &mailboxes)
{
    QVector<QByteArray> rv;
    rv.reserve(mailboxes.size());
    for (const Types::Mailbox &mbox : mailboxes) {
        rv.append(mbox.address());
    }
    return rv;
}

// Gives one entry per mailbox, with the address as text where there is no name. Index i therefore
// means the same mailbox here and in addressesOf, as long as no mailbox is skipped in either.
QStringList displayNamesOf(const QVector<Types::Mailbox> &mailboxes)
{
    QStringList rv;
    rv.reserve(mailboxes.size());
    for (const Types::Mailbox &mbox : mailboxes) {
        rv.append(mbox.hasName() ? mbox.name() : mbox.addrSpec().asString());
    }
    return rv;
}

} // namespace

namespace Generics {

// --- Address ---

Address::Address()
    : Structured(new AddressPrivate)
{ }

// Lets a derived class hand up its own private object, as MailboxList does with
// MailboxListPrivate, so that one object serves the whole class chain.
Address::Address(AddressPrivate *dd)
    : Structured(dd)
{ }

Address::~Address() = default;

// --- MailboxList ---

MailboxList::MailboxList()
    : Address(new MailboxListPrivate)
{ }

MailboxList::MailboxList(MailboxListPrivate *dd)
    : Address(dd)
{ }

MailboxList::~MailboxList() = default;

QByteArray MailboxList::as7BitString(bool withHeaderType) const
{
    if (isEmpty()) {
        return {};
    }
    Q_D(const MailboxList);
    // The intro is written even when the caller does not want it, as its length is the mark for
    // what follows. If it took 6 bytes and rv still holds 6 after the append, no address was
    // written; otherwise mid(6) is the bare value.
    QByteArray rv = typeIntro();
    const int introLength = rv.size();
    appendMailboxListAs7Bit(rv, d->mailboxList, d->encCS, introLength);
    // A list whose every address had to be left out is left out as a whole.
    return rv.size() == introLength ? QByteArray() : withHeaderType ? rv : rv.mid(introLength);
}

// A mailbox list holds no groups (RFC 5322 3.6.2); their members are kept.
bool MailboxList::fromUnicodeString(const QString &s, const QByteArray &charset)
{
    Q_D(MailboxList);
    d->encCS = internCharsetName(charset);
    QVector<Types::Address> addresses;
    const bool ok = readTyped(s, addresses);
    // Assigned even when ok is false: the elements that did read replace the former list, and text
    // without a single readable address leaves it empty.
    d->mailboxList = mailboxesOf(addresses);
    return ok;
}

QString MailboxList::asUnicodeString() const
{
    Q_D(const MailboxList);
    return Types::Mailbox::listToUnicodeString(d->mailboxList);
}

void MailboxList::clear()
{
    // Only the mailboxes go. The charset set by fromUnicodeString stays and is used for the next
    // as7BitString.
    Q_D(MailboxList);
    d->mailboxList.clear();
}

// Counts mailboxes whether or not they can be written, so a list that is not empty may still give
// an empty as7BitString.
bool MailboxList::isEmpty() const
{
    Q_D(const MailboxList);
    return d->mailboxList.isEmpty();
}

void MailboxList::addAddress(const Types::Mailbox &mbox)
{
    Q_D(MailboxList);
    d->mailboxList.append(mbox);
}

// An address that does not read is dropped with a logged warning; a caller who needs to know must
// compare the list before and after.
void MailboxList::addAddress(const QByteArray &address, const QString &displayName)
{
    Types::Mailbox mbox;
    if (stringToMailbox(address, displayName, mbox)) {
        addAddress(mbox);
    }
}

QVector<QByteArray> MailboxList::addresses() const
{
    Q_D(const MailboxList);
    return addressesOf(d->mailboxList);
}

QStringList MailboxList::displayNames() const
{
    Q_D(const MailboxList);
    return displayNamesOf(d->mailboxList);
}

// The names are joined without quoting, so "Doe, Jane" looks like two entries. This text is for
// showing, not for reading back.
QString MailboxList::displayString() const { return displayNames().join(QLatin1String(", ")); }

QVector<Types::Mailbox> MailboxList::mailboxes() const
{
    Q_D(const MailboxList);
    return d->mailboxList;
}

// mailbox-list = (mailbox *("," mailbox)) / obs-mbox-list   (RFC 5322 3.4)
// Groups are not allowed here; their members are kept all the same.
bool MailboxList::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(MailboxList);
    // Parsed into a local vector first, so that a failed parse returns with the former mailboxes
    // still in place.
    QVector<Types::Address> maybeAddressList;
    if (!HeaderParsing::parseAddressList(scursor, send, maybeAddressList, isCRLF)) {
        return false;
    }

    d->mailboxList.clear();
    for (const Types::Address &address : qAsConst(maybeAddressList)) {
        if (!address.groupName.isEmpty()) {
            VELMO_TOKENIZER_WARNING(
                QStringLiteral("mailbox groups in header disallowing them! Name: \"%1\"").arg(address.groupName));
        }
        d->mailboxList += address.mailboxes;
    }
    return true;
}

// --- SingleMailbox ---

SingleMailbox::SingleMailbox() = default;

SingleMailbox::~SingleMailbox() = default;

bool SingleMailbox::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    if (!MailboxList::parse(scursor, send, isCRLF)) {
        return false;
    }
    Q_D(MailboxList);
    // A surplus is only reported: every mailbox stays in the list and the parse still succeeds, so
    // callers must not count on a single entry.
    if (d->mailboxList.count() > 1) {
        VELMO_TOKENIZER_WARNING(QStringLiteral("multiple mailboxes in header allowing only a single one!"));
    }
    return true;
}

// --- AddressList ---

AddressList::AddressList()
    : Address(new AddressListPrivate)
{ }

AddressList::AddressList(AddressListPrivate *dd)
    : Address(dd)
{ }

AddressList::~AddressList() = default;

QByteArray AddressList::as7BitString(bool withHeaderType) const
{
    Q_D(const AddressList);
    if (d->addressList.isEmpty()) {
        return {};
    }
    QByteArray rv = typeIntro();
    const int introLength = rv.size();
    appendAddressListAs7Bit(rv, d->addressList, d->encCS, introLength);
    // A list whose every address had to be left out is left out as a whole.
    return rv.size() == introLength ? QByteArray() : withHeaderType ? rv : rv.mid(introLength);
}

bool AddressList::fromUnicodeString(const QString &s, const QByteArray &charset)
{
    Q_D(AddressList);
    d->encCS = internCharsetName(charset);
    // Has to start empty, because parseTypedAddressList appends. Reading straight into
    // d->addressList would add to the former value instead of replacing it.
    QVector<Types::Address> addresses;
    const bool ok = readTyped(s, addresses);
    d->addressList = addresses;
    return ok;
}

// Goes through the flattened mailboxes, so the names of groups do not appear in this text, though
// as7BitString works from the full entries.
QString AddressList::asUnicodeString() const { return Types::Mailbox::listToUnicodeString(mailboxes()); }

void AddressList::clear()
{
    Q_D(AddressList);
    d->addressList.clear();
}

// Counts entries, not mailboxes: after "Team:;" is typed this is false while mailboxes() is empty.
bool AddressList::isEmpty() const
{
    Q_D(const AddressList);
    return d->addressList.isEmpty();
}

// The mailbox is wrapped in an entry with an empty groupName, which is how the code here tells a
// lone mailbox from a group.
void AddressList::addAddress(const Types::Mailbox &mbox)
{
    Q_D(AddressList);
    Types::Address address;
    address.mailboxes.append(mbox);
    d->addressList.append(address);
}

void AddressList::addAddress(const QByteArray &address, const QString &displayName)
{
    Types::Mailbox mbox;
    if (stringToMailbox(address, displayName, mbox)) {
        addAddress(mbox);
    }
}

QVector<QByteArray> AddressList::addresses() const { return addressesOf(mailboxes()); }

QStringList AddressList::displayNames() const { return displayNamesOf(mailboxes()); }

QString AddressList::displayString() const { return displayNames().join(QLatin1String(", ")); }

QVector<Types::Mailbox> AddressList::mailboxes() const
{
    Q_D(const AddressList);
    return mailboxesOf(d->addressList);
}

QVector<Types::Address> AddressList::addressList() const
{
    Q_D(const AddressList);
    return d->addressList;
}

// A named group stays one entry. Without a name the members are added one by one, so three
// mailboxes become three entries and an empty nameless address adds nothing.
void AddressList::addAddress(const Types::Address &address)
{
    Q_D(AddressList);
    if (!address.groupName.isEmpty()) {
        d->addressList.append(address);
        return;
    }
    for (const Types::Mailbox &mbox : address.mailboxes) {
        addAddress(mbox);
    }
}

// address-list = (address *("," address)) / obs-addr-list   (RFC 5322 3.4)
bool AddressList::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(AddressList);
    QVector<Types::Address> maybeAddressList;
    if (!HeaderParsing::parseAddressList(scursor, send, maybeAddressList, isCRLF)) {
        return false;
    }
    // Replaces the former list only after the whole parse has succeeded; group names are kept,
    // unlike in MailboxList::parse.
    d->addressList = maybeAddressList;
    return true;
}

} // namespace Generics

// --- the concrete mailbox-list and address-list headers ---

From::From() = default;
From::~From() = default;
VELMO_HEADER_TYPE_IMPL(From, "From")

Sender::Sender() = default;
Sender::~Sender() = default;
VELMO_HEADER_TYPE_IMPL(Sender, "Sender")

To::To() = default;
To::~To() = default;
VELMO_HEADER_TYPE_IMPL(To, "To")

Cc::Cc() = default;
Cc::~Cc() = default;
VELMO_HEADER_TYPE_IMPL(Cc, "Cc")

Bcc::Bcc() = default;
Bcc::~Bcc() = default;
VELMO_HEADER_TYPE_IMPL(Bcc, "Bcc")

ReplyTo::ReplyTo() = default;
ReplyTo::~ReplyTo() = default;
VELMO_HEADER_TYPE_IMPL(ReplyTo, "Reply-To")

// --- ReturnPath ---

ReturnPath::ReturnPath()
    : Generics::Address(new ReturnPathPrivate)
{ }

ReturnPath::~ReturnPath() = default;

VELMO_HEADER_TYPE_IMPL(ReturnPath, "Return-Path")

// A display name is not valid inside a path (RFC 5321 4.1.2), so only the address is written;
// the name stays available through mailbox().
QByteArray ReturnPath::as7BitString(bool withHeaderType) const
{
    Q_D(const ReturnPath);
    if (isEmpty()) {
        return {};
    }
    // Settled before the mailbox is looked at, since a null path has no address to write.
    if (d->nullPath) {
        return withHeaderType ? typeIntro() + "<>" : QByteArrayLiteral("<>");
    }
    // Returns before any byte is built, so an unwritable address gives one warning and an empty
    // result, not a damaged path.
    if (!hasWireForm(d->mailbox)) {
        warnLeftOut(1, d->mailbox);
        return {};
    }
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    rv += '<';
    rv += d->mailbox.address();
    rv += '>';
    return rv;
}

void ReturnPath::clear()
{
    Q_D(ReturnPath);
    d->mailbox = Types::Mailbox();
    // Must be reset along with the mailbox; left true, isEmpty() would stay false and "<>" would
    // still be written.
    d->nullPath = false;
}

bool ReturnPath::isEmpty() const
{
    Q_D(const ReturnPath);
    // The null path counts as content although its mailbox is blank. Without the first test,
    // as7BitString would drop the "<>" of a bounce.
    return !d->nullPath && !d->mailbox.hasAddress() && !d->mailbox.hasName();
}

// Tells "<>" from a header that was not set, which mailbox() alone cannot do.
bool ReturnPath::isNullPath() const
{
    Q_D(const ReturnPath);
    return d->nullPath;
}

Types::Mailbox ReturnPath::mailbox() const
{
    Q_D(const ReturnPath);
    return d->mailbox;
}

void ReturnPath::setMailbox(const Types::Mailbox &mailbox)
{
    Q_D(ReturnPath);
    d->mailbox = mailbox;
    // as7BitString tests this flag first, so a leftover true would write "<>" in place of the new
    // address.
    d->nullPath = false;
}

// return = "Return-Path:" path CRLF                   (RFC 5322 3.6.7)
// path = angle-addr / ([CFWS] "<" [CFWS] ">" [CFWS])
bool ReturnPath::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(ReturnPath);
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    // Blank or comment-only input fails here, which also ensures that there is a byte at start for
    // the '<' test below.
    if (scursor == send) {
        return false;
    }

    // Kept so that the second attempt begins at the same byte, wherever parseMailbox left the
    // cursor.
    const char *const start = scursor;
    Types::Mailbox maybeMailbox;
    bool nullPath = false;
    if (HeaderParsing::parseMailbox(scursor, send, maybeMailbox, isCRLF)) {
        if (maybeMailbox.hasName()) {
            VELMO_TOKENIZER_WARNING(QStringLiteral("display-name \"%1\" in Return-Path!").arg(maybeMailbox.name()));
        }
    } else {
        // The null path "<>" of bounces.
        scursor = start;
        if (*scursor != '<') {
            return false;
        }
        ++scursor;
        // Blanks and comments may stand between the brackets, so "< (none) >" reads as the null
        // path too. The end is tested before the byte is read.
        HeaderParsing::eatCFWS(scursor, send, isCRLF);
        if (scursor == send || *scursor != '>') {
            return false;
        }
        ++scursor;
        nullPath = true;
    }

    // Both fields change together, and only after one of the two forms has read; each return false
    // above leaves the former path whole.
    d->mailbox = maybeMailbox;
    d->nullPath = nullPath;
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    // Text behind the path is logged but does not fail the parse, and the cursor stays in front of
    // it.
    if (scursor != send) {
        VELMO_TOKENIZER_WARNING(QStringLiteral("trailing garbage after angle-addr in Return-Path!"));
    }
    return true;
}

} // namespace Headers
} // namespace Velmo
