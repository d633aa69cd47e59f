// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Scanning of a head (RFC 5322 section 2.2): fields, their ends and their folds. All offsets are
// into a head with LF line ends; a CR in front of an LF is part of the text.

#include <QByteArray>
#include <QVector>

namespace Velmo {

namespace Headers {
class Base;
}

// The offset of the LF that ends the field whose value begins at @p valueStart, or the head's
// length when no LF ends it (-1 for a negative @p valueStart). A value that starts on the next
// line moves @p valueStart past that line's LF and blank. @p continued tells whether the field
// runs over further lines, so the value needs unfolding.
int fieldValueEnd(const QByteArray &head, int &valueStart, bool &continued);

// The offset of the field called @p name in @p src (ignoring ASCII case), or -1; @p valueStart
// and @p end delimit its value as fieldValueEnd() gives them (both -1 when not found).
int locateField(const QByteArray &src, const QByteArray &name, int &end, int &valueStart, bool &continued);

// The length of the name of the field line that begins at @p line (the name, optional blanks, a
// colon), with @p colon set to that colon; 0 when the line up to @p end is not a field line.
int fieldNameLength(const char *line, const char *end, const char *&colon);

// Where the parts of one field of a head lie: its name begins the line, its value (as
// fieldValueEnd() delimits it: behind the colon and one blank) runs to end, the offset of the LF
// that ends the field or the head's length.
struct FieldBounds
{
    int nameLength;
    int valueStart;
    int end;
    bool continued; // the value runs over further lines
};

// The bounds of the field line that starts at @p pos; false when that line is not a field line.
bool readFieldBounds(const QByteArray &head, int pos, FieldBounds &field);

// The header object of the field line that starts at @p pos (owned by the caller), with @p end
// set to the offset of its final LF; null when that line is not a field line.
Headers::Base *readFieldAt(const QByteArray &head, int pos, int &end);

// Appends the @p headerSize bytes at @p header to @p out, unfolded as unfoldHeader() unfolds
// them; false, with a warning and nothing appended, when @p out would outgrow an array.
bool appendUnfolded(QByteArray &out, const char *header, size_t headerSize);

// Folds the header line that fills @p head from @p lineStart to its end in place, as foldHeader()
// folds it; false, with a warning, when the folded head would not fit in an array (@p head is
// then unchanged).
bool foldLastLine(QByteArray &head, int lineStart);

// The offset of the first field: behind a UTF-8 byte order mark, which editors write in front
// of a saved message, and, with @p envelopeLine, behind the mbox envelope line ("From " and
// the sender, RFC 4155) of a message taken from a mailbox file. Neither is a field.
int firstFieldOffset(const char *data, int size, bool envelopeLine);

// Where received content splits into head and body, as HeaderParsing::extractHeaderAndBody cuts
// it: the head is the first headLength bytes, the body runs from bodyStart to the end (none when
// that is the size). The head ends at the first empty line (RFC 5322 2.1), which is neither
// head nor body, or at the first line that is neither a field nor a continuation, which begins
// the body; content without either is all head.
struct HeadSplit
{
    int headLength;
    int bodyStart;
    bool emptyLine; // an empty line stands between head and body
};
// @p envelopeLine allows an envelope line in front of the first field.
HeadSplit splitHeadAndBody(const char *data, int size, bool envelopeLine);

} // namespace Velmo
