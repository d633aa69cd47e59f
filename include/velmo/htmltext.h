// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file htmltext.h The text of an HTML body, for previews, search and the plain text of a reply.
 */

#include <velmo/velmo_export.h>

#include <QString>

namespace Velmo {

class Content;

/**
 * The text that @p html shows, as plain text with LF line ends:
 * - block elements (p, div, headings, tables, ...) start and end lines, paragraphs are
 *   separated by an empty line, table cells by a TAB, and `<br>` breaks the line;
 * - white space collapses as a browser collapses it, except inside `<pre>`;
 * - list items start with "* " or, in an ordered list, with their number and ". "; the lines of
 *   an item and the items of a list inside it are indented to the text after the marker;
 * - lines inside `<blockquote>` start with one '>' per level and a space;
 * - a link whose text is not its address is followed by the address in angle brackets,
 *   "text <https://example.org/>" (page-internal "#" and "javascript:" links are not shown);
 * - an image shows its "alt" text;
 * - character references are decoded; scripts, styles, the title, comments and templates are
 *   left out.
 * Malformed HTML is read as browsers read it where that matters for the text, and never fails;
 * the time taken is linear in the size of @p html. Indentation stops growing at 32 columns
 * and quote marks at 32 levels, so that the text stays proportional to the input.
 */
VELMO_EXPORT QString htmlToText(const QString &html);

/** htmlToText() of the decodedText() of @p content; an empty string for null. */
VELMO_EXPORT QString htmlToText(Content *content);

} // namespace Velmo
