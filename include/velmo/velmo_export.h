// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtGlobal>

/** @file velmo_export.h The export macro: only what carries it is visible outside the library. */

/**
 * @def VELMO_EXPORT
 * Marks a class or function as part of the library's interface: exported when the library is
 * built, imported by the code that uses it.
 */
#if defined(VELMO_BUILDING_LIBRARY)
#define VELMO_EXPORT Q_DECL_EXPORT
#else
#define VELMO_EXPORT Q_DECL_IMPORT
#endif
