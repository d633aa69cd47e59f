// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mboxmessage_p.h"

#include "envelopeline_p.h"

namespace Velmo {

// Gives read access to one message that the splitter has filled in; the sender and date are not
// stored but worked out from the envelope line on each call.
MboxMessage::MboxMessage()
    : d(new MboxMessagePrivate)
{ }

MboxMessage::MboxMessage(const MboxMessage &other) = default;

MboxMessage::~MboxMessage() = default;

MboxMessage &MboxMessage::operator=(const MboxMessage &other) = default;

// The offset is -1 until the splitter sets it, so a message at offset 0 is not null.
bool MboxMessage::isNull() const { return d->offset < 0; }

QByteArray MboxMessage::data() const { return d->data; }

bool MboxMessage::hasEnvelope() const { return d->hasEnvelope; }

QByteArray MboxMessage::envelope() const { return d->envelope; }

QByteArray MboxMessage::envelopeSender() const { return Mbox::envelopeSender(d->envelope); }

QDateTime MboxMessage::envelopeDate() const { return Mbox::envelopeDate(d->envelope); }

qint64 MboxMessage::offset() const { return d->offset; }

qint64 MboxMessage::storedSize() const { return d->storedSize; }

} // namespace Velmo
