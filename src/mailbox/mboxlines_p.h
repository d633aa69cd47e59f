// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The line-level rules of the mbox family: envelope lines, the quoting of "From " lines in
// message text, and the rewriting of stored lines into message lines. A line runs from its first
// byte to just past its LF; the last line of a mailbox may lack the LF.

#include <QByteArray>

#include <cstring>

namespace Velmo {
namespace Mbox {

// The five bytes that begin an envelope line, and every line a writer has to quote.
constexpr char fromPrefix[] = "From ";
constexpr int fromPrefixLength = 5;

inline bool startsWithFrom(const char *line, const char *end)
{
    return end - line >= fromPrefixLength && std::memcmp(line, fromPrefix, fromPrefixLength) == 0;
}

// "\n" or "\r\n".
inline bool isEmptyLine(const char *line, const char *end)
{
    const auto size = end - line;
    return (size == 1 && line[0] == '\n') || (size == 2 && line[0] == '\r' && line[1] == '\n');
}

// The number of '>' in front of "From " on a line of the form ">"* "From "; -1 for other lines.
inline int fromQuoteDepth(const char *line, const char *end)
{
    const char *p = line;
    while (p < end && *p == '>') {
        ++p;
    }
    return startsWithFrom(p, end) ? int(p - line) : -1;
}

// Which stored lines lose a '>' on reading.
enum class Unquoting {
    Mboxrd, // ">"+ "From ": a writer quoted every line of ">"* "From "
    Mboxo, // ">From " only: a writer quoted "From " alone
    None, // the messages are delimited by their length and stored as they are
};

inline bool isQuotedLine(const char *line, const char *end, Unquoting unquoting)
{
    if (unquoting == Unquoting::None || line == end || *line != '>') {
        return false;
    }
    const int depth = fromQuoteDepth(line, end);
    return unquoting == Unquoting::Mboxrd ? depth > 0 : depth == 1;
}

// True when the stored line differs from the message line: it is quoted, or ends in CR LF.
inline bool lineNeedsRewrite(const char *line, const char *end, Unquoting unquoting)
{
    return (end - line >= 2 && end[-1] == '\n' && end[-2] == '\r') || isQuotedLine(line, end, unquoting);
}

// The first place in [from, end) that may matter to the splitter: the first byte of a line that
// begins with 'F' or '>' after an LF at or after @p from, or with @p findCR any CR. Null when
// there is none; an LF in the last byte is left undecided, for when more bytes follow.
const char *findLineOfInterest(const char *from, const char *end, bool findCR);

// True when some line of [begin, end) needs rewriting.
bool needsRewrite(const char *begin, const char *end, Unquoting unquoting);
// The message lines of the stored lines [begin, end): quoted lines lose one '>', CR LF becomes LF.
QByteArray rewrittenLines(const char *begin, const char *end, Unquoting unquoting);

} // namespace Mbox
} // namespace Velmo
