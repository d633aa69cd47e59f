// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file flowedtext.h Reading and writing "text/plain; format=flowed" bodies (RFC 3676): lines
 * that end in a space continue in the next line, so a reader can rewrap paragraphs to its width.
 */

#include <velmo/velmo_export.h>

#include <QString>
#include <QVector>

namespace Velmo {

class Content;

namespace Flowed {

/** One paragraph of flowed text: the text of its lines joined, and how deeply it is quoted. */
struct VELMO_EXPORT Paragraph
{
    /** The number of '>' quote marks in front of each of its lines; 0 for unquoted text. */
    int quoteDepth = 0;
    /** The text without quote marks, stuffing and soft line breaks; no line break inside. */
    QString text;

    /** Equal when depth and text are. */
    bool operator==(const Paragraph &other) const { return quoteDepth == other.quoteDepth && text == other.text; }
    /** Not equal. */
    bool operator!=(const Paragraph &other) const { return !(*this == other); }
};

/**
 * Splits flowed text into its paragraphs (RFC 3676 4.1-4.5): the quote marks of each line give
 * its depth, a leading space after them is stuffing and dropped, and a line ending in a space
 * runs on into the next line of the same depth. With @p delSp ("delsp=yes") that space is
 * deleted as well. The signature separator "-- " always ends its paragraph. Lines are separated
 * by LF (a CR before the LF is ignored); any text is accepted, and a final line break adds no
 * empty paragraph.
 */
VELMO_EXPORT QVector<Paragraph> decode(const QString &text, bool delSp = false);

/**
 * The paragraphs of decode() as plain text for display: one line per paragraph, each quoted
 * paragraph starting with its quote marks and a space, every line ending in LF.
 */
VELMO_EXPORT QString unflow(const QString &text, bool delSp = false);

/**
 * The text of @p content for display: unflow() of decodedText() when its Content-Type says
 * "format=flowed" (honouring "delsp=yes"), decodedText() itself otherwise; empty for null.
 */
VELMO_EXPORT QString unflowedText(Content *content);

/**
 * Writes @p paragraphs as flowed text with "delsp=no" (RFC 3676 4.2, 4.4, 4.5): each paragraph
 * is wrapped at spaces into lines of at most @p width characters, quote marks and the trailing
 * space of a soft break included; a word longer than that stands on a line of its own, and a
 * paragraph quoted so deeply that its marks leave no room gets as much text per line as marks. Quoted
 * lines get their quote marks and one stuffing space; unquoted lines that begin with a space,
 * '>' or "From " are stuffed with a space. Spaces at the end of a paragraph cannot be told
 * from a soft break and are dropped; a paragraph "-- " is written as the signature separator.
 * Lines end in LF, the last one included. decode() of the result gives the paragraphs back.
 */
VELMO_EXPORT QString encode(const QVector<Paragraph> &paragraphs, int width = 78);

/** encode() of @p text taken as unquoted paragraphs, one per line (LF or CR LF separated). */
VELMO_EXPORT QString encode(const QString &text, int width = 78);

} // namespace Flowed
} // namespace Velmo
