// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <velmo/types.h>

#include <QString>
#include <QStringList>
#include <QVector>

namespace Velmo {

// Header values as a user types them: Unicode text in the loose shape of RFC 5322, read without
// any RFC 2047 decoding, so that text which looks like an encoded word stays that text.

// Reads an address list: "Name <a@b>", "a@b", "a@b (Name)", "Name a@b", names in quotes or with
// backslash escapes, and groups "Team: a@b, c@d;" (the closing ';' may be left out at the end).
// Every element that reads is appended to @p result, in order. Returns false when an element did
// not read; each such element is reported with a warning.
bool parseTypedAddressList(const QString &text, QVector<Types::Address> &result);

// Splits a comma-separated list of phrases ("a, \"b, c\", d") into its elements, quotes removed
// and white space runs made single blanks; empty elements are dropped.
QStringList parseTypedPhraseList(const QString &text);

} // namespace Velmo
