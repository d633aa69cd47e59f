// SPDX-License-Identifier: LGPL-2.1-or-later

// format=flowed (RFC 3676): a line that ends in a space is soft broken and continues in the next
// line; quote marks at the start give the depth; a space right after them is stuffing.

#include <velmo/content.h>
#include <velmo/flowedtext.h>
#include <velmo/headers.h>

namespace Velmo {
namespace Flowed {

namespace {

const QLatin1String signatureSeparator("-- ");

// One physical line, split into its quote depth and its text without the stuffing space.
struct Line
{
    int quoteDepth = 0;
    QStringRef text;
};

Line readLine(const QString &text, int begin, int end)
{
    if (end > begin && text.at(end - 1) == QLatin1Char('\r')) {
        --end;
    }
    int p = begin;
    while (p < end && text.at(p) == QLatin1Char('>')) {
        ++p;
    }
    Line line;
    line.quoteDepth = p - begin;
    if (p < end && text.at(p) == QLatin1Char(' ')) {
        ++p; // space-stuffing (RFC 3676 4.4), also after quote marks (4.5)
    }
    line.text = text.midRef(p, end - p);
    return line;
}

bool needsStuffing(const QStringRef &line)
{
    return line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('>'))
        || line.startsWith(QLatin1String("From "));
}

} // namespace

QVector<Paragraph> decode(const QString &text, bool delSp)
{
    QVector<Paragraph> paragraphs;
    Paragraph current;
    bool continued = false; // the previous line was soft broken
    const int size = text.size();
    int begin = 0;
    while (begin < size) {
        int end = text.indexOf(QLatin1Char('\n'), begin);
        if (end < 0) {
            end = size;
        }
        const Line line = readLine(text, begin, end);
        begin = end + 1;

        const bool isSeparator = line.text == signatureSeparator;
        // A soft break before a change of depth or before the separator counts as a hard one
        // (RFC 3676 4.3, 4.5).
        if (continued && (line.quoteDepth != current.quoteDepth || isSeparator)) {
            paragraphs.append(current);
            continued = false;
        }
        if (!continued) {
            current.quoteDepth = line.quoteDepth;
            current.text.clear();
        }
        const bool soft = !isSeparator && line.text.endsWith(QLatin1Char(' '));
        current.text.append(soft && delSp ? line.text.chopped(1) : line.text);
        continued = soft;
        if (!soft) {
            paragraphs.append(current);
        }
    }
    if (continued) {
        paragraphs.append(current);
    }
    return paragraphs;
}

QString unflow(const QString &text, bool delSp)
{
    QString plain;
    plain.reserve(text.size());
    for (const Paragraph &p : decode(text, delSp)) {
        if (p.quoteDepth > 0) {
            plain.append(QString(p.quoteDepth, QLatin1Char('>')));
            if (!p.text.isEmpty()) {
                plain.append(QLatin1Char(' '));
            }
        }
        plain.append(p.text);
        plain.append(QLatin1Char('\n'));
    }
    return plain;
}

QString unflowedText(Content *content)
{
    if (!content) {
        return QString();
    }
    const Headers::ContentType *ct = content->contentType(false);
    const bool flowed
        = ct && ct->parameter(QStringLiteral("format")).compare(QLatin1String("flowed"), Qt::CaseInsensitive) == 0;
    if (!flowed) {
        return content->decodedText();
    }
    const bool delSp = ct->parameter(QStringLiteral("delsp")).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    return unflow(content->decodedText(), delSp);
}

namespace {

// Where the soft broken line that starts at @p begin ends (the index of its last character, a
// space), or -1 when the rest of the text is the last line. @p room is what the line may hold.
int softBreak(const QString &text, int begin, int room)
{
    if (text.size() - begin <= room) {
        return -1;
    }
    int space = text.lastIndexOf(QLatin1Char(' '), begin + room - 1);
    // A line "-- " would read as the signature separator.
    if (space == begin + 2 && text.midRef(begin, 3) == signatureSeparator) {
        space = -1;
    }
    if (space >= begin) {
        return space;
    }
    // A word longer than the room stands on a line of its own.
    space = text.indexOf(QLatin1Char(' '), begin + room);
    return space;
}

void appendParagraph(QString &out, int quoteDepth, const QString &text, int width)
{
    const QString marks = quoteDepth > 0 ? QString(quoteDepth, QLatin1Char('>')) : QString();
    if (text == signatureSeparator) {
        out.append(marks + (quoteDepth > 0 ? QLatin1String(" ") : QLatin1String("")) + text + QLatin1Char('\n'));
        return;
    }
    int end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) {
        --end; // a trailing space would make the last line soft (RFC 3676 4.2)
    }
    const QString body = text.left(end);
    int begin = 0;
    do {
        const bool stuffed = quoteDepth > 0 || needsStuffing(body.midRef(begin));
        // Deeply quoted lines still hold as much text as quote marks, so that the text written
        // stays proportional to the paragraph.
        const int room = qMax(qMax(1, marks.size()), width - marks.size() - (stuffed ? 1 : 0));
        const int space = softBreak(body, begin, room);
        const int stop = space < 0 ? body.size() : space + 1;
        out.append(marks);
        if (stuffed && stop > begin) {
            out.append(QLatin1Char(' '));
        }
        out.append(body.midRef(begin, stop - begin));
        out.append(QLatin1Char('\n'));
        begin = stop;
    } while (begin < body.size());
}

} // namespace

QString encode(const QVector<Paragraph> &paragraphs, int width)
{
    QString out;
    for (const Paragraph &p : paragraphs) {
        // A line break inside the text is a hard break: each piece is a paragraph of its own.
        for (const QString &piece : p.text.split(QLatin1Char('\n'))) {
            appendParagraph(out, p.quoteDepth, piece, width);
        }
    }
    return out;
}

QString encode(const QString &text, int width)
{
    if (text.isEmpty()) {
        return QString();
    }
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (lines.endsWith(QLatin1Char('\n'))) {
        lines.chop(1);
    }
    QVector<Paragraph> paragraphs;
    for (const QString &line : lines.split(QLatin1Char('\n'))) {
        paragraphs.append(Paragraph {0, line});
    }
    return encode(paragraphs, width);
}

} // namespace Flowed
} // namespace Velmo
