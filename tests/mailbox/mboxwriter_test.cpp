// SPDX-License-Identifier: LGPL-2.1-or-later
// Writing mboxes: quoting, envelope lines, appending to what is there, and reading back what
// was written.
#include <velmo/mailbox.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Velmo;

namespace {

// Checks MboxWriter by the exact bytes it leaves on a device, and MboxReader by what it makes of
// those bytes. The rows of the data functions feed tests that write into a QBuffer, while the two
// tests without rows cover a real file and devices that refuse data. readBack() is the shared way
// from a mailbox back to its messages. The expected envelope lines spell out this date as text, so
// a change here has to be made in those strings too.
const QDateTime written(QDate(2026, 12, 22), QTime(10, 0), Qt::UTC);

// Gives the contents of the messages in order, without their envelope lines. The rule has to be
// set before the first next(), since it decides which lines start a message.
QList<QByteArray> readBack(const QByteArray &mailbox, MboxReader::EnvelopeRule rule = MboxReader::AnyFromLine)
{
    MboxReader reader(mailbox);
    reader.setEnvelopeRule(rule);
    QList<QByteArray> messages;
    MboxMessage message;
    while (reader.next(message)) {
        messages << message.data();
    }
    return messages;
}

} // namespace

class MboxWriterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void envelopeLine_data();
    void envelopeLine();
    void appendsAfterWhatIsThere_data();
    void appendsAfterWhatIsThere();
    void appendsToAFile();
    void failedWrite();
};

// Each row holds a message, the bytes expected between its envelope line and the separating empty
// line, and what a reader returns for them. The last two differ where "From " lines are quoted or
// line ends are converted.
void MboxWriterTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("readBack");

    QTest::newRow("plain") << QByteArray("Subject: a\n\nbody\n") << QByteArray("Subject: a\n\nbody\n")
                           << QByteArray("Subject: a\n\nbody\n");
    // A line of zero or more '>' followed by "From " gets one more '>', and reading takes one away
    // again. Lines that already start with '>' must be quoted too, or ">From y" would come back as
    // "From y". "Fromage" and a bare "From" lack the blank and stay as they are.
    QTest::newRow("From lines quoted") << QByteArray("Subject: a\n\nFrom x\n>From y\n>>From z\n>Fromage\nFrom\n")
                                       << QByteArray("Subject: a\n\n>From x\n>>From y\n>>>From z\n>Fromage\nFrom\n")
                                       << QByteArray("Subject: a\n\nFrom x\n>From y\n>>From z\n>Fromage\nFrom\n");
    QTest::newRow("From on the first line")
        << QByteArray("From x\n") << QByteArray(">From x\n") << QByteArray("From x\n");
    // The writer completes an unfinished last line, because the separating empty line could not
    // follow it otherwise. The added line end stays when the message is read back.
    QTest::newRow("From on the last line, no line end")
        << QByteArray("Subject: a\n\nFrom x") << QByteArray("Subject: a\n\n>From x\n")
        << QByteArray("Subject: a\n\nFrom x\n");
    // The reader may take away only the one empty line that the writer added, so the message keeps
    // its own two.
    QTest::newRow("ends in empty lines") << QByteArray("Subject: a\n\nx\n\n\n") << QByteArray("Subject: a\n\nx\n\n\n")
                                         << QByteArray("Subject: a\n\nx\n\n\n");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("one line end") << QByteArray("\n") << QByteArray("\n") << QByteArray("\n");
    // The lengths are given because a QByteArray made from a plain literal ends at the first NUL.
    // Quoting adds one byte, from 10 to 11.
    QTest::newRow("NUL bytes") << QByteArray("a\0\nFrom \0\n", 10) << QByteArray("a\0\n>From \0\n", 11)
                               << QByteArray("a\0\nFrom \0\n", 10);
    QTest::newRow("CR LF read back as LF")
        << QByteArray("Subject: a\r\n\r\nFrom x\r\n") << QByteArray("Subject: a\r\n\r\n>From x\r\n")
        << QByteArray("Subject: a\n\nFrom x\n");
}

void MboxWriterTest::roundTrip()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, readBack);

    QBuffer device;
    device.open(QIODevice::WriteOnly);
    MboxWriter writer(&device);
    // A second message behind the first shows that the separator is right and that the end of the
    // first message is not lost or moved.
    const QByteArray other = "Subject: other\n\nFrom here\n";
    QVERIFY(writer.write(message, "a@example.org", written));
    QVERIFY(writer.write(other, "b@example.org", written));
    const QByteArray envelope = "From a@example.org Tue Dec 22 10:00:00 2026\n";
    QCOMPARE(device.data(),
        envelope + stored + "\nFrom b@example.org Tue Dec 22 10:00:00 2026\nSubject: other\n\n>From here\n\n");
    // The :: is needed because QFETCH declares a local variable readBack that hides the function.
    // Both rules must find the same two messages, so no quoted line may pass for an envelope line
    // even where any "From " line counts.
    QCOMPARE(::readBack(device.data()), (QList<QByteArray> {readBack, other}));
    QCOMPARE(::readBack(device.data(), MboxReader::StrictFromLine), (QList<QByteArray> {readBack, other}));
}

