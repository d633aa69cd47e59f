// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "grammar/parametermap.h"

#include <QByteArray>
#include <QString>

namespace Velmo {

// One parameter of a MIME header in 7-bit wire form, without the "; " in front of it.
// parameter := attribute "=" value   (RFC 2045 5.1): printable ASCII goes in a quoted string.
// Anything else takes the RFC 2231 extended form with its charset always named,
// key*=utf-8''%D0%9E..., in @p charset when that can hold the value and UTF-8 otherwise. A value
// too long for one line is continued in numbered sections (RFC 2231 3), key*0*=...; key*1*=...,
// each ending between two characters and short enough that, folded at "; ", no line exceeds 78
// bytes. @p mayContinue false keeps the value in one piece however long it is (the boundary of
// a multipart, which readers look for as it stands).
QByteArray encodeParameter(const QString &key, const QString &value, const QByteArray &charset, bool mayContinue);

// True for printable ASCII that does not look like an encoded word: a quoted string holds it as
// it is.
bool isPlainParameterValue(const QString &value);

// The attribute as it may stand on the wire: a line break becomes a blank and any other character
// outside printable ASCII '_'.
QByteArray encodeAttribute(const QString &key);

// Appends @p parameters, written by encodeParameter one "; " apart, to @p out: in encoded words
// inside quotes instead of the RFC 2231 form while useOutlookAttachmentEncoding() is on, and the
// multipart boundary in one piece.
void appendParameterList(QByteArray &out, const ParameterMap &parameters, const QByteArray &charset);

} // namespace Velmo
