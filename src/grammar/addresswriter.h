// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <velmo/types.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Velmo {

// The wire form of addresses (RFC 5322 3.4), in 7-bit heads.

// local-part = dot-atom / quoted-string   (RFC 5322 3.4.1)
// A local part that is not a dot-atom ("john..doe", ".x", "john doe") goes in a quoted string
// with '"' and '\' escaped. Non-ASCII text stays as it is; see hasWireForm.
QString localPartAsString(const QString &localPart);

// True when the @p end - @p begin characters at @p begin are an IPv4 address in dotted-decimal
// form, which as a domain is an address literal ("[192.0.2.1]", RFC 5321 4.1.3): a domain
// name's top label is never all digits. Domain literals are stored without their brackets, so
// such a domain is written in them.
template<typename Char>
bool isIPv4Address(const Char *begin, const Char *end)
{
    for (int labels = 1;; ++labels) {
        int digits = 0;
        int value = 0;
        for (; begin != end && *begin >= '0' && *begin <= '9' && digits <= 3; ++begin, ++digits) {
            value = value * 10 + (*begin - '0');
        }
        if (digits == 0 || digits > 3 || value > 255) {
            return false;
        }
        if (begin == end) {
            return labels == 4;
        }
        if (*begin++ != '.' || labels == 4) {
            return false;
        }
    }
}

// The domain as it goes on the wire: non-ASCII labels as IDNA A-labels (RFC 5890 2.3.2.1), a
// domain that is not a dot-atom, or is an IPv4 address, as a domain literal. Null when it has no
// such form.
QString domainForWire(const QString &domain);

// False when the mailbox's address cannot be written in a 7-bit head: a non-ASCII local part
// needs RFC 6531, and a domain may have no ASCII form.
bool hasWireForm(const Types::Mailbox &mailbox);

// Says that @p count addresses, @p first among them, had no wire form.
void warnLeftOut(int count, const Types::Mailbox &first);

// "name <addr-spec>", "addr-spec", or the name alone; empty, with a warning, when hasWireForm is
// false. Names
// are written by encodePhrase in @p charset; @p column is where the mailbox begins on its line.
QByteArray mailboxAs7Bit(const Types::Mailbox &mailbox, const QByteArray &charset, int column = 0);

// mailbox-list = mailbox *("," mailbox)   (RFC 5322 3.4); mailboxes without a wire form are left
// out, with one warning. @p column is where the list begins on its line; folding puts the others at the start of
// a line of their own where they do not fit.
QByteArray mailboxListAs7Bit(const QVector<Types::Mailbox> &mailboxes, const QByteArray &charset, int column = 0);
// Appends mailboxListAs7Bit(@p mailboxes, @p charset, @p column) to @p out.
void appendMailboxListAs7Bit(
    QByteArray &out, const QVector<Types::Mailbox> &mailboxes, const QByteArray &charset, int column);

// address-list = address *("," address); group = display-name ":" [group-list] ";"
// (RFC 5322 3.4). An empty group is written "name:;".
QByteArray addressListAs7Bit(const QVector<Types::Address> &addresses, const QByteArray &charset, int column = 0);
// Appends addressListAs7Bit(@p addresses, @p charset, @p column) to @p out.
void appendAddressListAs7Bit(
    QByteArray &out, const QVector<Types::Address> &addresses, const QByteArray &charset, int column);

} // namespace Velmo
