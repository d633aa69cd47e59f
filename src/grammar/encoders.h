// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace Velmo {

// RFC 2047 writers. Both return 7-bit header bytes.

// The text with the stretch from the first word that needs encoding to the end of the last one
// written as one encoded word (Q for ISO-8859 charsets, B otherwise). With @p addressHeader the
// address specials count as needing encoding too. CR and LF always need encoding, so the result
// never holds a line break of its own.
QByteArray encodeWordsInText(const QString &text, const QByteArray &charset, bool addressHeader = false);

// The text with its address specials ( " ( ) < > @ , . ; : \ [ ] = ) kept literal and every run
// between them passed through encodeWordsInText, so the address grammar can still read it.
QByteArray encodeWordsAroundSpecials(const QString &text, const QByteArray &charset);

} // namespace Velmo
