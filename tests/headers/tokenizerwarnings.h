// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Tokenizer warnings are debug messages of the library's category, off by default and turned off
// by the test environment's logging rules. A category filter runs after every rule, so installing
// this one lets QTest::ignoreMessage see them whatever the environment says.

#include "util/logging.h"

#include <QLoggingCategory>

namespace TokenizerWarnings {

inline QLoggingCategory::CategoryFilter &previousFilter()
{
    static QLoggingCategory::CategoryFilter filter = nullptr;
    return filter;
}

// Taken before the filter is installed: the filter runs under the logging registry's lock, so it
// must not create the category itself.
inline const char *&velmoCategoryName()
{
    static const char *name = nullptr;
    return name;
}

inline void enableVelmoDebug(QLoggingCategory *category)
{
    if (previousFilter()) {
        previousFilter()(category);
    }
    if (qstrcmp(category->categoryName(), velmoCategoryName()) == 0) {
        category->setEnabled(QtDebugMsg, true);
    }
}

// Call once, in initTestCase().
inline void enable()
{
    velmoCategoryName() = VELMO_LOG().categoryName();
    previousFilter() = QLoggingCategory::installFilter(enableVelmoDebug);
}

} // namespace TokenizerWarnings
