// SPDX-License-Identifier: LGPL-2.1-or-later
// The mbox reader on any bytes: the first byte picks the format and the envelope rule; the rest
// is read from memory and from a device that hands out a few bytes per read, which must agree,
// and the messages must tile the mailbox from the first one to the end. Written again with
// MboxWriter, the messages read back unchanged.
#include "mboxtestdevices.h"

#include <velmo/mailbox.h>

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Velmo;

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

QList<MboxMessage> readAll(MboxReader &reader, MboxReader::Format format, MboxReader::EnvelopeRule rule)
{
    reader.setFormat(format);
    reader.setEnvelopeRule(rule);
    QList<MboxMessage> messages;
    MboxMessage message;
    while (reader.next(message)) {
        (void)message.envelopeSender();
        (void)message.envelopeDate();
        messages << message;
    }
    require(reader.atEnd() && reader.error() == MboxReader::NoError);
    return messages;
}

// What the writer keeps of a message: all of it, with a line end added where the last one is
// missing. Messages with CR are left out: a CR before an added line end would make a CR LF.
void requireRoundTrip(const QList<MboxMessage> &messages)
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    MboxWriter writer(&device);
    QList<QByteArray> expected;
    for (const MboxMessage &message : messages) {
        QByteArray data = message.data();
        if (data.contains('\r')) {
            continue;
        }
        require(writer.write(data, message.envelopeSender(), message.envelopeDate()));
        if (!data.isEmpty() && !data.endsWith('\n')) {
            data += '\n';
        }
        expected << data;
    }
    MboxReader reader(device.data());
    MboxMessage read;
    for (const QByteArray &data : expected) {
        require(reader.next(read) && read.data() == data);
    }
    require(!reader.next(read));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const auto format = MboxReader::Format(data[0] & 3);
    const auto rule = MboxReader::EnvelopeRule((data[0] >> 2) & 1);
    const QByteArray mailbox(reinterpret_cast<const char *>(data + 1), int(size - 1));

    MboxReader inMemory(reinterpret_cast<const uchar *>(mailbox.constData()), mailbox.size());
    const QList<MboxMessage> fromMemory = readAll(inMemory, format, rule);
    TrickleDevice device(mailbox);
    MboxReader fromDevice(&device);
    const QList<MboxMessage> streamed = readAll(fromDevice, format, rule);

    require(fromMemory.size() == streamed.size());
    for (int i = 0; i < fromMemory.size(); ++i) {
        const MboxMessage &message = fromMemory.at(i);
        require(message.data() == streamed.at(i).data() && message.envelope() == streamed.at(i).envelope());
        require(message.offset() == streamed.at(i).offset() && message.storedSize() == streamed.at(i).storedSize());
        const qint64 next = i + 1 < fromMemory.size() ? fromMemory.at(i + 1).offset() : mailbox.size();
        require(message.storedSize() > 0 || message.offset() == mailbox.size());
        require(message.offset() + message.storedSize() == next);
    }
    requireRoundTrip(fromMemory);
    return 0;
}
