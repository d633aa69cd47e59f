// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <velmo/mailbox.h>

#include <QSharedData>

namespace Velmo {

class MboxMessagePrivate : public QSharedData
{
public:
    QByteArray data;
    // The envelope line after "From ", without its line end.
    QByteArray envelope;
    qint64 offset = -1;
    qint64 storedSize = 0;
    bool hasEnvelope = false;
};

} // namespace Velmo
