// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/warnings.h"

namespace Velmo {

void tokenizerWarning(const QString &what) { qCDebug(VELMO_LOG).noquote() << "Tokenizer Warning:" << what; }

} // namespace Velmo
