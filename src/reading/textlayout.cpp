// SPDX-License-Identifier: LGPL-2.1-or-later

#include "reading/textlayout_p.h"

namespace Velmo {
namespace Html {

namespace {

// White space of HTML (13.2.5) and the no-break space, which plain text need not keep.
bool isCollapsible(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0xA0;
}

// Deeper quotes are written as this many marks; startLine() caps the depth before it uses it.
constexpr int maxQuoteMarks = 32;

} // namespace

void TextLayout::text(const QString &s)
{
    for (const QChar c : s) {
        if (isCollapsible(c)) {
            space();
        } else {
            put(c);
        }
    }
}

void TextLayout::preformatted(const QString &s)
{
    for (const QChar c : s) {
        if (c == QLatin1Char('\n')) {
            hardBreak();
        } else if (c != QLatin1Char('\r')) {
            put(c.unicode() == 0xA0 ? QChar(QLatin1Char(' ')) : c);
        }
    }
}

void TextLayout::space()
{
    // A separator already waiting stays, so a space after a table cell does not replace its TAB.
    if (m_lineStarted && m_pendingSeparator.isNull()) {
        m_pendingSeparator = QLatin1Char(' ');
    }
}

void TextLayout::cellSeparator()
{
    // Unlike space(), this overrides a waiting space.
    if (m_lineStarted) {
        m_pendingSeparator = QLatin1Char('\t');
    }
}

void TextLayout::breakLines(int lines)
{
    // A started line takes the count as it is; on an unstarted one the larger request wins, so 2
    // followed by 1 stays 2.
    if (m_lineStarted) {
        m_lineStarted = false;
        m_pendingBreaks = lines;
    } else if (m_pendingBreaks < lines) {
        m_pendingBreaks = lines;
    }
    // Dropping the separator keeps white space off the end of the finished line.
    m_pendingSeparator = QChar();
}

void TextLayout::hardBreak()
{
    if (m_lineStarted) {
        m_lineStarted = false;
        m_pendingBreaks = 1;
    } else {
        // Adds to what blocks asked for instead of merging: after breakLines(2) the count is 3.
        ++m_pendingBreaks;
    }
    m_pendingSeparator = QChar();
}

void TextLayout::setMarker(const QString &marker, int indent)
{
    // Held until startLine() uses it; a second call before then replaces the first.
    m_marker = marker;
    m_markerIndent = indent;
}

void TextLayout::startCapture()
{
    m_capturing = true;
    m_captured.clear();
}

QString TextLayout::stopCapture()
{
    m_capturing = false;
    return m_captured;
}

QString TextLayout::finish()
{
    // Breaks and separators still pending are never written, so trailing blank lines shrink to
    // this one LF.
    if (!m_out.isEmpty()) {
        m_out.append(QLatin1Char('\n'));
    }
    return m_out;
}

void TextLayout::put(QChar c)
{
    if (!m_lineStarted) {
        startLine();
    } else if (!m_pendingSeparator.isNull()) {
        m_out.append(m_pendingSeparator);
        if (m_capturing) {
            // Captured text gets a space even where the output gets a TAB.
            m_captured.append(QLatin1Char(' '));
        }
    }
    m_pendingSeparator = QChar();
    m_out.append(c);
    if (m_capturing) {
        m_captured.append(c);
    }
}

// Line ends asked for before the first line are dropped; empty lines between two quoted lines
// carry the quote marks both have.
void TextLayout::startLine()
{
    const int depth = qMin(m_quoteDepth, maxQuoteMarks);
    if (!m_out.isEmpty()) {
        m_out.append(QLatin1Char('\n'));
        // m_lineQuoteDepth still describes the previous line here. Going from depth 2 to 1 gives
        // empty lines a single mark.
        const QString emptyLine = QString(qMin(depth, m_lineQuoteDepth), QLatin1Char('>')) + QLatin1Char('\n');
        // Counting starts at 1 because the LF above already ended the previous line: 2 pending
        // breaks give one empty line.
        for (int i = 1; i < m_pendingBreaks; ++i) {
            m_out.append(emptyLine);
        }
    }
    m_pendingBreaks = 0;
    if (depth > 0) {
        m_out.append(QString(depth, QLatin1Char('>')));
        m_out.append(QLatin1Char(' '));
    }
    if (!m_marker.isNull()) {
        m_out.append(QString(m_markerIndent, QLatin1Char(' ')));
        m_out.append(m_marker);
        // A null marker sends later lines back to the normal indentation.
        m_marker = QString();
    } else {
        m_out.append(QString(m_indent, QLatin1Char(' ')));
    }
    m_lineQuoteDepth = depth;
    m_lineStarted = true;
}

} // namespace Html
} // namespace Velmo
