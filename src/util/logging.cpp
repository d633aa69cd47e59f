// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/logging.h"

// Defines the log category; the QtInfoMsg threshold keeps debug messages off by default.
Q_LOGGING_CATEGORY(VELMO_LOG, "velmo", QtInfoMsg)
