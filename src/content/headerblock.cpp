// SPDX-License-Identifier: LGPL-2.1-or-later

// Splitting raw content into head and body, cutting the head into fields, unfolding field values
// and folding assembled lines (RFC 5322 sections 2.1 and 2.2.3).

#include "content/headerblock_p.h"

#include "headers/asciicase_p.h"
#include "headers/headerfactory_p.h"
#include "util/sizelimits.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <QVarLengthArray>
#include <QtGlobal>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Velmo {

namespace {

// The white space that unfolding removes around a line break: the Latin-1 white-space
// characters, so that a fold written with NEL or NBSP by a careless encoder still joins.
constexpr bool isFoldSpace(unsigned char c) { return (c >= 9 && c <= 13) || c == ' ' || c == 0x85 || c == 0xA0; }

// The controls of US-ASCII, which no field name holds.
constexpr bool isControl(unsigned char c) { return c < 32 || c == 127; }

// WSP of RFC 5322: what begins a continuation line.
constexpr bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Some encoders write the leading blank of a continuation line in quoted-printable, as "=20" or
// "=09"; such a line is taken as a fold too. @p p must have three bytes behind it.
bool isEncodedBlank(const char *p)
{
    return p[0] == '=' && ((p[1] == '2' && p[2] == '0') || (p[1] == '0' && p[2] == '9'));
}

// Folding puts a line break in front of a blank. Unfolding turns the break and all white space
// around it into one blank, so only a single blank followed by other text comes back exactly;
// the caller checks the byte in front.
bool canBreakBefore(const char *blank, const char *end)
{
    return *blank == ' ' && blank + 1 < end && !isFoldSpace(uchar(blank[1]));
}

const char *findLF(const char *from, const char *end)
{
    return static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
}

// A byte of a field name: anything but a control, the blank and the colon.
constexpr bool isNameByte(unsigned char c) { return !isControl(c) && c != ' ' && c != ':'; }

// The first byte at or behind @p p that is no byte of a field name, or @p end.
const char *fieldNameEnd(const char *p, const char *end)
{
#ifdef __SSE2__
    // 16 bytes a step: a name byte is one of 33 or more (no control below, not the blank) that
    // is neither DEL nor the colon.
    const __m128i lowest = _mm_set1_epi8(33);
    const __m128i del = _mm_set1_epi8(127);
    const __m128i colon = _mm_set1_epi8(':');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i inRange = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lowest), bytes);
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(bytes, del), _mm_cmpeq_epi8(bytes, colon));
        const unsigned ends = (~unsigned(_mm_movemask_epi8(inRange)) & 0xFFFFu) | unsigned(_mm_movemask_epi8(stops));
        if (ends != 0) {
            return p + __builtin_ctz(ends);
        }
    }
#endif
    while (p != end && isNameByte(uchar(*p))) {
        ++p;
    }
    return p;
}

} // namespace

int fieldValueEnd(const QByteArray &head, int &valueStart, bool &continued)
{
    continued = false;
    const int len = head.size();
    if (valueStart < 0) {
        return -1;
    }
    if (valueStart >= len) {
        return len;
    }
    const char *const data = head.constData();
    if (data[valueStart] == '\n') {
        // The value starts on the next line: it is empty unless that line is a continuation.
        if (valueStart + 1 >= len - 1 || !isBlankOrTab(data[valueStart + 1])) {
            return valueStart;
        }
        valueStart += 2;
        if (data[valueStart] == '\n') {
            return valueStart;
        }
    }
    const char *const end = data + len;
    const char *from = data + valueStart + 1;
    while (const char *lf = findLF(from, end)) {
        const char *next = lf + 1;
        if (next == end) {
            return int(lf - data);
        }
        if (!isBlankOrTab(*next) && !(end - next >= 3 && isEncodedBlank(next))) {
            return int(lf - data);
        }
        continued = true;
        from = next;
    }
    return len;
}

// The offset of the colon behind @p name at @p line (blanks may stand between, RFC 5322 4.5.3),
// or null when the line does not begin with that field name.
const char *colonAfterName(const char *line, const char *end, const QByteArray &name)
{
    if (!Headers::asciiStartsWithIgnoreCase(line, size_t(end - line), name.constData(), size_t(name.size()))) {
        return nullptr;
    }
    const char *p = line + name.size();
    while (p != end && isBlankOrTab(*p)) {
        ++p;
    }
    return p != end && *p == ':' ? p : nullptr;
}

