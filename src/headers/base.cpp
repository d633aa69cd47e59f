// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/asciicase_p.h"
#include "headers/charsetcache.h"
#include "headers/headers_p.h"
#include "headers/linebreaks_p.h"
#include "util/sizelimits.h"

#include <cstring>

namespace Velmo {
namespace Headers {

Base::Base()
    : d_ptr(new BasePrivate)
{ }

Base::Base(BasePrivate *dd)
    : d_ptr(dd)
{ }

// BasePrivate has a virtual destructor, so this frees the record of the most derived class.
Base::~Base()
{
    if (d_ptr && !d_ptr->isShared()) {
        delete d_ptr;
    }
    d_ptr = nullptr;
}

void Base::detachPrivate()
{
    if (d_ptr->isShared()) {
        d_ptr = d_ptr->unsharedCopy();
    }
}

void Base::from7BitString(const char *s, size_t len)
{
    // QByteArray lengths are int: a longer value is not read at all, rather than cut short.
    if (len > size_t(maxByteArraySize)) {
        warnTooLarge("Base::from7BitString", maxByteArraySize);
        len = 0;
    }
    from7BitString(QByteArray::fromRawData(s, static_cast<int>(len)));
}

const char *Base::type() const { return ""; }

// Without a charset of its own a value is written in UTF-8 (headerCharsetFor), so that is the
// answer then. A name read from the wire is stored as written; it is reported in canonical form.
QByteArray Base::rfc2047Charset() const
{
    static const QByteArray utf8 = internCharsetName(QByteArrayLiteral("UTF-8"));
    return d_ptr->encCS.isEmpty() ? utf8 : internCharsetName(d_ptr->encCS);
}

void Base::setRFC2047Charset(const QByteArray &cs)
{
    detachPrivate();
    d_ptr->encCS = internCharsetName(cs);
}

// A Generic header may have no name at all; a null name matches nothing. The typed classes are
// told apart by the entry of headerNames that their name is; only other names are compared.
bool Base::is(const char *t) const
{
    const char *name = type();
    if (!t || !name) {
        return false;
    }
    if (t == name) {
        return true;
    }
    if (isHeaderNameEntry(t) && isHeaderNameEntry(name)) {
        return false;
    }
    return asciiEqualsIgnoreCase(t, name);
}

// RFC 2045 9: every field whose name begins with "Content-" belongs to MIME, known or not.
bool Base::isMimeHeader() const
{
    static constexpr char prefix[] = "Content-";
    const char *name = type();
    if (!name) {
        return false;
    }
    return asciiStartsWithIgnoreCase(name, std::strlen(name), prefix, sizeof(prefix) - 1);
}

QByteArray Base::typeIntro() const
{
    const char *name = type();
    const int length = name ? int(std::strlen(name)) : 0;
    // The value follows: room for a line of it comes with the intro, so most headers are
    // rendered in the one array.
    constexpr int valueRoom = 78;
    QByteArray intro;
    intro.reserve(length + 2 + valueRoom);
    intro.resize(length + 2);
    char *const data = intro.data();
    if (length > 0) {
        std::memcpy(data, name, size_t(length));
        blankLineBreaks(data, length);
    }
    data[length] = ':';
    data[length + 1] = ' ';
    return intro;
}

} // namespace Headers
} // namespace Velmo
