// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/codeclookup.h"

#include <QTextCodec>

#include <array>

namespace Velmo {

QTextCodec *codecForCharset(const QByteArray &charset)
{
    struct Lookup
    {
        QByteArray charset;
        QTextCodec *codec = nullptr;
    };
    thread_local std::array<Lookup, 8> recent;
    thread_local size_t oldest = 0;
    for (const Lookup &lookup : recent) {
        if (!lookup.charset.isNull() && lookup.charset == charset) {
            return lookup.codec;
        }
    }
    Lookup &lookup = recent[oldest];
    oldest = (oldest + 1) % recent.size();
    // A copy of its own: the name may be a view into bytes that do not outlive this call.
    lookup.charset = QByteArray(charset.constData(), charset.size());
    lookup.codec = QTextCodec::codecForName(charset);
    return lookup.codec;
}

} // namespace Velmo
