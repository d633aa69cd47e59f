// SPDX-License-Identifier: LGPL-2.1-or-later

// Splitting raw content into head and body, cutting the head into fields, unfolding field values
// and folding assembled lines (RFC 5322 sections 2.1 and 2.2.3).

#include "content/headerblock_p.h"

#include "headers/asciicase_p.h"
#include "headers/headerfactory_p.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <QtGlobal>

#include <cstring>
#include <limits>

namespace Velmo {

namespace {

// The white space that unfolding removes around a line break: the Latin-1 white-space
// characters, so that a fold written with NEL or NBSP by a careless encoder still joins.
constexpr bool isFoldSpace(unsigned char c) { return (c >= 9 && c <= 13) || c == ' ' || c == 0x85 || c == 0xA0; }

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

int locateField(const QByteArray &src, const QByteArray &name, int &end, int &valueStart, bool &continued)
{
    continued = false;
    const QByteArray field = name + ':';
    const char *const data = src.constData();
    const size_t fieldLen = size_t(field.size());
    int pos = -1;
    if (Headers::asciiStartsWithIgnoreCase(data, size_t(src.size()), field.constData(), fieldLen)) {
        pos = 0;
    } else {
        // Later fields begin after an LF; the head is read as a C string, up to its first NUL.
        const char *const limit = data + qstrnlen(data, uint(src.size()));
        for (const char *lf = findLF(data, limit); lf; lf = findLF(lf + 1, limit)) {
            if (Headers::asciiStartsWithIgnoreCase(lf + 1, size_t(limit - lf - 1), field.constData(), fieldLen)) {
                pos = int(lf + 1 - data);
                break;
            }
        }
    }
    if (pos < 0) {
        end = valueStart = -1;
        return -1;
    }
    valueStart = pos + field.size();
    if (valueStart < src.size() && data[valueStart] == ' ') {
        ++valueStart;
    }
    end = fieldValueEnd(src, valueStart, continued);
    return pos;
}

// field = field-name ":" unstructured CRLF  (RFC 5322 2.2; the name is taken verbatim)
Headers::Base *readFieldAt(const QByteArray &head, int pos, int &end)
{
    const int colon = head.indexOf(':', pos);
    if (colon < 0) {
        return nullptr;
    }
    int valueStart = colon + 1;
    if (valueStart + 1 < head.size() && head.at(valueStart) == ' ') {
        ++valueStart;
    }
    bool continued = false;
    end = fieldValueEnd(head, valueStart, continued);

    const char *const name = head.constData() + pos;
    const int nameLen = colon - pos;
    Headers::Base *header = nameLen > 0 ? Headers::createHeader(name, size_t(nameLen)) : nullptr;
    if (!header) {
        header = new Headers::Generic(name, nameLen);
    }
    const char *const value = head.constData() + valueStart;
    const size_t valueLen = size_t(end - valueStart);
    if (continued) {
        header->from7BitString(unfoldHeader(value, valueLen));
    } else {
        header->from7BitString(value, valueLen);
    }
    return header;
}

QVector<Headers::Base *> readHeaderList(const QByteArray &head)
{
    // A line without a colon is not skipped: it becomes the front of the next field's name. Each
    // field is read from where the previous one ended, so the head is scanned once.
    QVector<Headers::Base *> headers;
    int pos = 0;
    while (pos < head.size()) {
        int end = 0;
        Headers::Base *header = readFieldAt(head, pos, end);
        if (!header) {
            break;
        }
        headers.append(header);
        pos = end + 1;
    }
    return headers;
}

QByteArray unfoldHeader(const char *header, size_t headerSize)
{
    QByteArray result;
    if (headerSize == 0) {
        return result;
    }
    headerSize = qMin(headerSize, size_t(std::numeric_limits<int>::max()));
    result.reserve(int(headerSize));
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
        result.append(pos, int(gapStart - pos));
        // RFC 5322 2.2.3: unfolding keeps the white space of the fold, here as one blank.
        if (gapStart != pos && gapEnd < end) {
            result.append(' ');
        }
        pos = gapEnd;
    }
    result.append(pos, int(end - pos));
    return result;
}

QByteArray unfoldHeader(const QByteArray &header) { return unfoldHeader(header.constData(), size_t(header.size())); }

QByteArray foldHeader(const QByteArray &header)
{
    // RFC 5322 2.1.1: lines SHOULD be no longer than 78 characters.
    constexpr int maxLineLength = 78;
    const int colon = header.indexOf(':');
    if (header.size() <= maxLineLength || colon < 0 || colon == header.size() - 1) {
        return header;
    }

    // The output is built in one pass. A break is inserted in front of a blank that was already
    // copied, but always one on the current line, so each insertion moves less than a line.
    QByteArray out;
    out.reserve(header.size() + header.size() / 32 + 2);
    out.append(header.constData(), colon + 1);
    // Offsets into out; 0 means "none" (offset 0 is never a break).
    int lineBegin = 0;
    // The position right after the colon is a break only when a blank that may carry one stands
    // there: a continuation line must begin with white space (RFC 5322 2.2.3).
    const char *const begin = header.constData();
    const char *const end = begin + header.size();
    int breakAt = canBreakBefore(begin + colon + 1, end) ? colon + 1 : 0;
    // The blank after a comma or semicolon between list items is the nicer break; the position
    // after the colon counts as one, so a value without such a blank moves to the next line.
    int preferredAt = breakAt;
    bool afterBackslash = false;
    bool quoted = false;

    const char *src = begin + colon + 1;
    for (;;) {
        while (breakAt != 0 && out.size() - lineBegin > maxLineLength) {
            const int at = preferredAt != 0 ? preferredAt : breakAt;
            out.insert(at, '\n');
            lineBegin = at + 1;
            preferredAt = 0;
            breakAt = breakAt > at ? breakAt + 1 : 0;
        }
        if (src == end) {
            break;
        }
        const char c = *src++;
        const int i = out.size();
        const char before = out.at(i - 1);
        if (c == '\n') {
            breakAt = preferredAt = 0;
            lineBegin = i + 1;
        } else if (!afterBackslash && !isFoldSpace(uchar(before)) && canBreakBefore(src - 1, end)) {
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
        out.append(c);
    }
    return out;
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

void splitHeadAndBody(const char *data, int size, int &headLength, int &bodyStart)
{
    // An empty line with nothing behind it stays in the head, so that a frozen entity can tell
    // it from a head that no empty line follows and write back exactly what it received.
    if (size > 0 && data[0] == '\n') {
        headLength = size == 1 ? 1 : 0;
        bodyStart = size == 1 ? size : 1;
        return;
    }
    const void *emptyLine = nullptr;
    for (const char *lf = findLF(data, data + size); lf && !emptyLine; lf = findLF(lf + 1, data + size)) {
        if (lf + 1 < data + size && lf[1] == '\n') {
            emptyLine = lf;
        }
    }
    const int pos = emptyLine ? int(static_cast<const char *>(emptyLine) - data) : -1;
    if (pos < 0 || pos + 2 == size) {
        headLength = bodyStart = size;
        return;
    }
    headLength = pos + 1;
    // More empty lines follow: the body keeps one extra LF in front, so that assembly, which
    // writes no separator before a body that begins with two LFs, restores them all.
    const bool moreEmptyLines = data[pos + 2] == '\n';
    bodyStart = moreEmptyLines ? pos + 1 : pos + 2;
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
    int headLength = 0;
    int bodyStart = 0;
    splitHeadAndBody(src.constData(), src.size(), headLength, bodyStart);
    header = headLength == src.size() ? src : headLength > 0 ? src.left(headLength) : QByteArray();
    body = bodyStart < src.size() ? src.mid(bodyStart) : QByteArray();
}

} // namespace HeaderParsing
} // namespace Velmo
