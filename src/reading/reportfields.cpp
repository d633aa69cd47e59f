// SPDX-License-Identifier: LGPL-2.1-or-later

// The field groups that the machine-readable parts of reports are made of: header-like fields
// (RFC 5322 2.2), with an empty line between groups.

#include "reading/reportfields_p.h"

#include <velmo/content.h>
#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <QTextCodec>

#include <cstring>

namespace Velmo {
namespace Reports {

namespace {

bool isBlankLine(const char *begin, const char *end)
{
    // '\r' counts as blank so that the empty line of CRLF input still separates groups.
    for (const char *p = begin; p < end; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r') {
            return false;
        }
    }
    return true;
}

// Report fields are US-ASCII, or UTF-8 in the "global" forms (RFC 6533); other bytes are taken
// as ISO-8859-1.
QString fieldText(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    // One invalid sequence switches the whole value to ISO-8859-1, so a value is never a mix of
    // both decodings.
    return state.invalidChars == 0 ? text : QString::fromLatin1(bytes);
}

// The lines of one group, up to an empty line.
struct Block
{
    // Both pointers point into the body given to blocksOf(), which has to outlive the block
    // unchanged.
    const char *begin;
    const char *end;
};

QVector<Block> blocksOf(const QByteArray &body)
{
    QVector<Block> blocks;
    const char *p = body.constData();
    const char *const end = p + body.size();
    const char *blockBegin = nullptr;
    while (p < end) {
        const char *lineEnd = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        const char *next = lineEnd ? lineEnd + 1 : end;
        if (isBlankLine(p, lineEnd ? lineEnd : end)) {
            // Further blank lines find no open block, so a run of them yields no empty one.
            if (blockBegin) {
                blocks.append(Block {blockBegin, p});
                blockBegin = nullptr;
            }
        } else if (!blockBegin) {
            blockBegin = p;
        }
        p = next;
    }
    // The last group needs no blank line after it.
    if (blockBegin) {
        blocks.append(Block {blockBegin, end});
    }
    return blocks;
}

// The fields of a block; MIME fields (left over where a producer nested a part) are left out,
// but tell whether the next block is base64.
FieldGroup fieldsOf(const Block &block, bool *nextIsBase64)
{
    // Values are collected as bytes and decoded only once all continuation lines are joined, so
    // the choice of encoding covers the whole unfolded value.
    QVector<QByteArray> names;
    QVector<QByteArray> values;
    for (const char *p = block.begin; p < block.end;) {
        const char *lineEnd = static_cast<const char *>(memchr(p, '\n', size_t(block.end - p)));
        lineEnd = lineEnd ? lineEnd : block.end;
        const QByteArray line(p, int(lineEnd - p));
        // Without a final line end this steps one beyond the block's end, which is why the loop
        // tests with '<' and not for equality.
        p = lineEnd + 1;
        if (line.startsWith(' ') || line.startsWith('\t')) {
            if (!values.isEmpty()) {
                values.last().append(' ').append(line.trimmed());
            }
            continue;
        }
        const int colon = line.indexOf(':');
        // A colon in first place would give an empty name, so such a line is skipped like one
        // without a colon.
        if (colon > 0) {
            names.append(line.left(colon).trimmed());
            values.append(line.mid(colon + 1));
        }
    }
    FieldGroup group;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray value = values.at(i).trimmed();
        if (names.at(i).toLower().startsWith("content-")) {
            // The flag is only ever set here; clearing it is up to readGroups().
            if (qstricmp(names.at(i).constData(), "Content-Transfer-Encoding") == 0 && value.toLower() == "base64") {
                *nextIsBase64 = true;
            }
            continue;
        }
        group.append(Field {names.at(i), fieldText(value)});
    }
    return group;
}

// The value of an upper-case hexadecimal digit, the only kind xtext has (RFC 3461 4), or -1.
int upperHexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        return c.unicode() - '0';
    }
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) {
        return c.unicode() - 'A' + 10;
    }
    return -1;
}