int locateField(const QByteArray &src, const QByteArray &name, int &end, int &valueStart, bool &continued)
{
    continued = false;
    const char *const data = src.constData();
    // Fields begin a line; the head is read as a C string, up to its first NUL.
    const char *const limit = data + qstrnlen(data, uint(src.size()));
    const char *colon = colonAfterName(data, limit, name);
    int pos = colon ? 0 : -1;
    for (const char *lf = findLF(data, limit); pos < 0 && lf; lf = findLF(lf + 1, limit)) {
        if ((colon = colonAfterName(lf + 1, limit, name))) {
            pos = int(lf + 1 - data);
        }
    }
    if (pos < 0) {
        end = valueStart = -1;
        return -1;
    }
    valueStart = int(colon + 1 - data);
    if (valueStart < src.size() && data[valueStart] == ' ') {
        ++valueStart;
    }
    end = fieldValueEnd(src, valueStart, continued);
    return pos;
}

// field-name = 1*ftext                                            (RFC 5322 3.6.8)
// obs-optional = field-name *WSP ":" unstructured CRLF            (RFC 5322 4.5.3)
// The name is read leniently: any byte but a control, a blank or the colon, so that 8-bit names
// written by careless software still count as fields.
int fieldNameLength(const char *line, const char *end, const char *&colon)
{
    const char *p = fieldNameEnd(line, end);
    const int nameLength = int(p - line);
    while (p != end && isBlankOrTab(*p)) {
        ++p;
    }
    if (nameLength == 0 || p == end || *p != ':') {
        return 0;
    }
    colon = p;
    return nameLength;
}

bool readFieldBounds(const QByteArray &head, int pos, FieldBounds &field)
{
    const char *const data = head.constData();
    const char *colonAt = nullptr;
    field.nameLength = pos < head.size() ? fieldNameLength(data + pos, data + head.size(), colonAt) : 0;
    if (field.nameLength == 0) {
        return false;
    }
    field.valueStart = int(colonAt - data) + 1;
    if (field.valueStart + 1 < head.size() && data[field.valueStart] == ' ') {
        ++field.valueStart;
    }
    field.end = fieldValueEnd(head, field.valueStart, field.continued);
    return true;
}

// field = field-name ":" unstructured CRLF  (RFC 5322 2.2; the name is taken verbatim)
Headers::Base *readFieldAt(const QByteArray &head, int pos, int &end)
{
    FieldBounds field;
    if (!readFieldBounds(head, pos, field)) {
        return nullptr;
    }
    end = field.end;
    const char *const name = head.constData() + pos;
    Headers::Base *header = Headers::createHeader(name, size_t(field.nameLength));
    if (!header) {
        header = new Headers::Generic(name, field.nameLength);
    }
    const char *const value = head.constData() + field.valueStart;
    const size_t valueLen = size_t(field.end - field.valueStart);
    // A header value becomes text, and a few charsets give several characters per byte: a value
    // that might not fit in a QString is not read, and the header stays empty.
    if (!fitsWithin(qint64(valueLen), maxStringSize / 8, "reading a header field")) {
        return header;
    }
    if (field.continued) {
        header->from7BitString(unfoldHeader(value, valueLen));
    } else {
        header->from7BitString(value, valueLen);
    }
    return header;
}

