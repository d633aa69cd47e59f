// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Headers that the library adds to a head of its own accord: the Content-Type an entity without
// one has, and the fields assembly gives every message. Internal to the library.

#include <velmo/headers.h>

#include <cstddef>

namespace Velmo {

/**
 * A header that the library adds. Until it is asked for, it is only described in the header
 * list, where it costs no object: most parts of a message have no Content-Type, and most
 * entities are never asked for theirs. When asked for, it becomes an object equal to its
 * prototype, of its own, so a change made to it changes no other entity. A Content-Type object
 * reads a record shared with the others of its type and category until it is changed, when it
 * gets a copy of its own: most of those asked for are only read.
 */
enum class AddedHeader : unsigned char {
    PlainText, ///< "Content-Type: text/plain; charset=us-ascii": an entity without one (RFC 2045 5.2)
    Message, ///< "Content-Type: message/rfc822": a part of a digest without one (RFC 2046 5.1.5)
    Date, ///< an empty Date, which assembly leaves out of the head (RFC 5322 3.6 asks for one)
    From, ///< an empty From, left out likewise
    MimeVersion, ///< "MIME-Version: 1.0" (RFC 2045 4)
};

/** The name of the header @p kind, as its class names it (its staticType()). */
const char *addedHeaderName(AddedHeader kind);

/** The header @p kind, shared by every list that holds it undescribed; for reading only. */
const Headers::Base &addedHeaderPrototype(AddedHeader kind);

/**
 * A new object equal to the prototype of @p kind (owned by the caller); a Content-Type gets
 * @p category.
 */
Headers::Base *makeAddedHeader(AddedHeader kind, Headers::contentCategory category);

} // namespace Velmo
