// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "messagesource.h"

#include <velmo/threading.h>

#include <QStringList>
#include <QVector>

namespace Velmo {
class Message;
}

namespace Inspect {

/**
 * The messages of a --threads run: what threading needs of each and a line to show for it, kept
 * while the inputs are read; the forest is made and drawn at the end.
 */
class ThreadList
{
public:
    void add(const RawMessage &raw, Velmo::Message &message);
    /** One line per node: the threads in the order of their first message, drawn as trees. */
    QStringList lines() const;

private:
    QVector<Velmo::ThreadItem> mItems;
    QStringList mLabels;
};

} // namespace Inspect
