// SPDX-License-Identifier: LGPL-2.1-or-later
// The reading helpers on a hostile message: flowed text, reports, list fields, pieces and
// threads must all finish without fault.
#include <velmo/velmo.h>

#include <cstddef>
#include <cstdint>

using namespace Velmo;

namespace {

void readEveryPart(Message &message)
{
    QVector<Content *> pending {&message};
    int visited = 0;
    while (!pending.isEmpty() && ++visited < 1000) {
        Content *c = pending.takeLast();
        pending += c->contents();
        const QString text = Flowed::unflowedText(c);
        (void)Flowed::encode(Flowed::decode(text, true));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    Message message;
    message.setContent(input);
    message.parse();
    readEveryPart(message);
    (void)Reports::deliveryStatus(&message);
    (void)Reports::dispositionNotification(&message);
    (void)Reports::parseDeliveryStatus(input);
    (void)Reports::reportedMessage(&message);
    (void)MailingList::fromMessage(&message);
    (void)rejoinYencFile({&message, &message});
    (void)reassemblePartialMessage({&message});
    (void)isSigned(&message);
    (void)isEncrypted(&message);

    // Each line of the input as a message of a mailbox: "id refs... " with the rest as subject.
    QVector<ThreadItem> items;
    for (const QByteArray &line : input.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        ThreadItem item;
        item.messageId = words.value(0);
        for (int i = 1; i < words.size() && i < 20; ++i) {
            item.references.append(words.at(i));
        }
        item.subject = QString::fromLatin1(line);
        items.append(item);
    }
    (void)threadMessages(items, false);
    (void)threadMessages(items, true);
    return 0;
}
