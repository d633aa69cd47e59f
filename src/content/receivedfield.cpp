// SPDX-License-Identifier: LGPL-2.1-or-later
#include "content/receivedfield_p.h"

#include "content/headerblock_p.h"
#include "grammar/encoders.h"
#include "headers/headerfactory_p.h"
#include "util/sizelimits.h"

#include <velmo/headerparsing.h>

namespace Velmo {

namespace {

// The header classes of unstructured text (RFC 2047 5 (1)), whose objects decode and write their
// value as text, as a Generic does.
constexpr int textHeaderEntries[] = {Headers::headerNameIndex("Subject"), Headers::headerNameIndex("Organization"),
    Headers::headerNameIndex("User-Agent"), Headers::headerNameIndex("Content-Description"),
    Headers::headerNameIndex("Content-Location")};

bool isTextHeaderEntry(int entry)
{
    for (const int text : textHeaderEntries) {
        if (entry == text) {
            return true;
        }
    }
    return false;
}

// True when @p value is printable ASCII and blanks, holds no "=?" and no run without a blank
// longer than longestRawWord: text that decodes to itself and that encodeWordsInText() writes
// as it is.
bool isPlainText(const char *value, int size)
{
    int word = 0;
    char previous = 0;
    for (const char *p = value, *const end = value + size; p != end; ++p) {
        const char c = *p;
        if (c < 0x20 || c > 0x7E || (c == '?' && previous == '=')) {
            return false;
        }
        word = c == ' ' ? 0 : word + 1;
        if (word > longestRawWord) {
            return false;
        }
        previous = c;
    }
    return true;
}

// RFC 5322 2.1.1: what foldHeader() leaves as it is.
constexpr int maxUnfoldedLine = 78;

} // namespace

bool appendFieldAsReceived(const QByteArray &source, int pos, QByteArray &head)
{
    FieldBounds field;
    if (!readFieldBounds(source, pos, field)) {
        return false;
    }
    const char *name = source.constData() + pos;
    const int entry = Headers::headerNameEntry(name, size_t(field.nameLength));
    if (entry >= 0) {
        if (!isTextHeaderEntry(entry)) {
            return false;
        }
        name = Headers::headerNames[entry].text; // the same length, in the class's case
    }
    const char *value = source.constData() + field.valueStart;
    int valueLength = field.end - field.valueStart;
    // Values that reading leaves unread, and lines that might outgrow the head, are the
    // object's to report.
    if (valueLength > maxStringSize / 8
        || qint64(head.size()) + 2 * (field.nameLength + valueLength) + 4 > maxByteArraySize) {
        return false;
    }
    QByteArray unfolded;
    if (field.continued) {
        unfolded = unfoldHeader(value, size_t(valueLength));
        value = unfolded.constData();
        valueLength = unfolded.size();
    }
    if (!isPlainText(value, valueLength)) {
        return false;
    }
    if (valueLength == 0) {
        return true;
    }
    const int lineLength = field.nameLength + 2 + valueLength;
    if (lineLength <= maxUnfoldedLine) {
        head.append(name, field.nameLength).append(": ", 2).append(value, valueLength).append('\n');
        return true;
    }
    QByteArray line;
    line.reserve(lineLength);
    line.append(name, field.nameLength).append(": ", 2).append(value, valueLength);
    head += foldHeader(line);
    head += '\n';
    return true;
}

} // namespace Velmo
