// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The one place that decides how to read 8-bit text that comes without a usable charset: header
// text outside encoded words, addresses and parameter values, and text bodies whose Content-Type
// names no charset or US-ASCII.

#include <QByteArray>
#include <QString>

namespace Velmo {

// The charset to read the @p size bytes at @p data in when nothing declares one: "UTF-8" when
// they hold 8-bit bytes and are valid UTF-8 (RFC 6532 allows it in heads, and most mailers send
// it unlabelled), otherwise the charset that detection guesses (guessUndeclaredCharset: when it
// is on and the text is long enough), otherwise fallbackCharset(). Every byte sequence has an
// answer.
QByteArray undeclaredCharset(const char *data, int size);

// "ISO-8859-1": 8-bit text that nothing declares, that is not UTF-8 and that detection has no
// guess for is read in it; Content::defaultCharset() is this name.
QByteArray fallbackCharset();

// The @p size bytes at @p data as text, read in undeclaredCharset(); and the same appended to
// @p text.
QString undeclaredText(const char *data, int size);
void appendUndeclaredText(QString &text, const char *data, int size);

// True when @p declared does not name a charset for 8-bit text: empty, or US-ASCII, which 8-bit
// bytes contradict.
bool isUndeclaredCharset(const QByteArray &declared);

} // namespace Velmo
