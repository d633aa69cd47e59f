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

// The header object of the field that starts at @p pos (owned by the caller), with @p end set to
// the offset of its final LF; null when no colon follows @p pos.
Headers::Base *readFieldAt(const QByteArray &head, int pos, int &end);

// Where received content splits into head and body (RFC 5322 2.1: at the first empty line), as
// HeaderParsing::extractHeaderAndBody cuts it: the head is the first @p headLength bytes, the
// body runs from @p bodyStart to the end (none when that is @p size).
void splitHeadAndBody(const char *data, int size, int &headLength, int &bodyStart);

// One header object per field of @p head, in head order (owned by the caller).
QVector<Headers::Base *> readHeaderList(const QByteArray &head);

} // namespace Velmo
