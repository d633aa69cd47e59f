// SPDX-License-Identifier: LGPL-2.1-or-later
// Inputs as velmo-inspect reads them: single files, mboxes (split by the library's reader),
// Maildir folders.
#include "messagesource.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Inspect;

// Checks MessageSource by placing inputs in a temporary directory, opening them by path and
// calling next() until the messages run out. The table in split_data() feeds split(), which
// compares message bytes, offsets and byte counts, while the other tests cover failures of open(),
// mbox envelopes and Maildir folders. The tests share one directory, so the entry names they use
// in it must stay distinct.
class MessageSourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void reportsUnreadableInput_data();
    void reportsUnreadableInput();
    void envelopeOfMboxMessages();
    void maildirFolder();

private:
    // Removed with its contents when the test object is destroyed. Nothing may create missing.eml
    // in it, or new/, cur/ and tmp/ directly at its top, because reportsUnreadableInput() needs
    // the file to be absent and the directory itself to be no Maildir.
    QTemporaryDir mDir;
};

void MessageSourceTest::split_data()
{
    // Each row streams its values in this column order, and split() fetches them by the same names
    // and types, so a change here has to be made in both places.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("forceMbox");
    QTest::addColumn<bool>("expectMbox");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QList<qint64>>("offsets");

    const QByteArray one = "Subject: a\n\nbody a\n";
    QTest::newRow("single message") << one << false << false << QList<QByteArray> {one} << QList<qint64> {0};
    QTest::newRow("single message CRLF") << QByteArray("Subject: a\r\n\r\nbody a\r\n") << false << false
                                         << QList<QByteArray> {one} << QList<qint64> {0};
    // With detection an empty file is one message of no bytes. The same input forced to mbox,
    // further down, holds no message at all.
    QTest::newRow("empty file") << QByteArray() << false << false << QList<QByteArray> {QByteArray()}
                                << QList<qint64> {0};
    QTest::newRow("From inside a message file stays")
        << QByteArray("Subject: a\n\nFrom here\n") << false << false << QList<QByteArray> {"Subject: a\n\nFrom here\n"}
        << QList<qint64> {0};
    QTest::newRow("two messages, separator line dropped")
        << QByteArray("From a@b Mon Jan  1 00:00:00 2024\nSubject: a\n\nbody a\n\n"
                      "From c@d Mon Jan  1 00:00:00 2024\nSubject: c\n\nbody c\n\n")
        << false << true << QList<QByteArray> {one, "Subject: c\n\nbody c\n"} << QList<qint64> {0, 54};
    QTest::newRow("From line without empty line before starts a message")
        << QByteArray("From a\nSubject: a\n\nline\nFrom me\nSubject: b\n") << false << true
        << QList<QByteArray> {"Subject: a\n\nline\n", "Subject: b\n"} << QList<qint64> {0, 24};
    // One ">" is removed from lines where a run of ">" is followed by "From " with its space.
    // ">>From y" therefore keeps one, and ">Fromage" is untouched.
    QTest::newRow("mboxrd unquoting") << QByteArray("From a\nSubject: a\n\n>From x\n>>From y\n>Fromage\n") << false
                                      << true << QList<QByteArray> {"Subject: a\n\nFrom x\n>From y\n>Fromage\n"}
                                      << QList<qint64> {0};
    // Messages come out with LF, but offsets count the bytes on disk with their CRs: 8 + 12 + 2 +
    // 8 + 2 = 32.
    QTest::newRow("CRLF mbox") << QByteArray("From a\r\nSubject: a\r\n\r\nbody a\r\n\r\nFrom b\r\nSubject: b\r\n\r\nx")
                               << false << true << QList<QByteArray> {one, "Subject: b\n\nx"} << QList<qint64> {0, 32};
    // The only line after the first envelope is the empty one that precedes the next envelope. It
    // is dropped as a separator, which leaves a message of no bytes and puts the second at 7 + 1 =
    // 8.
    QTest::newRow("empty message between envelopes")
        << QByteArray("From a\n\nFrom b\nSubject: b\n\nx\n") << false << true
        << QList<QByteArray> {QByteArray(), "Subject: b\n\nx\n"} << QList<qint64> {0, 8};
    QTest::newRow("forced mbox without envelope")
        << QByteArray("Subject: a\n\nbody a\n\nFrom b\nSubject: b\n\nx\n") << true << true
        << QList<QByteArray> {one, "Subject: b\n\nx\n"} << QList<qint64> {0, 20};
    QTest::newRow("forced mbox, empty input")
        << QByteArray() << true << true << QList<QByteArray> {} << QList<qint64> {};
    QTest::newRow("quoting is left alone outside an mbox")
        << QByteArray("Subject: a\n\n>From x\n") << false << false << QList<QByteArray> {"Subject: a\n\n>From x\n"}
        << QList<qint64> {0};
}

