// SPDX-License-Identifier: LGPL-2.1-or-later
// Huge mailboxes and messages: each is read whole, nothing is lost, and the time grows with the
// size, not faster (n against 4n).
#include <velmo/mailbox.h>
#include <velmo/message.h>

#include "testsupport.h"

#include <QBuffer>
#include <QTest>

using namespace Velmo;

// Lets QTest carry the format in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(MboxReader::Format)

namespace {

// Every message of @p mailbox, read from a device.
QList<MboxMessage> readFromDevice(const QByteArray &mailbox, MboxReader::Format format)
{
    QBuffer device;
    device.setData(mailbox);
    device.open(QIODevice::ReadOnly);
    MboxReader reader(&device);
    // The format is set before the first next(), so that the whole mailbox is read by the same
    // rules.
    reader.setFormat(format);
    QList<MboxMessage> messages;
    MboxMessage message;
    while (reader.next(message)) {
        messages << message;
    }
    return messages;
}

} // namespace

class MailboxSlowInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineOf100MB();
    void millionEmptyMessages();
    void hugeAddressList_data();
    void hugeAddressList();
};

void MailboxSlowInputTest::lineOf100MB()
{
    const int size = TestSupport::scaled(100 * 1000 * 1000);
    // The sizes expected below follow from this text. The first message is "Subject: long\n" (14
    // bytes), an empty line (1), the long line and its line end (1): size + 16. The second
    // envelope line starts after "From a\n" (7), those bytes and the separating empty line (1):
    // size + 24.
    const QByteArray mailbox = "From a\nSubject: long\n\n" + QByteArray(size, 'x') + "\n\nFrom b\nSubject: after\n";
    // No message here has a Content-Length, so Mboxcl2 must find the same boundaries as Mboxrd.
    for (const MboxReader::Format format : {MboxReader::Mboxrd, MboxReader::Mboxcl2}) {
        const QList<MboxMessage> messages = readFromDevice(mailbox, format);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).data().size(), size + 16);
        QCOMPARE(messages.at(1).offset(), qint64(size + 24));
        QCOMPARE(messages.at(1).data(), QByteArray("Subject: after\n"));
    }
    MboxReader inMemory(reinterpret_cast<const uchar *>(mailbox.constData()), mailbox.size());
    MboxMessage first;
    QVERIFY(inMemory.next(first));
    QCOMPARE(first.data().size(), size + 16);
}

void MailboxSlowInputTest::millionEmptyMessages()
{
    const int count = TestSupport::scaled(1000 * 1000);
    // One unit is 8 bytes: a 7 byte envelope line and the empty line that separates it from the
    // next. The messages are therefore empty, and the last of 1,000,000 starts at 8 * 999,999 =
    // 7,999,992.
    const QByteArray mailbox = QByteArray("From a\n\n").repeated(count);
    const QList<MboxMessage> messages = readFromDevice(mailbox, MboxReader::Mboxrd);
    QCOMPARE(messages.size(), count);
    QCOMPARE(messages.last().offset(), qint64(8) * (count - 1));
    QVERIFY(messages.last().data().isEmpty());

    // A failing QCOMPARE returns from the lambda only, but the test is still marked as failed.
    // Dividing the size by 8 gives back the number of messages.
    const auto growth = TestSupport::measureGrowth(
        250 * 1000, [](int n) { return QByteArray("From a\n\n").repeated(n); },
        [](const QByteArray &box) { QCOMPARE(readFromDevice(box, MboxReader::Mboxrd).size(), box.size() / 8); });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

void MailboxSlowInputTest::hugeAddressList_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<MboxReader::Format>("format");
    QTest::newRow("one line") << QByteArray(", ") << MboxReader::Mboxrd;
    // The length field stands behind all the folded address lines, so the reader has to pass them
    // to find it.
    QTest::newRow("folded, the head scanned for a length") << QByteArray(",\n ") << MboxReader::Mboxcl2;
}

void MailboxSlowInputTest::hugeAddressList()
{
    QFETCH(QByteArray, separator);
    QFETCH(MboxReader::Format, format);
    // 80,000 addresses make a head of 2 MB.
    const auto mailbox = [&](int addresses) {
        // The Content-Length of 5 covers "body\n"; the empty line after it separates the messages
        // and is not counted.
        return "From a\nTo: " + ("someone.else@example.org" + separator).repeated(addresses)
            + "last@example.org\nContent-Length: 5\n\nbody\n\nFrom b\n\n";
    };
    const int addresses = TestSupport::scaled(80000);
    const QList<MboxMessage> messages = readFromDevice(mailbox(addresses), format);
    QCOMPARE(messages.size(), 2);
    Message message;
    message.setContent(messages.at(0).data());
    message.parse();
    QCOMPARE(message.to()->addresses().size(), addresses + 1);
    QVERIFY(message.decodedContent().startsWith("body"));

    const auto growth = TestSupport::measureGrowth(
        20000, mailbox, [&](const QByteArray &box) { QCOMPARE(readFromDevice(box, format).size(), 2); });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

QTEST_GUILESS_MAIN(MailboxSlowInputTest)
#include "mailbox_slowinput_test.moc"
