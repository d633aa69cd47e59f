// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtGlobal>

/** @file velmo_export.h The export macro: only what carries it is visible outside the library. */

#if defined(VELMO_BUILDING_LIBRARY)
#define VELMO_EXPORT Q_DECL_EXPORT
#else
#define VELMO_EXPORT Q_DECL_IMPORT
#endif
