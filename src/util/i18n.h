// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QString>

namespace Velmo {

// Translation through gettext, domain "libvelmo5". Without a bound catalogue the English text
// comes back unchanged. Arguments ("%1", "%2") are substituted by the caller with QString::arg.
QString translate(const char *text);
// The same for a message with a context (gettext's msgctxt).
QString translate(const char *context, const char *text);

} // namespace Velmo

// Marks a text kept in a table for extraction into the catalogue template; translate() it where
// it is used.
#define VELMO_I18N_NOOP(text) text
#define VELMO_I18N_NOOP2(context, text) context, text

namespace Velmo { } // namespace Velmo
