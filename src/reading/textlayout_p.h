// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QString>

namespace Velmo {
namespace Html {

/**
 * Lays text out in lines the way a browser would show it in plain text: collapsible white space
 * becomes one space between words and none at line starts and ends, line and paragraph breaks
 * asked for by blocks merge, and each line starts with its quote marks and its indentation,
 * written only once the line gets a character.
 */
class TextLayout
{
public:
    /** Collapsible text: runs of white space (U+00A0 included) become one space. */
    void text(const QString &s);
    /** Preformatted text: every character stands; LF breaks the line. */
    void preformatted(const QString &s);
    /** A space before the next character, when the line has one already. */
    void space();
    /** A TAB between table cells, before the next character of the same line. */
    void cellSeparator();
    /** At least @p lines line ends before the next character: 1 ends a line, 2 a paragraph. */
    void breakLines(int lines);
    /** One more line end, also on an empty line (`<br>`). */
    void hardBreak();

    void setQuoteDepth(int depth) { m_quoteDepth = depth; }
    int quoteDepth() const { return m_quoteDepth; }
    /** The indentation of the lines that follow. */
    void setIndent(int indent) { m_indent = indent; }
    /** Starts the next line with @p marker after @p indent spaces, instead of the indentation. */
    void setMarker(const QString &marker, int indent);

    /** Starts collecting the characters written from now on (the text of a link). */
    void startCapture();
    /** The characters written since startCapture(); stops collecting. */
    QString stopCapture();

    /** The text, ending in LF unless it is empty. */
    QString finish();

private:
    void put(QChar c);
    void startLine();

    QString m_out;
    QString m_captured;
    QString m_marker;
    int m_markerIndent = 0;
    int m_indent = 0;
    int m_quoteDepth = 0;
    int m_lineQuoteDepth = 0; // of the last line started
    int m_pendingBreaks = 0;
    QChar m_pendingSeparator; // ' ' or '\t' before the next character of the line, or null
    bool m_lineStarted = false;
    bool m_capturing = false;
};

} // namespace Html
} // namespace Velmo
