// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/headvalue_p.h"

#include "util/logging.h"

#include <algorithm>
#include <cstring>

namespace Velmo {
namespace Headers {

// Tests the bytes and the length separately, so that the warning can tell which of the two ruled
// the value out.
bool fitsHeadAsIs(const char *header, const QByteArray &value, int punctuation)
{
    constexpr int longestLine = 998;
    // The 2 is the colon and the blank: "Message-ID" with two brackets leaves 998 - 10 - 2 - 2 =
    // 984 bytes.
    const int room = longestLine - int(std::strlen(header)) - 2 - punctuation;
    const bool printable = std::all_of(value.cbegin(), value.cend(), [](char c) {
        const uchar u = uchar(c);
        return (u >= 0x20 && u < 0x7f) || c == '\t' || c == '\r' || c == '\n';
    });
    if (printable && value.size() <= room) {
        return true;
    }
    // A value that fails both tests is reported for its bytes, not its length.
    qCWarning(VELMO_LOG).nospace() << header << ": a value of " << value.size() << " bytes "
                                   << (printable ? "longer than a line holds" : "beyond printable ASCII")
                                   << " has no 7-bit form; it is not set";
    return false;
}

} // namespace Headers
} // namespace Velmo
