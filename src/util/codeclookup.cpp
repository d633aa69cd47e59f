// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/codeclookup.h"

#include "util/recentanswers.h"

#include <QTextCodec>

namespace Velmo {

// Finds codecs through eight remembered names per thread; an unknown charset's null is remembered
// too, and differing letter case takes separate entries.
QTextCodec *codecForCharset(const QByteArray &charset)
{
    thread_local RecentAnswers<QTextCodec *, 8> recent;
    return recent.answer(charset, [](const QByteArray &name) { return QTextCodec::codecForName(name); });
}

} // namespace Velmo