bool appendUnfolded(QByteArray &out, const char *header, size_t headerSize)
{
    if (headerSize == 0) {
        return true;
    }
    if (qint64(out.size()) + qint64(headerSize) > maxByteArraySize) {
        warnTooLarge("unfoldHeader", maxByteArraySize);
        return false;
    }
    // Unfolding never lengthens the text: the room for all of it is made at once, and what the
    // folds leave over is cut off at the end.
    const int start = out.size();
    out.resize(start + int(headerSize));
    char *to = out.data() + start;
    const char *const end = header + headerSize;
    const char *pos = header;
    // Every line break with the white space on both sides becomes one blank. pos always stands
    // on a byte that is not white space (or at the start), so the walk back never passes it.
    while (const char *lf = findLF(pos, end)) {
        const char *gapStart = lf;
        while (gapStart > pos && isFoldSpace(uchar(gapStart[-1]))) {
            --gapStart;
        }
        const char *gapEnd = lf + 1;
        for (;;) {
            if (gapEnd < end && isFoldSpace(uchar(*gapEnd))) {
                ++gapEnd;
            } else if (gapEnd[-1] == '\n' && end - gapEnd > 3 && isEncodedBlank(gapEnd)) {
                gapEnd += 3;
            } else {
                break;
            }
        }
        std::memcpy(to, pos, size_t(gapStart - pos));
        to += gapStart - pos;
        // RFC 5322 2.2.3: unfolding keeps the white space of the fold, here as one blank.
        if (gapStart != pos && gapEnd < end) {
            *to++ = ' ';
        }
        pos = gapEnd;
    }
    std::memcpy(to, pos, size_t(end - pos));
    to += end - pos;
    out.resize(int(to - out.constData()));
    return true;
}

QByteArray unfoldHeader(const char *header, size_t headerSize)
{
    QByteArray result;
    if (!appendUnfolded(result, header, headerSize)) {
        return QByteArray();
    }
    return result;
}

QByteArray unfoldHeader(const QByteArray &header) { return unfoldHeader(header.constData(), size_t(header.size())); }

namespace {

// RFC 5322 2.1.1: lines SHOULD be no longer than 78 characters.
constexpr int maxFoldedLineLength = 78;

// The bytes that the search for fold points looks at: a blank may be one, a line break ends the
// line, and backslashes and quotes tell where a quoted string is.
constexpr bool isFoldSignificant(char c) { return c == ' ' || c == '\n' || c == '\\' || c == '"'; }

// The offset of the first significant byte at or behind @p from in @p data, or @p size.
int nextFoldSignificant(const char *data, int from, int size)
{
    int i = from;
#ifdef __SSE2__
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i quote = _mm_set1_epi8('"');
    for (; size - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, lf)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, quote)));
        if (const int mask = _mm_movemask_epi8(found)) {
            return i + __builtin_ctz(unsigned(mask));
        }
    }
#endif
    while (i < size && !isFoldSignificant(data[i])) {
        ++i;
    }
    return i;
}

#ifdef __SSE2__
// Which of 16 bytes are fold spaces, a bit each.
unsigned foldSpacesIn(__m128i bytes)
{
    // 9 to 13 are those bytes that lie at most 4 above the tab.
    const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8(9));
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8(4)), fromTab);
    const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
        _mm_or_si128(
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0x85))), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xA0)))));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(controls, blanks)));
}

// The blanks of 16 bytes of a header line, each bit one byte.
struct BlankStep
{
    unsigned blanks; // every blank
    unsigned breaks; // the blanks a break may go in front of: no fold space on either side
    unsigned listBreaks; // those of them behind a comma or a semicolon
    bool blanksOnly; // no other significant byte among the 16
};

// The step of the 16 bytes at @p at, which have a byte in front and behind.
BlankStep blankStepAt(const char *at)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at - 1));
    const __m128i behind = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
    const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    const unsigned others = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))))));
    const unsigned separators = unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8(',')), _mm_cmpeq_epi8(before, _mm_set1_epi8(';')))));
    const unsigned breaks = blanks & ~foldSpacesIn(before) & ~foldSpacesIn(behind);
    return {blanks, breaks, breaks & separators, others == 0};
}
#endif

