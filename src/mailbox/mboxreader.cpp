// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mboxsplitter_p.h"

namespace Velmo {

// Wraps a device, raw memory or a byte array in a source and hands it to one splitter, which holds
// all the reading state and does the work of each call here.
MboxReader::MboxReader(QIODevice *device)
    : d(new MboxSplitter(std::make_unique<Mbox::DeviceSource>(device)))
{ }

// Messages that need no rewriting are views of this memory, so it must outlive them.
MboxReader::MboxReader(const uchar *data, qint64 size)
    : d(new MboxSplitter(std::make_unique<Mbox::MemorySource>(reinterpret_cast<const char *>(data), size, true)))
{ }

// The source shares the array, which keeps the pointer valid if the caller's copy changes or goes.
MboxReader::MboxReader(const QByteArray &mailbox)
    : d(new MboxSplitter(std::make_unique<Mbox::MemorySource>(mailbox.constData(), mailbox.size(), false, mailbox)))
{ }

MboxReader::~MboxReader() = default;

MboxReader::Format MboxReader::format() const { return d->format; }

void MboxReader::setFormat(Format format) { d->format = format; }

MboxReader::EnvelopeRule MboxReader::envelopeRule() const { return d->rule; }

void MboxReader::setEnvelopeRule(EnvelopeRule rule) { d->rule = rule; }

bool MboxReader::next(MboxMessage &message) { return d->next(message); }

// Still false after the last message; true once next() has returned false.
bool MboxReader::atEnd() const { return d->atEnd(); }

qint64 MboxReader::position() const { return d->position(); }

bool MboxReader::seek(qint64 offset) { return d->seek(offset); }

MboxReader::Error MboxReader::error() const { return d->error(); }

QString MboxReader::errorString() const { return d->errorString(); }

qint64 MboxReader::errorOffset() const { return d->errorOffset(); }

} // namespace Velmo