void MessageSourceTest::split()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, forceMbox);
    QFETCH(bool, expectMbox);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QList<qint64>, offsets);

    const QString path = mDir.filePath(QStringLiteral("input"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(input);
    // Closing flushes the buffered bytes, so the source opened below sees the whole input.
    file.close();

    MessageSource source;
    QVERIFY(source.open(path, forceMbox ? MessageSource::Format::Mbox : MessageSource::Format::Detect));
    QCOMPARE(source.isMailbox(), expectMbox);
    QList<QByteArray> read;
    QList<qint64> readOffsets;
    RawMessage message;
    while (source.next(message)) {
        read << message.bytes;
        readOffsets << message.offset;
        // Numbers start at 1, and the message has already been appended to the list, so the list
        // size is the number expected.
        QCOMPARE(message.number, read.size());
        QCOMPARE(message.source, path);
        QCOMPARE(message.input, path);
        QCOMPARE(message.fromMbox, expectMbox);
    }
    // Distinguishes a loop that ended at the end of the input from one that a read error cut
    // short.
    QVERIFY(source.errorString().isEmpty());
    QCOMPARE(read, messages);
    QCOMPARE(readOffsets, offsets);
    // Counts what was consumed from the file, including the CRs, envelopes and separator lines
    // that appear in no message.
    QCOMPARE(source.bytesRead(), qint64(input.size()));
}

void MessageSourceTest::reportsUnreadableInput_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << mDir.filePath(QStringLiteral("missing.eml")) << QStringLiteral("No such file");
    QTest::newRow("directory") << mDir.path() << QStringLiteral("not a Maildir folder");
}

void MessageSourceTest::reportsUnreadableInput()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    MessageSource source;
    QVERIFY(!source.open(path));
    // Only a fragment is compared, ignoring case, and the full error text is printed on a
    // mismatch.
    QVERIFY2(source.errorString().contains(reason, Qt::CaseInsensitive), qPrintable(source.errorString()));
}

void MessageSourceTest::envelopeOfMboxMessages()
{
    const QString path = mDir.filePath(QStringLiteral("envelopes"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("From a@example.org Fri Mar  1 10:15:00 2024\nSubject: a\n\nFrom - \nSubject: b\n");
    file.close();
    MessageSource source;
    QVERIFY(source.open(path));
    RawMessage message;
    QVERIFY(source.next(message));
    QCOMPARE(message.envelopeSender, QByteArray("a@example.org"));
    QCOMPARE(message.envelopeDate, QDateTime(QDate(2024, 3, 1), QTime(10, 15), Qt::UTC));
    // The same RawMessage is reused on purpose: its date is valid from the first message, so
    // next() must clear it when the envelope has none.
    QVERIFY(source.next(message));
    QCOMPARE(message.envelopeSender, QByteArray("-"));
    QVERIFY(!message.envelopeDate.isValid());
}

void MessageSourceTest::maildirFolder()
{
    const QString path = mDir.filePath(QStringLiteral("Maildir"));
    Velmo::Maildir maildir(path);
    QVERIFY(maildir.create());
    // Delivered first but expected second below: the entry without the Seen flag is read ahead of
    // it, so delivery order does not decide.
    const Velmo::MaildirEntry seen = maildir.deliver("Subject: seen\r\n\r\nbody\r\n", Velmo::Maildir::Seen);
    const Velmo::MaildirEntry fresh = maildir.deliver("Subject: new\n\nbody\n");

    MessageSource source;
    QVERIFY(source.open(path));
    QVERIFY(source.isMailbox());
    // A folder has no single size to report, and -1 stands for an unknown total.
    QCOMPARE(source.totalBytes(), qint64(-1));
    RawMessage message;
    QVERIFY(source.next(message));
    QCOMPARE(message.bytes, QByteArray("Subject: new\n\nbody\n"));
    // For a folder, source names the file of the single entry while input stays the path that was
    // opened. For a plain file, split() expects both to be equal.
    QCOMPARE(message.source, fresh.filePath());
    QCOMPARE(message.input, path);
    QCOMPARE(message.number, 1);
    QVERIFY(!message.fromMbox);
    QVERIFY(source.next(message));
    QCOMPARE(message.bytes, QByteArray("Subject: seen\n\nbody\n"));
    QCOMPARE(message.source, seen.filePath());
    QCOMPARE(message.number, 2);
    QVERIFY(!source.next(message));
    QVERIFY(source.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(MessageSourceTest)
#include "messagesource_test.moc"
