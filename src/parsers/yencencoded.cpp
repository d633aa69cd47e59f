// SPDX-License-Identifier: LGPL-2.1-or-later
// yEnc files in plain bodies: a "=ybegin" line (with a "=ypart" line for one part of a file
// posted in several articles), data lines in which each byte is shifted by 42 and the critical
// bytes are escaped by "=" and shifted by 64 more, and a "=yend" trailer.
#include "parsers/nonmimeparser.h"

#include "util/simdlevel.h"

#include <cstring>
#include <limits>
#include <optional>

namespace Velmo {
namespace Parser {

namespace {

constexpr char yBegin[] = "=ybegin ";
constexpr char yPart[] = "=ypart";
constexpr int valueLimit = std::numeric_limits<int>::max();

bool isValueEnd(char c) { return c == ' ' || c == '\r' || c == '\t' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool beginsLine(const QByteArray &s, int i) { return i == 0 || s.at(i - 1) == '\n'; }

template<int N>
bool startsAt(const QByteArray &s, int i, const char (&literal)[N])
{
    return i <= s.size() - (N - 1) && std::memcmp(s.constData() + i, literal, N - 1) == 0;
}

// The number that "key=" introduces somewhere in a header or trailer. The value runs to the next
// white space, after the last "=" before it; it counts only when it starts with a digit. Numbers
// beyond the range of int saturate, so hostile sizes cannot overflow the arithmetic below.
std::optional<qint64> metaValue(const QByteArray &header, const char *key)
{
    const QByteArray needle = QByteArray(key) + '=';
    const int keyPos = header.indexOf(needle);
    if (keyPos < 0) {
        return std::nullopt;
    }
    int end = keyPos;
    while (end < header.size() && !isValueEnd(header.at(end))) {
        ++end;
    }
    const int start = header.lastIndexOf('=', end - 1) + 1;
    if (start >= end || !isDigit(header.at(start))) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (int i = start; i < end && isDigit(header.at(i)); ++i) {
        value = qMin<qint64>(value * 10 + (header.at(i) - '0'), valueLimit);
    }
    return value;
}

// The file name: the rest of the line after "name=" (which may hold spaces), without the line end.
// Trailing blanks are what some posters write before the line end, not part of the name.
QByteArray fileName(const QByteArray &header, int namePos)
{
    const int start = namePos + 5;
    int end = start;
    while (end < header.size() && header.at(end) != '\r' && header.at(end) != '\n') {
        ++end;
    }
    while (end > start && (header.at(end - 1) == ' ' || header.at(end - 1) == '\t')) {
        --end;
    }
    return header.mid(start, end - start);
}

// The end of the run of data bytes from @p i on that stand for themselves: neither an escape nor
// a line end. Most of a block is such runs.
int plainRunEnd(const char *data, int i, int size)
{
#ifdef VELMO_SIMD_X86
    for (; size - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
        if (const int mask = _mm_movemask_epi8(special)) {
            return i + __builtin_ctz(unsigned(mask));
        }
    }
#endif
    while (i < size && data[i] != '=' && data[i] != '\n' && data[i] != '\r') {
        ++i;
    }
    return i;
}

// Each data byte is the byte plus 42, modulo 256.
void unshift(const char *from, int count, char *to)
{
    int k = 0;
#ifdef VELMO_SIMD_X86
    for (; count - k >= 16; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + k), _mm_sub_epi8(bytes, _mm_set1_epi8(42)));
    }
#endif
    for (; k < count; ++k) {
        to[k] = char(quint8(from[k]) - 42);
    }
}

struct BlockHeader
{
    QByteArray name;
    qint64 lineLength = 0;
    qint64 expectedSize = 0;
    int partNumber = -1;
    int partCount = -1;
};

// Reads the "=ybegin" line and an optional "=ypart" line starting at @p begin; @p dataStart
// receives the offset after them.
std::optional<BlockHeader> readBlockHeader(const QByteArray &src, int begin, int &dataStart)
{
    const int beginLineEnd = src.indexOf('\n', begin);
    if (beginLineEnd < 0) {
        return std::nullopt;
    }
    int headerEnd = beginLineEnd + 1;
    const bool hasPartLine = startsAt(src, headerEnd, yPart);
    if (hasPartLine) {
        const int partLineEnd = src.indexOf('\n', headerEnd);
        if (partLineEnd < 0) {
            return std::nullopt;
        }
        headerEnd = partLineEnd + 1;
    }
    const QByteArray header = QByteArray::fromRawData(src.constData() + begin, headerEnd - begin);

    const int namePos = header.indexOf("name=");
    const std::optional<qint64> line = metaValue(header, "line");
    const std::optional<qint64> size = metaValue(header, "size");
    if (namePos < 0 || !line || !size) {
        return std::nullopt;
    }
    BlockHeader result;
    result.name = fileName(header, namePos);
    result.lineLength = *line;
    result.expectedSize = *size;

    if (hasPartLine) {
        const std::optional<qint64> part = metaValue(header, "part");
        const std::optional<qint64> partBegin = metaValue(header, "begin");
        const std::optional<qint64> partEnd = metaValue(header, "end");
        if (!part || !partBegin || !partEnd) {
            return std::nullopt;
        }
        const std::optional<qint64> total = metaValue(header, "total");
        result.partNumber = int(*part);
        // Without "total", a part that reaches the end of the file is the last one; any other
        // part is followed by at least one more.
        if (total) {
            result.partCount = int(*total);
        } else {
            result.partCount = *partEnd >= *size ? int(*part) : int(qMin<qint64>(*part + 1, valueLimit));
        }
        const qint64 partSize = *partEnd - *partBegin + 1;
        if (*size == partSize) {
            result.partCount = 1;
        }
        result.expectedSize = partSize;
    }
    dataStart = headerEnd;
    return result;
}

// Decodes the data lines from @p pos up to the trailer. On success @p pos is past the trailer
// line.
std::optional<QByteArray> decodeBlock(const QByteArray &src, int &pos, const BlockHeader &header)
{
    const char *const data = src.constData();
    const int size = src.size();
    // The data cannot decode to more bytes than it has, whatever the header claims. The bytes go
    // straight into a buffer of that size, which is cut to what was written.
    QByteArray decoded(int(qBound<qint64>(0, header.expectedSize, size - pos)), Qt::Uninitialized);
    char *const out = decoded.data();
    qint64 written = 0;
    bool lineStart = true;
    bool escapeEndsLine = false;
    qint64 lineLength = 0;
    int i = pos;

    while (i < size) {
        const char c = data[i];
        if (c == '\n') {
            lineStart = true;
            lineLength = 0;
            ++i;
            continue;
        }
        if (c == '=' && lineStart && i + 1 < size && data[i + 1] == 'y') {
            const int trailerEnd = src.indexOf('\n', i);
            if (written != header.expectedSize || trailerEnd < 0) {
                return std::nullopt;
            }
            const QByteArray trailer = QByteArray::fromRawData(data + i, trailerEnd - i);
            const std::optional<qint64> trailerSize = metaValue(trailer, "size");
            if (!trailerSize || *trailerSize != header.expectedSize) {
                return std::nullopt;
            }
            pos = trailerEnd + 1;
            decoded.truncate(int(written));
            return decoded;
        }
        if (c == '\r') {
            // yEnc allows a line one byte longer than "line" when an escape pair ends it.
            const bool lineComplete
                = lineLength == header.lineLength || (escapeEndsLine && lineLength == header.lineLength + 1);
            if (!lineComplete && written != header.expectedSize) {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        // Data beyond the size the header gives, or beyond the buffer, is not this block.
        const qint64 room = qMin<qint64>(header.expectedSize, decoded.size()) - written;
        if (c == '=') {
            if (i + 1 >= size || room < 1) {
                return std::nullopt;
            }
            out[written++] = char(quint8(data[i + 1]) - 106);
            i += 2;
            lineLength += 2;
            escapeEndsLine = true;
        } else {
            const int runEnd = plainRunEnd(data, i, size);
            const int run = runEnd - i;
            if (run > room) {
                return std::nullopt;
            }
            unshift(data + i, run, out + written);
            written += run;
            lineLength += run;
            escapeEndsLine = false;
            i = runEnd;
        }
        lineStart = false;
    }
    return std::nullopt;
}

} // namespace

YENCEncoded::YENCEncoded(const QByteArray &source)
    : NonMimeParser(source)
{ }

bool YENCEncoded::parse()
{
    const QByteArray &src = m_source;
    int position = 0;

    for (;;) {
        const int begin = findBytes(src, yBegin, position);
        if (begin < 0 || !beginsLine(src, begin)) {
            break;
        }
        int next = 0;
        const std::optional<BlockHeader> header = readBlockHeader(src, begin, next);
        if (!header) {
            break;
        }
        const std::optional<QByteArray> decoded = decodeBlock(src, next, *header);
        if (!decoded) {
            break;
        }
        if (header->partNumber >= 0) {
            m_partNumber = header->partNumber;
            m_partCount = header->partCount;
        }
        m_plainText += src.mid(position, begin - position);
        appendBlock(header->name, *decoded);
        position = next;
    }

    return finishScan(position);
}

} // namespace Parser
} // namespace Velmo
