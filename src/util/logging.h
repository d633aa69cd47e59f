// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QLoggingCategory>

// The library's one logging category. Debug messages (tolerated defects of input) are off unless
// the application enables "velmo.debug"; warnings (misuse, suspicious text) are on.
Q_DECLARE_LOGGING_CATEGORY(VELMO_LOG)
