#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Extracts the translatable texts of the library into po/libvelmo5.pot, the template that
# translators copy into po/LANG.po. Texts reach gettext through Velmo::translate(text) and
# Velmo::translate(context, text) (src/util/i18n.h); texts kept in tables and passed to
# translate() later are marked where they are written with VELMO_I18N_NOOP(text) or
# VELMO_I18N_NOOP2(context, text).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
version=$(sed -n 's/^project(Velmo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

find src -name '*.cpp' | LC_ALL=C sort >po/POTFILES
xgettext --from-code=UTF-8 --language=C++ --qt \
    --keyword= \
    --keyword=translate:1,1t --keyword=translate:1c,2,2t \
    --keyword=VELMO_I18N_NOOP:1 --keyword=VELMO_I18N_NOOP2:1c,2 \
    --add-comments=i18n: --sort-by-file \
    --package-name=libvelmo5 --package-version="$version" \
    --copyright-holder="The Velmo authors" \
    --files-from=po/POTFILES --output=po/libvelmo5.pot
rm po/POTFILES
echo "po/libvelmo5.pot: $(grep -c '^msgid "' po/libvelmo5.pot) entries (the first is the header)"
