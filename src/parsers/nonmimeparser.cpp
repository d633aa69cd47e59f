// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsers/nonmimeparser.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Velmo {
namespace Parser {

namespace {

struct ExtensionType
{
    const char *extension; // upper case
    const char *mimeType;
};

constexpr ExtensionType extensionTypes[] = {
    {"JPG", "image/jpeg"},
    {"JPEG", "image/jpeg"},
    {"GIF", "image/gif"},
    {"PNG", "image/png"},
    {"TIFF", "image/tiff"},
    {"TIF", "image/tiff"},
    {"XPM", "image/x-xpixmap"},
    {"XBM", "image/x-xbitmap"},
    {"BMP", "image/bmp"},
    {"TXT", "text/plain"},
    {"ASC", "text/plain"},
    {"H", "text/plain"},
    {"C", "text/plain"},
    {"CC", "text/plain"},
    {"CPP", "text/plain"},
    {"HTML", "text/html"},
    {"HTM", "text/html"},
};

} // namespace

QByteArray mimeTypeFromExtension(const QByteArray &name)
{
    const int dot = name.lastIndexOf('.');
    if (dot >= 0) {
        const QByteArray extension = name.mid(dot + 1).toUpper();
        for (const ExtensionType &entry : extensionTypes) {
            if (extension == entry.extension) {
                return QByteArray(entry.mimeType);
            }
        }
    }
    return QByteArrayLiteral("application/octet-stream");
}

namespace {

// The first place of the @p n bytes at @p needle (two or more) in [from, end), or null. The places
// where both the first and the last byte of the needle stand are found 16 at a time; only those
// are compared in full. In text they are few: the needles ("=ybegin ", "begin ", "\nend") pair
// bytes that seldom stand at that distance from each other, where the C library's memmem reads
// the text a byte at a time.
const char *findPair(const char *from, const char *const end, const char *needle, size_t n)
{
    if (size_t(end - from) < n) {
        return nullptr;
    }
    const char *const lastStart = end - n;
    const char *p = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    for (; lastStart - p >= 15; p += 16) {
        const __m128i firsts = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), first);
        const __m128i lasts = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 1)), last);
        for (unsigned pairs = unsigned(_mm_movemask_epi8(_mm_and_si128(firsts, lasts))); pairs; pairs &= pairs - 1) {
            const char *const candidate = p + __builtin_ctz(pairs);
            if (std::memcmp(candidate + 1, needle + 1, n - 2) == 0) {
                return candidate;
            }
        }
    }
#endif
    for (; p <= lastStart; ++p) {
        if (*p == needle[0] && std::memcmp(p, needle, n) == 0) {
            return p;
        }
    }
    return nullptr;
}

} // namespace

int findBytes(const QByteArray &haystack, const char *needle, int from)
{
    if (from < 0 || from >= haystack.size()) {
        return -1;
    }
    const char *const begin = haystack.constData();
    const size_t n = std::strlen(needle);
    const char *const found = n == 1
        ? static_cast<const char *>(std::memchr(begin + from, needle[0], size_t(haystack.size() - from)))
        : findPair(begin + from, begin + haystack.size(), needle, n);
    return found ? int(found - begin) : -1;
}

NonMimeParser::NonMimeParser(const QByteArray &source)
    : m_source(source)
{ }

NonMimeParser::~NonMimeParser() = default;

bool NonMimeParser::isPartial() const { return m_partNumber >= 0 && m_partCount >= 0 && m_partCount != 1; }

int NonMimeParser::partNumber() const { return m_partNumber; }

int NonMimeParser::partCount() const { return m_partCount; }

QByteArray NonMimeParser::plainText() const { return m_plainText; }

QList<QByteArray> NonMimeParser::blocks() const { return m_blocks; }

QList<QByteArray> NonMimeParser::blockNames() const { return m_blockNames; }

QList<QByteArray> NonMimeParser::blockTypes() const { return m_blockTypes; }

bool NonMimeParser::finishScan(int position)
{
    if (m_blocks.isEmpty()) {
        m_plainText = m_source; // nothing was taken out, so nothing needs copying
        return false;
    }
    m_plainText += m_source.mid(position);
    return true;
}

void NonMimeParser::appendBlock(const QByteArray &name, const QByteArray &block)
{
    m_blockNames.append(name);
    m_blockTypes.append(mimeTypeFromExtension(name));
    m_blocks.append(block);
}

} // namespace Parser
} // namespace Velmo
