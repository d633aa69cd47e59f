// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file velmo.h Everything the library offers, in one include. */

#include <velmo/charsetdetection.h>
#include <velmo/content.h>
#include <velmo/contentindex.h>
#include <velmo/dateformatter.h>
#include <velmo/flowedtext.h>
#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/htmltext.h>
#include <velmo/mailbox.h>
#include <velmo/mailinglist.h>
#include <velmo/mdn.h>
#include <velmo/message.h>
#include <velmo/newsarticle.h>
#include <velmo/partial.h>
#include <velmo/reports.h>
#include <velmo/textutils.h>
#include <velmo/threading.h>
#include <velmo/types.h>
#include <velmo/util.h>
#include <velmo/velmo_export.h>
#include <velmo/version.h>
