// SPDX-License-Identifier: LGPL-2.1-or-later
// uuencoded files in plain bodies: "begin MODE NAME", lines of encoded data (a full line of 45
// bytes starts with "M"), and "end". Files posted in several articles lack the begin line or the
// end line in all but one article; the subject then names the part as "n/m".
#include "parsers/nonmimeparser.h"

#include <QRegularExpression>
#include <QString>

#include <cstring>

namespace Velmo {
namespace Parser {

namespace {

// An incomplete block must show this many full lines before it is believed to be uuencode.
constexpr int minFullLinesOfIncompleteBlock = 15;
// Short or stray lines tolerated among the full lines of a block.
constexpr int maxOtherLines = 10;
// "begin", a space, three mode digits and a space precede the file name.
constexpr int beginLineIntro = 10;

bool beginsLine(const QByteArray &s, int i) { return i == 0 || s.at(i - 1) == '\n'; }

// Finds "begin" and a space and three digits, the start of a begin line, in the source up to its
// first NUL. Each search continues from where the previous block ended, so the whole scan is
// linear in the body.
class BeginLineFinder
{
public:
    explicit BeginLineFinder(const QByteArray &source)
        : m_source(source)
    {
        const void *nul = std::memchr(source.constData(), '\0', size_t(source.size()));
        m_limit = nul ? int(static_cast<const char *>(nul) - source.constData()) : source.size();
    }

    // The start of the first match at or after @p from, or -1.
    int find(int from) const
    {
        static constexpr char begin[] = "begin ";
        constexpr int matchLength = int(sizeof begin) - 1 + 3;
        for (int at = findBytes(m_source, begin, from); at >= 0 && at + matchLength <= m_limit;
             at = findBytes(m_source, begin, at + 1)) {
            const char *const mode = m_source.constData() + at + sizeof begin - 1;
            if (isAsciiDigit(mode[0]) && isAsciiDigit(mode[1]) && isAsciiDigit(mode[2])) {
                return at;
            }
        }
        return -1;
    }

private:
    static bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

    const QByteArray &m_source;
    int m_limit = 0;
};

struct LineCounts
{
    int lines = 0; // LFs in the range
    int fullLines = 0; // LFs followed by "M" in the range
};

// The count stops once more than maxOtherLines lines are not full: whatever follows, the range
// is then no uuencode, so a long text costs only the lines up to that point.
LineCounts countLines(const QByteArray &s, int from, int to)
{
    LineCounts counts;
    const char *const data = s.constData();
    for (int i = from; i < to && counts.lines - counts.fullLines <= maxOtherLines; ++i) {
        if (data[i] == '\n') {
            ++counts.lines;
            if (i + 1 < to && data[i + 1] == 'M') {
                ++counts.fullLines;
            }
        }
    }
    return counts;
}

bool looksLikeUuencode(const LineCounts &counts, bool incomplete)
{
    if (incomplete && counts.fullLines < minFullLinesOfIncompleteBlock) {
        return false;
    }
    return counts.fullLines > 0 && counts.lines - counts.fullLines <= maxOtherLines;
}

// Reads a decimal number of a subject; a number too large for an int gives 0.
int subjectNumber(const QString &digits)
{
    bool ok = false;
    const int n = digits.toInt(&ok, 10);
    return ok ? n : 0;
}

} // namespace

UUEncoded::UUEncoded(const QByteArray &source, const QByteArray &subject)
    : NonMimeParser(source)
    , m_subject(subject)
{ }

bool UUEncoded::parse()
{
    const QByteArray &src = m_source;
    const BeginLineFinder finder(src);
    int position = 0;
    bool firstIteration = true;

    for (;;) {
        // A match that does not begin a line leaves the block without a begin line, starting
        // at the position: the data of a later article of a split file.
        const int match = finder.find(position);
        const bool hasBeginLine = match >= 0 && beginsLine(src, match);
        int beginLineEnd = -1;
        if (hasBeginLine) {
            beginLineEnd = src.indexOf('\n', match);
            if (beginLineEnd < 0) {
                break;
            }
        }
        const int blockStart = hasBeginLine ? beginLineEnd + 1 : position;
        const int endLine = findBytes(src, "\nend", hasBeginLine ? beginLineEnd : position);
        const bool hasEndLine = endLine >= 0;
        const bool incomplete = !hasBeginLine || !hasEndLine;
        if (incomplete && !firstIteration) {
            break;
        }

        const int dataEnd = hasEndLine ? endLine : src.size();
        if (!looksLikeUuencode(countLines(src, blockStart, dataEnd), incomplete)) {
            break;
        }

        if (incomplete && !m_subject.isNull()) {
            const QRegularExpression partPattern(QStringLiteral("([0-9]+)/([0-9]+)"));
            const QRegularExpressionMatch part = partPattern.match(QString::fromLatin1(m_subject));
            if (!part.hasMatch()) {
                break;
            }
            m_partNumber = subjectNumber(part.captured(1));
            m_partCount = subjectNumber(part.captured(2));
        }

        QByteArray name;
        if (hasBeginLine) {
            m_plainText += src.mid(position, match - position);
            const int nameStart = match + beginLineIntro;
            if (nameStart < beginLineEnd) {
                name = src.mid(nameStart, beginLineEnd - nameStart);
            }
        }
        const int blockEnd = hasEndLine ? endLine + 1 : src.size();
        appendBlock(name, src.mid(blockStart, blockEnd - blockStart));

        const int endLineEnd = hasEndLine ? src.indexOf('\n', endLine + 1) : -1;
        if (endLineEnd < 0) {
            position = src.size();
            break;
        }
        position = endLineEnd + 1;
        firstIteration = false;
    }

    return finishScan(position);
}

} // namespace Parser
} // namespace Velmo
