// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QString>

namespace Velmo {
namespace Html {

/**
 * Decodes the character reference ("&amp;", "&#233;", "&#x20AC;") whose text after the '&'
 * starts at @p p, appending its character to @p out. Returns how many characters after the '&'
 * it took, or 0 when there is no reference there (the '&' is then a character of its own).
 * @p inAttribute applies the attribute-value rule for names without a closing ';'.
 */
int decodeCharacterReference(const QChar *p, const QChar *end, bool inAttribute, QString &out);

} // namespace Html
} // namespace Velmo
