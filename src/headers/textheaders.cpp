// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/headers_p.h"

namespace Velmo {
namespace Headers {

// The free-text fields: their value is text with RFC 2047 encoded words (RFC 2047 5(1)).

#define VELMO_TEXT_HEADER(Class, name)                                                                                 \
    Class::Class() = default;                                                                                          \
    Class::~Class() = default;                                                                                         \
    VELMO_HEADER_TYPE_IMPL(Class, name)

VELMO_TEXT_HEADER(Subject, "Subject")
VELMO_TEXT_HEADER(Organization, "Organization")
VELMO_TEXT_HEADER(UserAgent, "User-Agent")
VELMO_TEXT_HEADER(ContentDescription, "Content-Description")
VELMO_TEXT_HEADER(ContentLocation, "Content-Location")

#undef VELMO_TEXT_HEADER

} // namespace Headers
} // namespace Velmo
