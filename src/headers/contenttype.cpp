// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/parameterwriter.h"
#include "headers/asciicase_p.h"
#include "headers/headers_p.h"
#include "headers/headvalue_p.h"
#include "headers/linebreaks_p.h"

#include <velmo/content.h>
#include <velmo/headerparsing.h>

#include <algorithm>
#include <cstring>

namespace Velmo {
namespace Headers {

ContentType::ContentType()
    : Generics::Parametrized(new ContentTypePrivate)
{ }

ContentType::ContentType(ContentTypePrivate *dd)
    : Generics::Parametrized(dd)
{ }

ContentType::~ContentType() = default;

ContentType *ContentTypePrivate::sharing(const ContentTypePrivate &record)
{
    // Never changed through this pointer: the first change gives the header a copy (detachPrivate).
    return new ContentType(const_cast<ContentTypePrivate *>(&record));
}

VELMO_HEADER_TYPE_IMPL(ContentType, "Content-Type")

QByteArray ContentType::as7BitString(bool withHeaderType) const
{
    Q_D(const ContentType);
    if (isEmpty()) {
        return {};
    }
    QByteArray result = withHeaderType ? typeIntro() : QByteArray();
    const int typeStart = result.size();
    result += d->mimeType;
    blankLineBreaks(result.data() + typeStart, d->mimeType.size());
    if (!d->parameters.isEmpty()) {
        result += "; ";
        appendParameterList(result, d->parameters, d->encCS);
    }
    return result;
}

void ContentType::clear()
{
    Q_D(ContentType);
    d->category = CatStandalone;
    d->mimeType.clear();
    Parametrized::clear();
}

bool ContentType::isEmpty() const
{
    Q_D(const ContentType);
    return d->mimeType.isEmpty();
}

QByteArray ContentType::mimeType() const
{
    Q_D(const ContentType);
    return d->mimeType;
}

QByteArray ContentType::mediaType() const
{
    Q_D(const ContentType);
    const int slash = d->mimeType.indexOf('/');
    return slash < 0 ? d->mimeType : d->mimeType.left(slash);
}

QByteArray ContentType::subType() const
{
    Q_D(const ContentType);
    const int slash = d->mimeType.indexOf('/');
    return slash < 0 ? QByteArray() : d->mimeType.mid(slash + 1);
}

void ContentTypePrivate::setPlainUsAscii(ContentType *ct)
{
    thread_local const ParameterMap usAscii = [] {
        ParameterMap parameters;
        parameters.insert(QStringLiteral("charset"), QStringLiteral("us-ascii"));
        return parameters;
    }();
    ContentTypePrivate *const d = ct->d_func();
    d->mimeType = QByteArrayLiteral("text/plain");
    d->parameters = usAscii;
    d->category = CatStandalone;
}

void ContentType::setMimeType(const QByteArray &mimeType)
{
    Q_D(ContentType);
    // The type stands on the first line, with a ';' behind it when parameters follow.
    if (!fitsHeadAsIs(type(), mimeType, 1)) {
        return;
    }
    d->mimeType = mimeType;
    d->category = isMultipart() ? CatMultipart : CatStandalone;
}

bool ContentType::isMediatype(const char *mediatype) const
{
    Q_D(const ContentType);
    const size_t len = std::strlen(mediatype);
    const size_t size = static_cast<size_t>(d->mimeType.size());
    return asciiStartsWithIgnoreCase(d->mimeType.constData(), size, mediatype, len)
        && (size == len || d->mimeType.at(static_cast<int>(len)) == '/');
}

bool ContentType::isSubtype(const char *subtype) const
{
    Q_D(const ContentType);
    const int slash = d->mimeType.indexOf('/');
    if (slash < 0) {
        return false;
    }
    const size_t size = static_cast<size_t>(d->mimeType.size() - slash - 1);
    return asciiEqualsIgnoreCase(d->mimeType.constData() + slash + 1, size, subtype, std::strlen(subtype));
}

bool ContentType::isMimeType(const char *mimeType) const
{
    Q_D(const ContentType);
    return asciiEqualsIgnoreCase(
        d->mimeType.constData(), static_cast<size_t>(d->mimeType.size()), mimeType, std::strlen(mimeType));
}

// An entity without a Content-Type is "text/plain" (RFC 2045 5.2).
bool ContentType::isText() const { return isEmpty() || isMediatype("text"); }

bool ContentType::isPlainText() const { return isEmpty() || isMimeType("text/plain"); }

bool ContentType::isHTMLText() const { return isMimeType("text/html"); }

bool ContentType::isImage() const { return isMediatype("image"); }

bool ContentType::isMultipart() const { return isMediatype("multipart"); }

bool ContentType::isPartial() const { return isMimeType("message/partial"); }

// The same default as an entity without a charset parameter (RFC 2045 5.2 says US-ASCII; mail in
// the wild is far more often Latin-1, of which US-ASCII is a subset).
QByteArray ContentType::charset() const
{
    const QByteArray cs = parameter(QStringLiteral("charset")).toLatin1();
    return cs.isEmpty() ? Content::defaultCharset() : cs;
}

// An empty charset names none: writing charset="" would declare a charset no reader knows.
void ContentType::setCharset(const QByteArray &s)
{
    const QString charset = QString::fromLatin1(s.constData());
    if (charset.isEmpty()) {
        Q_D(ContentType);
        d->parameters.remove(QStringLiteral("charset"));
        return;
    }
    setParameter(QStringLiteral("charset"), charset);
}

QByteArray ContentType::boundary() const { return parameter(QStringLiteral("boundary")).toLatin1(); }

// The boundary stands as it is in every delimiter line of the body, where a line break would end
// the line early (RFC 2046 5.1.1 allows none); it is written as a blank. It is never continued,
// so it must fit a line of the head: " boundary=\"...\";" takes no more than the name does.
void ContentType::setBoundary(const QByteArray &s)
{
    if (!fitsHeadAsIs(type(), s, 0)) {
        return;
    }
    setParameter(QStringLiteral("boundary"), QString::fromLatin1(blankLineBreaks(s)));
}

QString ContentType::name() const { return parameter(QStringLiteral("name")); }

void ContentType::setName(const QString &s, const QByteArray &cs)
{
    setRFC2047Charset(cs);
    setParameter(QStringLiteral("name"), s);
}

QByteArray ContentType::id() const { return parameter(QStringLiteral("id")).toLatin1(); }

void ContentType::setId(const QByteArray &s) { setParameter(QStringLiteral("id"), QString::fromLatin1(s)); }

namespace {

// A "message/partial" number (RFC 2046 5.2.2): -1 when absent or empty, 0 when not a number.
int partialParameter(const QString &value) { return value.isEmpty() ? -1 : value.toInt(); }

} // namespace

int ContentType::partialNumber() const { return partialParameter(parameter(QStringLiteral("number"))); }

int ContentType::partialCount() const { return partialParameter(parameter(QStringLiteral("total"))); }

void ContentType::setPartialParams(int total, int number)
{
    setParameter(QStringLiteral("number"), QString::number(number));
    setParameter(QStringLiteral("total"), QString::number(total));
}

contentCategory ContentType::category() const
{
    Q_D(const ContentType);
    return d->category;
}

void ContentType::setCategory(contentCategory c)
{
    Q_D(ContentType);
    d->category = c;
}

namespace {

// "type/subtype" in lower case (both are tokens, ASCII). The types most entities have are handed
// out as literals, which need no allocation.
QByteArray lowerCaseMimeType(const QPair<const char *, int> &type, const QPair<const char *, int> &subType)
{
    static const QByteArray knownTypes[] = {QByteArrayLiteral("text/plain"), QByteArrayLiteral("text/html"),
        QByteArrayLiteral("multipart/mixed"), QByteArrayLiteral("multipart/alternative"),
        QByteArrayLiteral("multipart/related"), QByteArrayLiteral("multipart/signed"),
        QByteArrayLiteral("multipart/report"), QByteArrayLiteral("message/rfc822"),
        QByteArrayLiteral("message/delivery-status"), QByteArrayLiteral("application/octet-stream"),
        QByteArrayLiteral("application/pgp-signature"), QByteArrayLiteral("application/pdf"),
        QByteArrayLiteral("image/jpeg"), QByteArrayLiteral("image/png"), QByteArrayLiteral("image/gif")};
    const int size = type.second + 1 + subType.second;
    for (const QByteArray &known : knownTypes) {
        if (known.size() == size && known.at(type.second) == '/'
            && asciiEqualsIgnoreCase(known.constData(), size_t(type.second), type.first, size_t(type.second))
            && asciiEqualsIgnoreCase(
                known.constData() + type.second + 1, size_t(subType.second), subType.first, size_t(subType.second))) {
            return known;
        }
    }
    QByteArray mimeType(size, Qt::Uninitialized);
    char *out = std::transform(type.first, type.first + type.second, mimeType.data(), asciiLower);
    *out++ = '/';
    std::transform(subType.first, subType.first + subType.second, out, asciiLower);
    return mimeType;
}

} // namespace

// content := "Content-Type" ":" type "/" subtype *(";" parameter)       (RFC 2045 5.1)
// Type and subtype are case-insensitive and stored in lower case.
bool ContentType::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(ContentType);
    clear();
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    QPair<const char *, int> maybeMediaType;
    if (!HeaderParsing::parseToken(scursor, send, maybeMediaType, HeaderParsing::TokenStrict)) {
        return false;
    }
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor != send && *scursor == ';') {
        // "text; name=a.txt": without a subtype the type is invalid, which makes the entity
        // text/plain (RFC 2045 5.2); its parameters, a file name or a charset, still hold.
        d->mimeType = QByteArrayLiteral("text/plain");
        ++scursor;
        Parametrized::parse(scursor, send, isCRLF);
        return false;
    }
    if (scursor == send || *scursor != '/') {
        return false;
    }
    ++scursor;
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    QPair<const char *, int> maybeSubType;
    if (!HeaderParsing::parseToken(scursor, send, maybeSubType, HeaderParsing::TokenStrict)) {
        return false;
    }
    d->mimeType = lowerCaseMimeType(maybeMediaType, maybeSubType);

    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor != send) {
        if (*scursor != ';') {
            return false;
        }
        ++scursor;
        if (!Parametrized::parse(scursor, send, isCRLF)) {
            return false;
        }
    }
    if (isMultipart()) {
        d->category = CatMultipart;
    }
    return true;
}

} // namespace Headers
} // namespace Velmo
