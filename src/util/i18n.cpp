// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/i18n.h"

#include <QByteArray>

#include <libintl.h>

namespace Velmo {

namespace {
constexpr const char translationDomain[] = "libvelmo5";
}

QString translate(const char *text) { return QString::fromUtf8(dgettext(translationDomain, text)); }

QString translate(const char *context, const char *text)
{
    // gettext stores a message with a context under "context EOT text".
    const QByteArray key = QByteArray(context) + '\004' + text;
    const char *translated = dgettext(translationDomain, key.constData());
    if (translated == key.constData()) {
        return QString::fromUtf8(text);
    }
    return QString::fromUtf8(translated);
}

} // namespace Velmo
