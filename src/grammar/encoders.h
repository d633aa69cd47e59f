// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "util/sizelimits.h"

#include <QByteArray>
#include <QString>

namespace Velmo {

// A word longer than this could not stand on a line of its own within the 998 bytes of RFC 5322
// 2.1.1 together with the blank that begins a continuation line and the quotes, brackets or
// separators around it. Writers encode such a word so that it can be folded.
constexpr int longestRawWord = 900;

// The RFC 2047 writer; returns 7-bit header bytes. The words of the text (runs between blanks)
// that are printable ASCII stay as they are; the stretch from the first word that is not to the
// end of the last one is written as encoded words of at most 75 characters each (RFC 2047 2),
// Q for ISO-8859 charsets and B otherwise, split between characters and separated by blanks,
// which readers drop between encoded words (RFC 2047 6.2). A word needs encoding when it holds a
// character outside printable ASCII (CR and LF included, so the result never holds a line break
// of its own), when it looks like an encoded word ("=?", RFC 2047 6.1 would have readers decode
// it), or when it is longer than longestRawWord. With @p addressHeader (a display name or group
// name, RFC 5322 3.2.5) a word holding a special needs encoding too. The charset is @p charset
// when it can hold the text, else UTF-8 (headerCharsetFor). @p column is where the text begins
// on its line (after "Subject: ", say): a first encoded word that would stand on that line is
// kept short enough for the line to hold at most 76 characters (RFC 2047 2).
// A result longer than an array holds is empty, with a warning; @p limit lowers that bound for
// tests.
QByteArray encodeWordsInText(const QString &text, const QByteArray &charset, bool addressHeader = false, int column = 0,
    qint64 limit = maxByteArraySize);

// A display name or group name (RFC 5322 3.2.5 phrase) in 7-bit form: printable ASCII as an
// atom sequence, or a quoted string where it holds specials; anything else in encoded words. A
// name holds no line break: CR, LF and CR LF become one blank.
QByteArray encodePhrase(const QString &phrase, const QByteArray &charset, int column = 0);

} // namespace Velmo
