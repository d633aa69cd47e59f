// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "grammar/parametermap.h"

#include <QByteArray>

namespace Velmo {
namespace HeaderParsing {

// HeaderParsing::parseParameterListWithCharset() into the parameters of a header.
bool readParameterList(
    const char *&scursor, const char *const send, ParameterMap &result, QByteArray &charset, bool isCRLF);

} // namespace HeaderParsing
} // namespace Velmo
