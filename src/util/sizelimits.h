// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// How much a Qt 5 array holds. Sizes are int, and the block of an array also holds its header and
// a terminating NUL. A function whose result would not fit gives an empty result and a warning,
// never a truncated result that looks complete.

#include <QtGlobal>

class QByteArray;
class QString;

#include <limits>

namespace Velmo {

/** The most bytes a QByteArray holds, with room to spare for its header. */
constexpr qint64 maxByteArraySize = std::numeric_limits<int>::max() - 64;
/** The most characters a QString holds. */
constexpr qint64 maxStringSize = maxByteArraySize / 2;

/** The most elements an array of the type of the argument holds. */
constexpr qint64 sizeLimitOf(const QByteArray &) { return maxByteArraySize; }
constexpr qint64 sizeLimitOf(const QString &) { return maxStringSize; }

/** Logs that @p what gives an empty result, because the result would be longer than @p limit. */
void warnTooLarge(const char *what, qint64 limit);
/** True when @p size is at most @p limit; otherwise warnTooLarge() and false. */
bool fitsWithin(qint64 size, qint64 limit, const char *what);

/** True when a QByteArray of @p size bytes can exist; otherwise logs that @p what gives up. */
inline bool fitsInByteArray(qint64 size, const char *what) { return fitsWithin(size, maxByteArraySize, what); }
/** True when a QString of @p size characters can exist; otherwise logs that @p what gives up. */
inline bool fitsInString(qint64 size, const char *what) { return fitsWithin(size, maxStringSize, what); }

} // namespace Velmo
