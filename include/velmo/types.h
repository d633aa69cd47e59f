// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file types.h The address value types: addr-spec, mailbox and address (RFC 5322 section 3.4). */

#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace Velmo {
namespace Types {

/**
 * An addr-spec, local-part "@" domain (RFC 5322 3.4.1): the local part unquoted, a domain
 * literal without its brackets. A plain value type; the text is not checked against the grammar.
 */
struct VELMO_EXPORT AddrSpec
{
    /**
     * The wire form (RFC 5322 3.4.1): the local part as it is when it is a dot-atom, else in
     * double quotes with quotes and backslashes escaped; then "@" and the domain when there is
     * one, its non-ASCII labels as IDNA A-labels (RFC 5890) and a domain that is no dot-atom as
     * a domain literal. CR and LF, which neither can carry, become blanks; a non-ASCII local
     * part stays as it is. Empty when isEmpty().
     */
    QString asString() const;
    /**
     * The display form: asString() with the domain as stored (a literal without brackets) and
     * its "xn--" labels decoded (RFC 5890).
     */
    QString asPrettyString() const;
    /** True when both the local part and the domain are empty. */
    bool isEmpty() const;

    /** The local part, unquoted; may hold UTF-8 text read from the wire (RFC 6532). */
    QString localPart;
    /** The domain, or the inside of a domain literal; empty for an address without one. */
    QString domain;
};

/**
 * A mailbox (RFC 5322 3.4): a display name and an addr-spec, either of which may be empty. A
 * copyable value type, registered with QMetaType.
 */
class VELMO_EXPORT Mailbox
{
public:
    /** How prettyAddress() writes the display name. */
    enum Quoting {
        QuoteNone = 0, ///< the name as it is
        QuoteIfNeeded = 1, ///< quotes and backslashes escaped, in double quotes when it holds specials
        QuoteForced = 2, ///< quotes and backslashes escaped, always in double quotes
    };

    /** The addr-spec as bytes, in UTF-8 where it holds more than ASCII (RFC 6532); empty without one. */
    QByteArray address() const;
    /** The addr-spec; empty parts when there is none. */
    AddrSpec addrSpec() const;
    /** The display name, decoded; empty when there is none. */
    QString name() const;

    /** Stores @p addr as the address. */
    void setAddress(const AddrSpec &addr);
    /**
     * Parses @p addr, with or without angle brackets; text behind the address is ignored. On
     * failure logs a warning and keeps the old address.
     */
    void setAddress(const QByteArray &addr);
    /** Stores @p name without bidirectional override and embedding characters (Unicode TR 36 2.6). */
    void setName(const QString &name);
    /**
     * Stores @p name with its RFC 2047 encoded words decoded; bytes outside them are read in
     * @p defaultCharset, or, when it is empty, as UTF-8 when valid, else in the charset that
     * detection guesses (see setCharsetDetectionEnabled()) or as ISO-8859-1.
     */
    void setNameFrom7Bit(const QByteArray &name, const QByteArray &defaultCharset = QByteArray());

    /** True when the addr-spec is not empty. */
    bool hasAddress() const;
    /** True when the display name is not empty. */
    bool hasName() const;

    /** The display form: "name <local@domain>", the name quoted as @p quoting asks. */
    QString prettyAddress(Quoting quoting = QuoteNone) const;

    /**
     * Reads one mailbox as a user types it ("Name <a@example.org>", "Name a@example.org",
     * "a@example.org"); encoded words are not decoded. Returns false when the text holds no
     * mailbox (nothing changes then) or more than one (the first is taken).
     */
    bool fromUnicodeString(const QString &s);
    /**
     * Reads the wire form of one mailbox, as HeaderParsing::parseMailbox() does; text behind it
     * is ignored. Returns false when @p s does not read (an unterminated naming comment behind
     * the address included); the mailbox is then left as it was, name and address.
     */
    bool from7BitString(const QByteArray &s);
    /**
     * The wire form: "name <addr-spec>", the addr-spec alone, or the name alone. The name is a
     * phrase of atoms, a quoted string where it holds specials, or RFC 2047 encoded words in
     * @p encodingCharset where it holds more than printable ASCII. Empty, with a warning, when
     * the address cannot be written in a 7-bit head (a non-ASCII local part, or a domain with no
     * ASCII form).
     */
    QByteArray as7BitString(const QByteArray &encodingCharset) const;

    /** The mailboxes of an address list a user typed; elements that do not read are left out with a warning. */
    static QVector<Mailbox> listFromUnicodeString(const QString &s);
    /**
     * The mailboxes of the wire-form address list @p s, group members included, in order;
     * empty when any element of the list does not read.
     */
    static QVector<Mailbox> listFrom7BitString(const QByteArray &s);
    /** The prettyAddress() of each mailbox, joined by ", ", for display (names are not quoted). */
    static QString listToUnicodeString(const QVector<Mailbox> &mailboxes);

private:
    QString mDisplayName;
    AddrSpec mAddrSpec;
};

/**
 * An address (RFC 5322 3.4): a group, a name and its mailboxes, or, with an empty group name,
 * a single mailbox. A plain value type.
 */
struct VELMO_EXPORT Address
{
    /** The display name of the group; empty for a single mailbox. */
    QString groupName;
    /** The members of the group (possibly none), or the one mailbox. */
    QVector<Mailbox> mailboxes;
};

} // namespace Types
} // namespace Velmo

Q_DECLARE_TYPEINFO(Velmo::Types::AddrSpec, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(Velmo::Types::Mailbox, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(Velmo::Types::Address, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Velmo::Types::Mailbox)
