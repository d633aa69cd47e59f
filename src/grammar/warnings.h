// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "util/logging.h"

#include <QString>

namespace Velmo {

// Tolerated defects of header input are reported here and nowhere else, as debug messages
// "Tokenizer Warning: " + what. Logging never changes a result.
void tokenizerWarning(const QString &what);

// True when tokenizer warnings are shown; callers that build a costly message test this first.
inline bool tokenizerWarningsEnabled() { return VELMO_LOG().isDebugEnabled(); }

} // namespace Velmo

// Builds the message only when it will be shown: hostile input can trigger a warning per byte.
#define VELMO_TOKENIZER_WARNING(what)                                                                                  \
    do {                                                                                                               \
        if (::Velmo::tokenizerWarningsEnabled()) {                                                                     \
            ::Velmo::tokenizerWarning(what);                                                                           \
        }                                                                                                              \
    } while (false)