// The printable ASCII octet that the escape at @p plus stands for, or -1.
int xtextEscape(const QString &text, int plus)
{
    if (text.size() - plus < 3) {
        return -1;
    }
    const int high = upperHexDigit(text.at(plus + 1));
    const int low = upperHexDigit(text.at(plus + 2));
    const int octet = high * 16 + low;
    // Both digits need their own check, since a bad one can still give an octet in range: "+4g"
    // yields 4 * 16 - 1 = 63. "+2B" gives 43, a '+', while "+0A" gives 10 and is refused.
    return high >= 0 && low >= 0 && octet >= 0x20 && octet < 0x7F ? octet : -1;
}

QVector<FieldGroup> readGroups(const QByteArray &body, bool decodeNested)
{
    QVector<FieldGroup> groups;
    bool base64 = false;
    for (const Block &block : blocksOf(body)) {
        // The flag comes from the group just before. The nested call passes false, which limits
        // the recursion to one level whatever the decoded data announces.
        if (base64 && decodeNested) {
            groups += readGroups(QByteArray::fromBase64(QByteArray(block.begin, int(block.end - block.begin))), false);
            base64 = false;
            continue;
        }
        // Cleared before each group is read, so an announcement reaches no further than the next
        // block.
        base64 = false;
        const FieldGroup group = fieldsOf(block, &base64);
        // A group of nothing but MIME fields ends up empty and is not reported, though its flag
        // still counts.
        if (!group.isEmpty()) {
            groups.append(group);
        }
    }
    return groups;
}

} // namespace

QVector<FieldGroup> readFieldGroups(const QByteArray &body) { return readGroups(body, true); }

bool isNamed(const Field &field, const char *name) { return qstricmp(field.name.constData(), name) == 0; }

TypedValue typedValue(const QString &value)
{
    TypedValue typed;
    const int semicolon = value.indexOf(QLatin1Char(';'));
    // Without a semicolon the type stays empty and the whole value is the text. Otherwise only the
    // first one splits: "smtp; 550 a; b" gives "smtp" and "550 a; b".
    if (semicolon < 0) {
        typed.text = value.trimmed();
        return typed;
    }
    typed.type = value.left(semicolon).trimmed().toLower().toLatin1();
    typed.text = value.mid(semicolon + 1).trimmed();
    return typed;
}

QString xtextDecoded(const QString &text)
{
    QString decoded;
    decoded.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const int octet = text.at(i) == QLatin1Char('+') ? xtextEscape(text, i) : -1;
        // For a refused escape only the '+' is copied here, and the characters after it are
        // examined in turn: "++2B" becomes "++".
        if (octet < 0) {
            decoded.append(text.at(i));
        } else {
            decoded.append(QLatin1Char(char(octet)));
            // With the loop's own step this passes all three characters of the escape. Decoded
            // output is not scanned again, so "+2B41" becomes "+41".
            i += 2;
        }
    }
    return decoded;
}

TypedValue originalRecipient(const QString &value)
{
    TypedValue typed = typedValue(value);
    // typedValue() has lower-cased the type, so an exact comparison also matches "RFC822". Text of
    // other types keeps its '+' sequences.
    if (typed.type == "rfc822") {
        typed.text = xtextDecoded(typed.text);
    }
    return typed;
}

QDateTime reportDate(const QString &value)
{
    const QByteArray bytes = value.toLatin1();
    const char *cursor = bytes.constData();
    QDateTime date;
    if (!HeaderParsing::parseDateTime(cursor, cursor + bytes.size(), date)) {
        return QDateTime();
    }
    return date;
}

// Walks the tree depth first with an explicit stack. Position decides, not the order of the types:
// the earliest part matching any of them is returned, and null when none does or the content is
// null.
Content *findPart(Content *content, std::initializer_list<const char *> types)
{
    QVector<Content *> pending;
    if (content) {
        pending.append(content);
    }
    while (!pending.isEmpty()) {
        Content *c = pending.takeLast();
        const Headers::ContentType *ct = c->contentType(false);
        for (const char *type : types) {
            if (ct && ct->isMimeType(type)) {
                return c;
            }
        }
        // Tested after the type, so an encapsulated message can itself be the result although its
        // contents are not searched.
        if (c->bodyIsMessage()) {
            continue;
        }
        const QVector<Content *> children = c->contents();
        // Pushed in reverse because the stack is taken from its end: the first child, with
        // everything below it, comes before the second.
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            pending.append(*it);
        }
    }
    return nullptr;
}

} // namespace Reports
} // namespace Velmo
