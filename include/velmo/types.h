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

/** local-part "@" domain; the local part unquoted, a domain literal without its brackets. */
struct VELMO_EXPORT AddrSpec
{
    /** The wire form, the local part quoted where needed. */
    QString asString() const;
    /** The same with an internationalised domain decoded for display. */
    QString asPrettyString() const;
    bool isEmpty() const;

    QString localPart;
    QString domain;
};

/** A display name and an address. */
class VELMO_EXPORT Mailbox
{
public:
    enum Quoting { QuoteNone = 0, QuoteIfNeeded = 1, QuoteForced = 2 };

    /** The addr-spec as bytes, in UTF-8 where it holds more than ASCII (RFC 6532); empty without one. */
    QByteArray address() const;
    AddrSpec addrSpec() const;
    QString name() const;

    void setAddress(const AddrSpec &addr);
    /** Parses @p addr, with or without angle brackets; logs a warning and keeps the old address on failure. */
    void setAddress(const QByteArray &addr);
    /** Stores @p name without bidirectional override and embedding characters. */
    void setName(const QString &name);
    /** Stores the decoded @p name; bytes outside encoded words are read in @p defaultCharset. */
    void setNameFrom7Bit(const QByteArray &name, const QByteArray &defaultCharset = QByteArray());

    bool hasAddress() const;
    bool hasName() const;

    /** The display form: "name <local@domain>", the name quoted as @p quoting asks. */
    QString prettyAddress(Quoting quoting = QuoteNone) const;

    /**
     * Reads one mailbox as a user types it ("Name <a@example.org>", "Name a@example.org",
     * "a@example.org"); encoded words are not decoded. Returns false when the text holds no
     * mailbox (nothing changes then) or more than one (the first is taken).
     */
    bool fromUnicodeString(const QString &s);
    void from7BitString(const QByteArray &s);
    /** The wire form, a non-ASCII display name as RFC 2047 words in @p encodingCharset. */
    QByteArray as7BitString(const QByteArray &encodingCharset) const;

    /** The mailboxes of an address list a user typed; elements that do not read are left out with a warning. */
    static QVector<Mailbox> listFromUnicodeString(const QString &s);
    static QVector<Mailbox> listFrom7BitString(const QByteArray &s);
    static QString listToUnicodeString(const QVector<Mailbox> &mailboxes);

private:
    QString mDisplayName;
    AddrSpec mAddrSpec;
};

/** A group (a name and its mailboxes) or, with an empty group name, one mailbox. */
struct VELMO_EXPORT Address
{
    QString groupName;
    QVector<Mailbox> mailboxes;
};

} // namespace Types
} // namespace Velmo

Q_DECLARE_TYPEINFO(Velmo::Types::AddrSpec, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(Velmo::Types::Mailbox, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(Velmo::Types::Address, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Velmo::Types::Mailbox)