// Where foldHeader() breaks the @p size bytes of the header line at @p data, whose first colon is
// at @p colon: the offsets of the blanks that a line break goes in front of, in order. False,
// with a warning, when the folded line behind @p sizeBefore other bytes would not fit in an
// array.
//
// Only the significant bytes change what the search knows, so the runs between them are
// skipped. A line is due for a break as soon as it is longer than allowed, and the break taken
// depends only on the breaks known by then, so the breaks that a run makes due are taken at the
// byte behind it.
template<typename Offsets>
bool foldPoints(const char *data, int size, int colon, qint64 sizeBefore, Offsets &breaks)
{
    const char *const end = data + size;
    // Offsets into header; 0 means "none" (offset 0 is never a break). The first line keeps the
    // start of the value: some readers (Python's email package) keep the blank in front of a
    // value that begins on a continuation line.
    int lineBegin = 0;
    int breakAt = 0;
    // The blank after a comma or semicolon between list items is the nicer break.
    int preferredAt = 0;
    bool afterBackslash = false;
    bool quoted = false;
    for (int i = colon + 1;; ++i) {
#ifdef __SSE2__
        // A step of 16 bytes whose significant bytes are blanks, none of them beyond the end of
        // the line, takes no break and leaves the last break points behind: its blanks are
        // looked at together.
        while (!afterBackslash && i > colon + 1 && size - i > 16) {
            const BlankStep step = blankStepAt(data + i);
            if (!step.blanksOnly
                || (step.blanks != 0 && i + (31 - __builtin_clz(step.blanks)) - lineBegin > maxFoldedLineLength)) {
                break;
            }
            if (step.breaks != 0) {
                breakAt = i + (31 - __builtin_clz(step.breaks));
            }
            if (step.listBreaks != 0 && !quoted) {
                preferredAt = i + (31 - __builtin_clz(step.listBreaks));
            }
            i += 16;
        }
#endif
        const int runStart = i;
        i = nextFoldSignificant(data, i, size);
        if (i != runStart) {
            afterBackslash = false;
        }
        while (breakAt != 0 && i - lineBegin > maxFoldedLineLength) {
            // Each break makes the result a byte longer than the input.
            if (!fitsInByteArray(sizeBefore + size + breaks.size() + 1, "foldHeader")) {
                return false;
            }
            const int at = preferredAt != 0 ? preferredAt : breakAt;
            breaks.append(at);
            lineBegin = at;
            preferredAt = 0;
            breakAt = breakAt > at ? breakAt : 0;
        }
        if (i == size) {
            return true;
        }
        const char c = data[i];
        const char before = data[i - 1];
        if (c == '\n') {
            breakAt = preferredAt = 0;
            lineBegin = i + 1;
        } else if (!afterBackslash && !isFoldSpace(uchar(before)) && canBreakBefore(data + i, end) && i > colon + 1) {
            breakAt = i;
            if ((before == ',' || before == ';') && !quoted) {
                preferredAt = i;
            }
        }
        if (c == '\\') {
            afterBackslash = !afterBackslash;
        } else if (c == '"') {
            if (afterBackslash) {
                afterBackslash = false;
            } else {
                quoted = !quoted;
            }
        } else {
            afterBackslash = false;
        }
    }
}

} // namespace

namespace {

// The colon of a header line that folding may break: one longer than a line, whose colon has a
// value behind it; -1 for a line that stays as it is.
int foldableColon(const char *data, int size)
{
    if (size <= maxFoldedLineLength) {
        return -1;
    }
    const char *const colon = static_cast<const char *>(std::memchr(data, ':', size_t(size)));
    return colon && colon != data + size - 1 ? int(colon - data) : -1;
}

} // namespace

QByteArray foldHeader(const QByteArray &header)
{
    // The writers encode text whose words are too long to fold within the 998 bytes that are a
    // must; a run without blanks that no writer can encode (an identifier, a boundary) is never
    // cut, as that would change it.
    const int colon = foldableColon(header.constData(), header.size());
    if (colon < 0) {
        return header;
    }
    // The breaks are found first, then the runs between them copied once into an array of the
    // folded size.
    QVarLengthArray<int, 64> breaks;
    if (!foldPoints(header.constData(), header.size(), colon, 0, breaks)) {
        return QByteArray();
    }
    if (breaks.isEmpty()) {
        return header;
    }
    QByteArray out(header.size() + breaks.size(), Qt::Uninitialized);
    char *to = out.data();
    int from = 0;
    for (const int at : qAsConst(breaks)) {
        std::memcpy(to, header.constData() + from, size_t(at - from));
        to += at - from;
        *to++ = '\n';
        from = at;
    }
    std::memcpy(to, header.constData() + from, size_t(header.size() - from));
    return out;
}

