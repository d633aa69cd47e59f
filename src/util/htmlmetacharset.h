// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

namespace Velmo {

// The charset that an HTML document declares in a <meta charset> or <meta http-equiv=
// "Content-Type" content="...; charset=..."> element within its first 1024 bytes, found as
// HTML's prescan finds it (WHATWG HTML 13.2.3.2): comments and the attributes of other tags are
// skipped, the first declaration of a charset that QTextCodec knows counts. The name comes in
// lower case as written, except that UTF-16 and UTF-32, which a document readable byte by byte
// cannot be in, give "UTF-8". Empty when there is none; every byte sequence is read.
QByteArray htmlMetaCharset(const char *data, int size);

} // namespace Velmo
