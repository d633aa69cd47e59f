// SPDX-License-Identifier: LGPL-2.1-or-later
// Huge mailboxes and messages: each is read whole, nothing is lost, and the time grows with the
// size, not faster (n against 4n).
#include <velmo/mailbox.h>
#include <velmo/message.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

using namespace Velmo;

Q_DECLARE_METATYPE(MboxReader::Format)

namespace {

// Sanitizer builds run the big inputs smaller.
#if defined(__SANITIZE_ADDRESS__)
constexpr int sizeDivisor = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int sizeDivisor = 5;
#else
constexpr int sizeDivisor = 1;
#endif
#else
constexpr int sizeDivisor = 1;
#endif

// Every message of @p mailbox, read from a device.
QList<MboxMessage> readFromDevice(const QByteArray &mailbox, MboxReader::Format format)
{
    QBuffer device;
    device.setData(mailbox);
    device.open(QIODevice::ReadOnly);
    MboxReader reader(&device);
    reader.setFormat(format);
    QList<MboxMessage> messages;
    MboxMessage message;
    while (reader.next(message)) {
        messages << message;
    }
    return messages;
}

qint64 bestTime(const std::function<void()> &work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = qMin(best, clock.nsecsElapsed());
    }
    return best;
}

// Four times the input may take about four times as long; a quadratic step would take sixteen.
// The few milliseconds added keep timer noise on tiny inputs from deciding.
void verifyLinear(const std::function<void(int)> &work, int n)
{
    const qint64 small = bestTime([&] { work(n); });
    const qint64 large = bestTime([&] { work(4 * n); });
    QVERIFY2(large < 8 * small + 5000000,
        qPrintable(
            QStringLiteral("n: %1 ms, 4n: %2 ms").arg(QString::number(small / 1e6), QString::number(large / 1e6))));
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
    const int size = 100 * 1000 * 1000 / sizeDivisor;
    const QByteArray mailbox = "From a\nSubject: long\n\n" + QByteArray(size, 'x') + "\n\nFrom b\nSubject: after\n";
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
    const int count = 1000 * 1000 / sizeDivisor;
    const QByteArray mailbox = QByteArray("From a\n\n").repeated(count);
    const QList<MboxMessage> messages = readFromDevice(mailbox, MboxReader::Mboxrd);
    QCOMPARE(messages.size(), count);
    QCOMPARE(messages.last().offset(), qint64(8) * (count - 1));
    QVERIFY(messages.last().data().isEmpty());

    verifyLinear(
        [](int n) {
            const QByteArray box = QByteArray("From a\n\n").repeated(n);
            QCOMPARE(readFromDevice(box, MboxReader::Mboxrd).size(), n);
        },
        count / 4);
}

void MailboxSlowInputTest::hugeAddressList_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<MboxReader::Format>("format");
    QTest::newRow("one line") << QByteArray(", ") << MboxReader::Mboxrd;
    QTest::newRow("folded, the head scanned for a length") << QByteArray(",\n ") << MboxReader::Mboxcl2;
}

void MailboxSlowInputTest::hugeAddressList()
{
    QFETCH(QByteArray, separator);
    QFETCH(MboxReader::Format, format);
    // 80,000 addresses make a head of 2 MB.
    const auto mailbox = [&](int addresses) {
        return "From a\nTo: " + ("someone.else@example.org" + separator).repeated(addresses)
            + "last@example.org\nContent-Length: 5\n\nbody\n\nFrom b\n\n";
    };
    const int addresses = 80000 / sizeDivisor;
    const QList<MboxMessage> messages = readFromDevice(mailbox(addresses), format);
    QCOMPARE(messages.size(), 2);
    Message message;
    message.setContent(messages.at(0).data());
    message.parse();
    QCOMPARE(message.to()->addresses().size(), addresses + 1);
    QVERIFY(message.decodedContent().startsWith("body"));

    verifyLinear([&](int n) { QCOMPARE(readFromDevice(mailbox(n), format).size(), 2); }, addresses / 4);
}

QTEST_GUILESS_MAIN(MailboxSlowInputTest)
#include "mailbox_slowinput_test.moc"
