// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QByteArray>

class QTextCodec;

namespace Velmo {

// QTextCodec::codecForName(charset), remembered. Qt's lookup takes a process-wide lock and
// normalises the name on every call, which costs more than converting a header; mail names the
// same few charsets over and over. The last few answers are kept per thread, so the cache needs
// no lock of its own; they are Qt's answers, so a result never differs from asking Qt.
QTextCodec *codecForCharset(const QByteArray &charset);

} // namespace Velmo
