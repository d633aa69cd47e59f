// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Conversions between bytes in a charset and Unicode text that stay within what Qt's arrays
// hold. Qt's codecs size their result from the input and abort when it cannot be allocated; a
// few charsets give more characters than bytes, and most give more bytes than characters. These
// convert large inputs in pieces and give an empty result, with a warning, where the result
// would not fit.

#include "util/sizelimits.h"

#include <QByteArray>
#include <QString>

class QTextCodec;

namespace Velmo {

/** True for Qt's UTF-8 codec, the one every name of UTF-8 finds, whose reading utf8ToUnicode
 *  gives in one pass. */
bool isQtUtf8(const QTextCodec *codec);
/** @p size bytes at @p data in @p codec as Unicode text, as QTextCodec::toUnicode gives it. */
QString toUnicode(QTextCodec *codec, const char *data, int size);
/** @p bytes in @p codec as Unicode text; empty, with a warning naming @p what, when the text
 *  would be longer than @p limit characters. */
QString toUnicodeWithin(QTextCodec *codec, const QByteArray &bytes, const char *what, qint64 limit = maxStringSize);
/** @p text in @p codec; empty, with a warning naming @p what, when the bytes would be more than
 *  @p limit. A text converted in pieces gets no byte order mark, whatever the charset. */
QByteArray fromUnicodeWithin(QTextCodec *codec, const QString &text, const char *what, qint64 limit = maxByteArraySize);

} // namespace Velmo