bool foldLastLine(QByteArray &head, int lineStart)
{
    const int size = head.size() - lineStart;
    const int colon = foldableColon(head.constData() + lineStart, size);
    if (colon < 0) {
        return true;
    }
    QVarLengthArray<int, 64> breaks;
    if (!foldPoints(head.constData() + lineStart, size, colon, lineStart, breaks)) {
        return false;
    }
    if (breaks.isEmpty()) {
        return true;
    }
    // Each run moves behind the breaks in front of it, the last run first, so that none is
    // overwritten before it moved.
    head.resize(head.size() + breaks.size());
    char *const line = head.data() + lineStart;
    int runEnd = size;
    for (int k = breaks.size(); k-- > 0;) {
        const int at = breaks[k];
        std::memmove(line + at + k + 1, line + at, size_t(runEnd - at));
        line[at + k] = '\n';
        runEnd = at;
    }
    return true;
}

QByteArray extractHeader(const QByteArray &src, const QByteArray &name)
{
    if (src.isEmpty()) {
        return QByteArray();
    }
    int end = -1;
    int valueStart = -1;
    bool folded = false;
    if (locateField(src, name, end, valueStart, folded) < 0 || valueStart >= end) {
        return QByteArray();
    }
    if (folded) {
        return unfoldHeader(src.constData() + valueStart, size_t(end - valueStart));
    }
    return src.mid(valueStart, end - valueStart);
}

int firstFieldOffset(const char *data, int size, bool envelopeLine)
{
    static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    constexpr int markLength = int(sizeof(byteOrderMark)) - 1;
    const int start = size >= markLength && std::memcmp(data, byteOrderMark, markLength) == 0 ? markLength : 0;
    static constexpr char from[] = "From ";
    constexpr int fromLength = int(sizeof(from)) - 1;
    const char *const line = data + start;
    const char *const end = data + size;
    const char *colon = nullptr;
    if (!envelopeLine || end - line < fromLength || std::memcmp(line, from, fromLength) != 0
        || fieldNameLength(line, end, colon) > 0) {
        return start;
    }
    const char *const lf = findLF(line, end);
    return lf ? int(lf + 1 - data) : size;
}

HeadSplit splitHeadAndBody(const char *data, int size, bool envelopeLine)
{
    const char *const end = data + size;
    const char *line = data + firstFieldOffset(data, size, envelopeLine);
    for (bool first = true; line != end; first = false) {
        const int offset = int(line - data);
        if (*line == '\n') {
            // RFC 5322 2.1: the first empty line ends the head. One with nothing behind it stays
            // in the head, so that a frozen entity can tell it from a head that no empty line
            // follows and write back exactly what it received.
            if (line + 1 == end) {
                return {size, size, false};
            }
            return {offset, offset + 1, true};
        }
        // A continuation begins with a blank, or with one that fieldValueEnd() takes for an
        // encoded one.
        const bool continuation = !first && (isBlankOrTab(*line) || (end - line >= 3 && isEncodedBlank(line)));
        const char *colon = nullptr;
        if (!continuation && fieldNameLength(line, end, colon) == 0) {
            // Neither a field nor a continuation: the body begins here, without an empty line.
            return {offset, offset, false};
        }
        const char *const lf = findLF(colon ? colon : line, end);
        if (!lf) {
            break;
        }
        line = lf + 1;
    }
    return {size, size, false};
}

namespace HeaderParsing {

Headers::Base *extractFirstHeader(QByteArray &head)
{
    int end = -1;
    Headers::Base *header = head.isEmpty() ? nullptr : readFieldAt(head, 0, end);
    if (!header) {
        head.clear();
        return nullptr;
    }
    head.remove(0, end + 1);
    return header;
}

void extractHeaderAndBody(const QByteArray &content, QByteArray &header, QByteArray &body)
{
    // content may be one of the outputs.
    const QByteArray src = content;
    const HeadSplit split = splitHeadAndBody(src.constData(), src.size(), true);
    header = split.headLength == src.size() ? src : split.headLength > 0 ? src.left(split.headLength) : QByteArray();
    body = split.bodyStart < src.size() ? src.mid(split.bodyStart) : QByteArray();
}

} // namespace HeaderParsing
} // namespace Velmo
