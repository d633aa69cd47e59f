// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/util.h>

#include "util/bytestatistics.h"

namespace Velmo {

namespace {

// Quoted-printable writes a printable byte as itself and any other as three bytes, base64 every
// three bytes as four; from five sixths printable on quoted-printable is the shorter one.
constexpr double quotedPrintableShare = 0.8333333333333334;

bool prefersQuotedPrintable(const ByteStatistics &statistics)
{
    if (statistics.total() == 0) {
        return false;
    }
    const float share = static_cast<float>(statistics.printable()) / static_cast<float>(statistics.total());
    return static_cast<double>(share) > quotedPrintableShare;
}

} // namespace

QVector<Headers::contentEncoding> encodingsForData(const QByteArray &data)
{
    const ByteStatistics statistics(data);
    QVector<Headers::contentEncoding> encodings;
    switch (statistics.kind()) {
    case ByteStatistics::Data8:
        encodings.append(Headers::EncBase64);
        return encodings;
    case ByteStatistics::Text7:
        encodings.append(Headers::Enc7Bit);
        Q_FALLTHROUGH();
    case ByteStatistics::Text8:
        encodings.append(Headers::Enc8Bit);
        break;
    case ByteStatistics::Data7:
        break;
    }
    if (prefersQuotedPrintable(statistics)) {
        encodings << Headers::EncQuotedPrintable << Headers::EncBase64;
    } else {
        encodings << Headers::EncBase64 << Headers::EncQuotedPrintable;
    }
    return encodings;
}

} // namespace Velmo
