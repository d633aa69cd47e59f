// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mboxlines_p.h"

namespace Velmo {
namespace Mbox {

namespace {

// Past the LF of the line that begins at @p line, or @p end for a last line without one.
const char *lineEnd(const char *line, const char *end)
{
    const void *lf = std::memchr(line, '\n', size_t(end - line));
    return lf ? static_cast<const char *>(lf) + 1 : end;
}

} // namespace

bool needsRewrite(const char *begin, const char *end, Unquoting unquoting)
{
    for (const char *line = begin; line < end;) {
        const char *next = lineEnd(line, end);
        if (lineNeedsRewrite(line, next, unquoting)) {
            return true;
        }
        line = next;
    }
    return false;
}

QByteArray rewrittenLines(const char *begin, const char *end, Unquoting unquoting)
{
    QByteArray out;
    out.resize(int(end - begin));
    char *o = out.data();
    for (const char *line = begin; line < end;) {
        const char *next = lineEnd(line, end);
        const char *from = isQuotedLine(line, next, unquoting) ? line + 1 : line;
        const bool crlf = next - from >= 2 && next[-1] == '\n' && next[-2] == '\r';
        const char *to = crlf ? next - 2 : next;
        std::memcpy(o, from, size_t(to - from));
        o += to - from;
        if (crlf) {
            *o++ = '\n';
        }
        line = next;
    }
    out.truncate(int(o - out.constData()));
    return out;
}

} // namespace Mbox
} // namespace Velmo