void MboxWriterTest::envelopeLine_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QByteArray>("line");

    // Holds both headers with different addresses, so the rows show the order of preference: the
    // given sender first, then Return-Path, then From.
    const QByteArray head = "Return-Path: <bounce@example.org>\nFrom: Anna <anna@example.org>\n\nbody\n";
    QTest::newRow("given sender") << head << QByteArray("x@example.net") << written
                                  << QByteArray("From x@example.net Tue Dec 22 10:00:00 2026");
    QTest::newRow("Return-Path") << head << QByteArray() << written
                                 << QByteArray("From bounce@example.org Tue Dec 22 10:00:00 2026");
    QTest::newRow("no Return-Path, From")
        << QByteArray("From: =?utf-8?q?J=C3=B6rg?= <j@example.org>, k@example.org\r\n\r\n") << QByteArray() << written
        << QByteArray("From j@example.org Tue Dec 22 10:00:00 2026");
    // An empty Return-Path is an answer and not a missing header, so the From address must not be
    // used in its place.
    QTest::newRow("null Return-Path: a bounce")
        << QByteArray("Return-Path: <>\r\nFrom: Mail Delivery System <postmaster@example.org>\r\n\r\n") << QByteArray()
        << written << QByteArray("From MAILER-DAEMON Tue Dec 22 10:00:00 2026");
    QTest::newRow("From in the body only") << QByteArray("Subject: a\n\nFrom: a@example.org\n") << QByteArray()
                                           << written << QByteArray("From MAILER-DAEMON Tue Dec 22 10:00:00 2026");
    // Blank, LF, CR and DEL each become an underscore. A line break left in the sender would end
    // the envelope line early and put a second "From " line into the mailbox.
    QTest::newRow("blanks and line breaks in the sender")
        << QByteArray() << QByteArray("a b\nFrom evil\r\x7f") << written
        << QByteArray("From a_b_From_evil__ Tue Dec 22 10:00:00 2026");
    // 00:30:05 on 1 March, one hour ahead of UTC, is 23:30:05 on 29 February, so day, month and
    // weekday all change with the conversion.
    QTest::newRow("date in UTC, day padded")
        << QByteArray() << QByteArray("a") << QDateTime(QDate(2024, 3, 1), QTime(0, 30, 5), Qt::OffsetFromUTC, 3600)
        << QByteArray("From a Thu Feb 29 23:30:05 2024");
}

void MboxWriterTest::envelopeLine()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, sender);
    QFETCH(QDateTime, date);
    QFETCH(QByteArray, line);

    QBuffer device;
    device.open(QIODevice::WriteOnly);
    MboxWriter writer(&device);
    QVERIFY(writer.write(message, sender, date));
    QCOMPARE(device.data().left(device.data().indexOf('\n')), line);
    // Reading the envelope back shows that the reader understands the date as the writer spells
    // it, including for rows whose message is empty.
    MboxReader reader(device.data());
    MboxMessage read;
    QVERIFY(reader.next(read));
    QCOMPARE(read.envelopeDate(), date.toUTC());
}

// The column "added" holds the line ends the writer must supply so that exactly one empty line
// stands before its envelope line. An empty mailbox needs none.
void MboxWriterTest::appendsAfterWhatIsThere_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("added");
    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("a separated message") << QByteArray("From a\nx\n\n") << QByteArray();
    QTest::newRow("no empty line at the end") << QByteArray("From a\nx\n") << QByteArray("\n");
    QTest::newRow("no line end at the end") << QByteArray("From a\nx") << QByteArray("\n\n");
}

void MboxWriterTest::appendsAfterWhatIsThere()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, added);
    QByteArray data = before;
    QBuffer device(&data);
    device.open(QIODevice::ReadWrite);
    // A QBuffer opened without Append starts at position 0, where the new message would overwrite
    // the old one. It is open for reading as well, since the end of the existing data can be
    // learned only from the device.
    device.seek(before.size());
    MboxWriter writer(&device);
    QVERIFY(writer.write("Subject: new\n", "b", written));
    QCOMPARE(data, before + added + "From b Tue Dec 22 10:00:00 2026\nSubject: new\n\n");
    QCOMPARE(readBack(data).last(), QByteArray("Subject: new\n"));
}

void MboxWriterTest::appendsToAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("box"));
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("From a\nSubject: old\n");
    existing.close();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    MboxWriter writer(&file);
    QVERIFY(writer.write("Subject: new\n", "b", written));
    QVERIFY(writer.errorString().isEmpty());
    // Closing flushes what QFile still buffers, so the read below sees the whole message. The old
    // content ends in a single LF, hence one more before the new envelope line.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("From a\nSubject: old\n\nFrom b Tue Dec 22 10:00:00 2026\nSubject: new\n\n"));
}

void MboxWriterTest::failedWrite()
{
    QFile full(QStringLiteral("/dev/full"));
    // Writes to /dev/full fail as on a full disk. Without Unbuffered, QFile could accept the bytes
    // into its buffer and report the failure only at a later flush.
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        QSKIP("no /dev/full here");
    }
    MboxWriter writer(&full);
    QVERIFY(!writer.write("Subject: a\n\nbody\n", "a", written));
    QVERIFY(!writer.errorString().isEmpty());

    // Here the device itself refuses the write because of its open mode, and the writer must
    // report that in the same way: false and an error text.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    MboxWriter refused(&readOnly);
    QVERIFY(!refused.write("Subject: a\n", "a", written));
    QVERIFY(!refused.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(MboxWriterTest)
#include "mboxwriter_test.moc"
