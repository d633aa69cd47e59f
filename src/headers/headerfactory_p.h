// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <cstddef>

namespace Velmo {
namespace Headers {

class Base;

// A new, empty header of the class named by the @p len bytes at @p name (ignoring ASCII case), or
// null. The name need not be NUL-terminated, so the head parser can pass a name lying inside the
// head buffer.
Base *createHeader(const char *name, size_t len);

} // namespace Headers
} // namespace Velmo
