// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The private data of the header classes. Each record extends the one of its class's base, so a
// header object owns exactly one record holding the fields of its whole class chain; Base deletes
// it through the virtual destructor.

#include "grammar/parametermap.h"
#include "headers/headerfactory_p.h"

#include <velmo/headers.h>
#include <velmo/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Velmo {
namespace Headers {

class BasePrivate
{
public:
    virtual ~BasePrivate() = default;
    // True for a record that several headers read until one of them changes (Base::detachPrivate);
    // such a record lives as long as the program and is never deleted by a header.
    virtual bool isShared() const { return false; }
    // A copy of a shared record, for the header that is about to change; null for the others.
    virtual BasePrivate *unsharedCopy() const { return nullptr; }
    // The charset for RFC 2047 output; empty means the default charset.
    QByteArray encCS;
};

namespace Generics {

class UnstructuredPrivate : public BasePrivate
{
public:
    QString decoded;
};

class StructuredPrivate : public BasePrivate
{ };

class AddressPrivate : public StructuredPrivate
{ };

class MailboxListPrivate : public AddressPrivate
{
public:
    QVector<Types::Mailbox> mailboxList;
};

class AddressListPrivate : public AddressPrivate
{
public:
    QVector<Types::Address> addressList;
};

class IdentPrivate : public AddressPrivate
{
public:
    QVector<Types::AddrSpec> msgIdList;
    // The first identifier, filled on first use by SingleIdent::identifier().
    mutable QByteArray cachedIdentifier;
};

class SingleIdentPrivate : public IdentPrivate
{ };

class TokenPrivate : public StructuredPrivate
{
public:
    QByteArray token;
};

class PhraseListPrivate : public StructuredPrivate
{
public:
    QStringList phraseList;
};

class DotAtomPrivate : public StructuredPrivate
{
public:
    QByteArray dotAtom;
};

class ParametrizedPrivate : public StructuredPrivate
{
public:
    // Names in lower case; their order is the output order.
    ParameterMap parameters;
};

} // namespace Generics

class GenericPrivate : public Generics::UnstructuredPrivate
{
public:
    // An owned NUL-terminated copy of the name, or null.
    std::unique_ptr<char[]> type;
};

class ReturnPathPrivate : public Generics::AddressPrivate
{
public:
    Types::Mailbox mailbox;
    // The null reverse-path "<>" (RFC 5321 4.5.5): a value, though it has no mailbox.
    bool nullPath = false;
};

class ContentIDPrivate : public Generics::SingleIdentPrivate
{ };

class ContentTransferEncodingPrivate : public Generics::TokenPrivate
{
public:
    contentEncoding cte = Enc7Bit;
    bool decoded = true;
};

class ContentTypePrivate : public Generics::ParametrizedPrivate
{
public:
    QByteArray mimeType;
    contentCategory category = CatStandalone;

    // Makes @p ct "text/plain; charset=us-ascii", the type of an entity without Content-Type
    // (RFC 2045 5.2). Most parts of a message have none: their headers share one copy of the
    // type and its parameter per thread instead of allocating their own.
    static void setPlainUsAscii(ContentType *ct);
    // A new header that reads @p record until it is changed.
    static ContentType *sharing(const ContentTypePrivate &record);
    // The record of @p ct, for making a shared one of it.
    static const ContentTypePrivate &recordOf(const ContentType &ct) { return *ct.d_func(); }
};

// The record that the default Content-Types of many entities share: most entities are never asked
// for theirs, and most that are only read it. The first change gives a header a copy of its own.
class SharedContentTypePrivate final : public ContentTypePrivate
{
public:
    SharedContentTypePrivate() = default;
    explicit SharedContentTypePrivate(const ContentTypePrivate &from)
        : ContentTypePrivate(from)
    { }
    bool isShared() const override { return true; }
    BasePrivate *unsharedCopy() const override { return new ContentTypePrivate(*this); }
};

class ContentDispositionPrivate : public Generics::ParametrizedPrivate
{
public:
    contentDisposition disposition = DispNone;
    // An extension type as read, written back in place of "attachment"; empty for the others.
    QByteArray extensionType;
};

class DatePrivate : public Generics::StructuredPrivate
{
public:
    QDateTime dateTime;
};

class LinesPrivate : public Generics::StructuredPrivate
{
public:
    int lines = -1;
};

class NewsgroupsPrivate : public Generics::StructuredPrivate
{
public:
    QVector<QByteArray> groups;
};

class ControlPrivate : public Generics::StructuredPrivate
{
public:
    QByteArray name;
    QByteArray parameter;
};

class MailCopiesToPrivate : public Generics::AddressListPrivate
{
public:
    bool alwaysCopy = false;
    bool neverCopy = false;
};

} // namespace Headers
} // namespace Velmo

// Defines type() and staticType() of a concrete header class declared with VELMO_HEADER_TYPE: the
// entry of headerNames that holds @p name.
#define VELMO_HEADER_TYPE_IMPL(Class, name)                                                                            \
    const char *Class::staticType()                                                                                    \
    {                                                                                                                  \
        constexpr int index = headerNameIndex(name);                                                                   \
        static_assert(index >= 0, "every header class has its name in headerNames");                                   \
        return headerNames[index].text;                                                                                \
    }                                                                                                                  \
    const char *Class::type() const { return staticType(); }
