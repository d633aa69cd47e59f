// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading mboxes: envelope rules, formats and quoting, odd input, seeking, views of mapped
// memory, failures, and offsets beyond 4 GiB.
#include "mboxtestdevices.h"

#include <velmo/mailbox.h>

#include "mailbox/mboxsplitter_p.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QTest>

using namespace Velmo;

// Drives the mbox reader over small literal mailboxes and over sources of several GiB, and
// compares the bytes, offsets and errors it reports with values worked out by hand. Table-driven
// slots get their rows from the function of the same name ending in _data. The splitting tests go
// through readThrough(), which builds one reader per kind of source and collects its messages with
// readAll(), so that every kind must give the same result. Later tests hold a reader themselves to
// check seeking, views versus copies, and the state after a failure. The size limit is tested one
// layer down, on the splitter, where it can be lowered. Data read from mapped memory may point
// into it, so the memory has to outlive the results.
Q_DECLARE_METATYPE(MboxReader::Format)
Q_DECLARE_METATYPE(MboxReader::EnvelopeRule)

namespace {

// The lists run in parallel: index i in each belongs to the same message. The exception is the
// error text that readThrough() may append to data, which has no counterpart in the others.
struct Read
{
    QList<QByteArray> data;
    QList<QByteArray> envelopes;
    QList<qint64> offsets;
    QList<qint64> storedSizes;
};

// Stops when next() returns false, which happens at the end of the mailbox and on an error alike.
// A caller that must tell them apart has to ask reader.error() afterwards.
Read readAll(MboxReader &reader)
{
    Read read;
    MboxMessage message;
    while (reader.next(message)) {
        read.data << message.data();
        read.envelopes << message.envelope();
        read.offsets << message.offset();
        read.storedSizes << message.storedSize();
    }
    return read;
}

// The same mailbox through every kind of source: a file-like device, a device that hands out a
// few bytes at a time, mapped memory and an array.
enum class SourceKind { Buffer, Trickle, Memory, Array };

// Both devices are declared before the reader, so they are destroyed after it and it never holds a
// dangling device. For SourceKind::Memory the returned data can point into mailbox, so the caller
// must keep mailbox alive and unchanged while it uses the result.
Read readThrough(SourceKind kind, const QByteArray &mailbox, MboxReader::Format format, MboxReader::EnvelopeRule rule)
{
    QBuffer buffer;
    buffer.setData(mailbox);
    buffer.open(QIODevice::ReadOnly);
    TrickleDevice trickle(mailbox);
    std::unique_ptr<MboxReader> reader;
    switch (kind) {
    case SourceKind::Buffer:
        reader = std::make_unique<MboxReader>(&buffer);
        break;
    case SourceKind::Trickle:
        reader = std::make_unique<MboxReader>(&trickle);
        break;
    case SourceKind::Memory:
        reader = std::make_unique<MboxReader>(reinterpret_cast<const uchar *>(mailbox.constData()), mailbox.size());
        break;
    case SourceKind::Array:
        reader = std::make_unique<MboxReader>(mailbox);
        break;
    }
    // Format and rule are set before the first next(), so that they hold from the first message
    // on.
    reader->setFormat(format);
    reader->setEnvelopeRule(rule);
    Read read = readAll(*reader);
    if (reader->error() != MboxReader::NoError) {
        // An error becomes one more entry in the data. This helper returns a value, so it cannot
        // use QVERIFY; the extra entry makes the caller's comparison fail instead, and the text
        // shows up in its output.
        read.data << "error: " + reader->errorString().toUtf8();
    }
    return read;
}

// 44 bytes with its line end. Offsets written as numbers in split_data() depend on that: 44 + 20
// bytes of message and separator give the 64 of the first rows. A change of length here moves
// them.
const QByteArray envelope = "From a@example.org Tue Dec 22 10:00:00 2026\n";

} // namespace

// Qt Test runs the private slots as test functions and pairs each one with its _data slot by name,
// so the two must be renamed together.
class MboxReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void linesOfInterestAnywhere();
    void envelopeFields_data();
    void envelopeFields();
    void seekBackToAMessage();
    void seekRefused();
    void mappedMemoryIsViewed();
    void readErrorNamesTheMessage();
    void deviceNotOpen();
    void tooLargeMessage_data();
    void tooLargeMessage();
    void contentLengthLooksAhead();
    void offsetsBeyond4GiB_data();
    void offsetsBeyond4GiB();
    void mappedFileBeyond4GiB();
};

// Each row gives the data expected after unquoting and line end conversion, but offsets in the raw
// mailbox, where quotes, CRs and separators still count.
void MboxReaderTest::split_data()
{
    QTest::addColumn<QByteArray>("mailbox");
    QTest::addColumn<MboxReader::Format>("format");
    QTest::addColumn<MboxReader::EnvelopeRule>("rule");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QList<qint64>>("offsets");

    const auto rd = MboxReader::Mboxrd;
    const auto o = MboxReader::Mboxo;
    const auto cl = MboxReader::Mboxcl;
    const auto cl2 = MboxReader::Mboxcl2;
    const auto any = MboxReader::AnyFromLine;
    const auto strict = MboxReader::StrictFromLine;
    using Messages = QList<QByteArray>;
    using Offsets = QList<qint64>;

    // Envelope rules
    const QByteArray separated = envelope + "Subject: a\n\nbody a\n\n" + envelope + "Subject: b\n\nbody b\n\n";
    QTest::newRow("empty line before From")
        << separated << rd << any << Messages {"Subject: a\n\nbody a\n", "Subject: b\n\nbody b\n"} << Offsets {0, 64};
    QTest::newRow("empty line before From, strict")
        << separated << rd << strict << Messages {"Subject: a\n\nbody a\n", "Subject: b\n\nbody b\n"}
        << Offsets {0, 64};
    // Neither envelope has a date, so only the rule decides: any From line starts a message at 7 +
    // 11 + 1 + 7 = 26, while the strict rule leaves "From b" in the first body.
    const QByteArray adjacent = "From a\nSubject: a\n\nbody a\nFrom b\nSubject: b\n\nbody b\n";
    QTest::newRow("no empty line before From")
        << adjacent << rd << any << Messages {"Subject: a\n\nbody a\n", "Subject: b\n\nbody b\n"} << Offsets {0, 26};
    QTest::newRow("no empty line before From, strict")
        << adjacent << rd << strict << Messages {"Subject: a\n\nbody a\nFrom b\nSubject: b\n\nbody b\n"} << Offsets {0};
    // The date stands in for the missing empty line. The undated "From a" is still taken under the
    // strict rule because it is at the very start.
    QTest::newRow("no empty line before a dated envelope, strict")
        << "From a\nSubject: a\n\nbody a\n" + envelope + "Subject: b\n\n"
        << rd << strict << Messages {"Subject: a\n\nbody a\n", "Subject: b\n"} << Offsets {0, 26};
    QTest::newRow("From - without a date")
        << QByteArray("From - \nSubject: a\n\nx\n\nFrom -\nSubject: b\n\ny\n") << rd << any
        << Messages {"Subject: a\n\nx\n", "Subject: b\n\ny\n"} << Offsets {0, 23};
    // The line that splits is consumed as an envelope, so "From here on" appears in neither
    // message and the second one is just "more\n".
    QTest::newRow("unquoted From in a body splits")
        << QByteArray("From a\nSubject: a\n\nline\nFrom here on\nmore\n") << rd << any
        << Messages {"Subject: a\n\nline\n", "more\n"} << Offsets {0, 24};
    QTest::newRow("unquoted From in a body, strict")
        << QByteArray("From a\nSubject: a\n\nline\nFrom here on\nmore\n") << rd << strict
        << Messages {"Subject: a\n\nline\nFrom here on\nmore\n"} << Offsets {0};
    // After an empty line the strict rule asks for no date, so even this sentence counts as an
    // envelope.
    QTest::newRow("unquoted From after an empty line, strict")
        << QByteArray("From a\nSubject: a\n\nline\n\nFrom here on\nmore\n") << rd << strict
        << Messages {"Subject: a\n\nline\n", "more\n"} << Offsets {0, 25};
    // A message may have no bytes at all, not even a head. It is still reported, with its own
    // offset, and not skipped.
    QTest::newRow("envelope right after an envelope")
        << QByteArray("From a\nFrom b\nSubject: b\n") << rd << any << Messages {"", "Subject: b\n"} << Offsets {0, 7};
    QTest::newRow("empty messages") << QByteArray("From a\n\nFrom b\n\n") << rd << any << Messages {"", ""}
                                    << Offsets {0, 8};
    // Of the three empty lines before "From b" only the last is the separator; the other two
    // belong to the message.
    QTest::newRow("only the separator is dropped") << QByteArray("From a\nSubject: a\n\n\n\nFrom b\n") << rd << any
                                                   << Messages {"Subject: a\n\n\n", ""} << Offsets {0, 21};

    // Quoting
    const QByteArray quoted = "From a\nSubject: a\n\n>From x\n>>From y\n>Fromage\nFrom\n";
    // One ">" is removed from any run of them before "From ", so ">>From y" becomes ">From y".
    QTest::newRow("mboxrd unquoting") << quoted << rd << any
                                      << Messages {"Subject: a\n\nFrom x\n>From y\n>Fromage\nFrom\n"} << Offsets {0};
    // Only a single ">" directly before "From " is removed; ">>From y" stays as it is.
    QTest::newRow("mboxo unquoting") << quoted << o << any
                                     << Messages {"Subject: a\n\nFrom x\n>>From y\n>Fromage\nFrom\n"} << Offsets {0};
    QTest::newRow("mboxcl2 keeps quotes")
        << quoted << cl2 << any << Messages {"Subject: a\n\n>From x\n>>From y\n>Fromage\nFrom\n"} << Offsets {0};
    QTest::newRow("quoted From on the first line")
        << QByteArray("From a\n>From b\n") << rd << any << Messages {"From b\n"} << Offsets {0};

    // Content-Length
    const QByteArray lengths = "From a\nContent-Length: 18\nSubject: a\n\nFrom the start\n>x\n\nFrom b\n"
                               "content-length:  3 \n\nabc\nFrom c\n\n";
    QTest::newRow("mboxcl2 length decides")
        << lengths << cl2 << any
        << Messages {"Content-Length: 18\nSubject: a\n\nFrom the start\n>x\n", "content-length:  3 \n\nabc", ""}
        << Offsets {0, 57, 89};
    // The same bytes without the length give four messages, because "From the start" at 38 is now
    // an envelope.
    QTest::newRow("mboxrd ignores the length")
        << lengths << rd << any
        << Messages {"Content-Length: 18\nSubject: a\n", ">x\n", "content-length:  3 \n\nabc\n", ""}
        << Offsets {0, 38, 57, 89};
    // The length counts stored bytes, quote included: ">From x\n" and "abc\n" are 8 + 4 = 12.
    // Unquoting comes afterwards, so the body handed out is 11 bytes long.
    QTest::newRow("mboxcl unquotes inside the length")
        << QByteArray("From a\nContent-Length: 12\n\n>From x\nabc\n\nFrom b\n") << cl << any
        << Messages {"Content-Length: 12\n\nFrom x\nabc\n", ""} << Offsets {0, 40};
    QTest::newRow("length too long, fall back")
        << QByteArray("From a\nContent-Length: 99\n\nbody\n\nFrom b\nx\n") << cl2 << any
        << Messages {"Content-Length: 99\n\nbody\n", "x\n"} << Offsets {0, 33};
    // Two bytes into the body is after "bo", where no message can end. The length is then ignored
    // and the next From line ends the message.
    QTest::newRow("length into the middle, fall back")
        << QByteArray("From a\nContent-Length: 2\n\nbody\n\nFrom b\nx\n") << cl2 << any
        << Messages {"Content-Length: 2\n\nbody\n", "x\n"} << Offsets {0, 32};
    // A length that ends exactly at the end of the input is accepted with no envelope after it,
    // which keeps "From x" in the body.
    QTest::newRow("length to the end") << QByteArray("From a\nContent-Length: 10\n\nFrom x\nyz\n") << cl2 << any
                                       << Messages {"Content-Length: 10\n\nFrom x\nyz\n"} << Offsets {0};
    // Digits followed by other characters are no length at all. The search for From lines takes
    // over, and "From x" at 7 + 19 + 1 = 27 starts a message.
    QTest::newRow("length not a number, fall back") << QByteArray("From a\nContent-Length: 1x\n\nFrom x\n") << cl2
                                                    << any << Messages {"Content-Length: 1x\n", ""} << Offsets {0, 27};
    // The length applies from the empty line that ends the head. Here the next envelope comes
    // first, so there is no body to measure and the message ends at 25.
    QTest::newRow("length of a head without body") << QByteArray("From a\nContent-Length: 5\nFrom b\n") << cl2 << any
                                                   << Messages {"Content-Length: 5\n", ""} << Offsets {0, 25};

    // Odd input
    QTest::newRow("CR LF line ends") << QByteArray("From a\r\nSubject: a\r\n\r\n>From x\r\nbody\r\n\r\nFrom b\r\nx\r\n")
                                     << rd << any << Messages {"Subject: a\n\nFrom x\nbody\n", "x\n"}
                                     << Offsets {0, 39};
    // The sizes are given because a QByteArray made from a plain literal would end at the first
    // NUL. The NUL before the last From keeps it from being at the start of its line, so it does
    // not split.
    QTest::newRow("NUL bytes") << QByteArray("From a\nSubject: \0\n\nb\0dy\n\0From b\n", 32) << rd << any
                               << Messages {QByteArray("Subject: \0\n\nb\0dy\n\0From b\n", 25)} << Offsets {0};
    QTest::newRow("truncated last message")
        << QByteArray("From a\nSubject: a\n\nbody\n\nFrom b\nSubject: b\n\nbo") << rd << any
        << Messages {"Subject: a\n\nbody\n", "Subject: b\n\nbo"} << Offsets {0, 25};
    QTest::newRow("envelope without a line end")
        << QByteArray("From a\nx\nFrom b") << rd << any << Messages {"x\n", ""} << Offsets {0, 9};
    // Text before the first From line is not lost: it comes out as a message at offset 0.
    QTest::newRow("not an mbox") << QByteArray("Subject: a\n\nbody\nFrom me\n") << rd << any
                                 << Messages {"Subject: a\n\nbody\n", ""} << Offsets {0, 17};
    // Leading empty lines belong to no message, so the first offset is 3 and not 0.
    QTest::newRow("empty lines before the first envelope")
        << QByteArray("\n\r\nFrom a\nx\n") << rd << any << Messages {"x\n"} << Offsets {3};
    QTest::newRow("empty input") << QByteArray() << rd << any << Messages {} << Offsets {};
    QTest::newRow("only a line end") << QByteArray("\n") << rd << any << Messages {} << Offsets {};
}

void MboxReaderTest::split()
{
    QFETCH(QByteArray, mailbox);
    QFETCH(MboxReader::Format, format);
    QFETCH(MboxReader::EnvelopeRule, rule);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QList<qint64>, offsets);

    for (const SourceKind kind : {SourceKind::Buffer, SourceKind::Trickle, SourceKind::Memory, SourceKind::Array}) {
        const Read read = readThrough(kind, mailbox, format, rule);
        QCOMPARE(read.data, messages);
        QCOMPARE(read.offsets, offsets);
        // Each message's stored bytes run up to the next one, the last to the end.
        for (int i = 0; i < read.offsets.size(); ++i) {
            // Envelope and separator count as stored bytes, so the messages follow each other
            // without gaps. In the first row 0 + 64 = 64 and 64 + 64 = 128, the size of the
            // mailbox.
            const qint64 next = i + 1 < read.offsets.size() ? read.offsets.at(i + 1) : mailbox.size();
            QCOMPARE(read.offsets.at(i) + read.storedSizes.at(i), next);
        }
    }
}

void MboxReaderTest::linesOfInterestAnywhere()
{
    // Envelope lines, quoted lines and CRs at every position relative to the blocks of 16 bytes
    // in which a body is searched, and no empty line between the messages.
    QByteArray mailbox;
    QList<QByteArray> expected;
    QList<bool> plain;
    // 48 is 3 times 16, and 3 and 16 share no factor, so each of the three kinds of message meets
    // every filler length modulo 16 exactly once.
    for (int k = 0; k < 48; ++k) {
        const QByteArray filler(k, 'x');
        switch (k % 3) {
        case 0:
            // "From" is followed by an x or the line end, never by a space, so the line looks like
            // an envelope for four bytes and then is none. Nothing needs changing, which makes
            // this the kind that can be a view.
            mailbox += "From a\n" + filler + "\nFrom" + filler + "\n";
            expected << filler + "\nFrom" + filler + "\n";
            break;
        case 1:
            mailbox += "From a\n" + filler + "\n>From " + filler + "\n";
            expected << filler + "\nFrom " + filler + "\n";
            break;
        case 2:
            // The CRs have to go, but the ">" stays because no "From " follows it.
            mailbox += "From a\n" + filler + "\r\n>" + filler + "\r\n";
            expected << filler + "\n>" + filler + "\n";
            break;
        }
        plain << (k % 3 == 0);
    }
    for (const SourceKind kind : {SourceKind::Buffer, SourceKind::Trickle, SourceKind::Memory}) {
        QCOMPARE(readThrough(kind, mailbox, MboxReader::Mboxrd, MboxReader::AnyFromLine).data, expected);
    }
    // Only the messages that needed no change are views.
    MboxReader reader(reinterpret_cast<const uchar *>(mailbox.constData()), mailbox.size());
    MboxMessage message;
    for (int i = 0; reader.next(message); ++i) {
        const char *data = message.data().constData();
        // The message is a view if its data starts inside the mailbox. The check works in both
        // directions: changed messages must lie outside.
        QCOMPARE(data >= mailbox.constData() && data < mailbox.constData() + mailbox.size(), plain.at(i));
    }
}

// An invalid QDateTime stands for a line whose date is not recognized; the sender is expected even
// then.
void MboxReaderTest::envelopeFields_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QDateTime>("date");

    // Expected times are in UTC. A numeric zone is applied, 23:30 +0200 giving 21:30, while the
    // time before a named zone such as PST is taken as it stands.
    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    QTest::newRow("ctime") << QByteArray("From a@example.org Tue Dec 22 10:00:00 2026\n") << QByteArray("a@example.org")
                           << utc(2026, 12, 22, 10, 0, 0);
    QTest::newRow("padded day, CR LF") << QByteArray("From MAILER-DAEMON Mon Jan  1 00:00:00 2024\r\n")
                                       << QByteArray("MAILER-DAEMON") << utc(2024, 1, 1, 0, 0, 0);
    QTest::newRow("dash sender") << QByteArray("From - Thu Feb 29 23:59 2024\n") << QByteArray("-")
                                 << utc(2024, 2, 29, 23, 59, 0);
    QTest::newRow("numeric zone after the year")
        << QByteArray("From x Fri Oct 27 23:30:00 2023 +0200\n") << QByteArray("x") << utc(2023, 10, 27, 21, 30, 0);
    QTest::newRow("named zone before the year, UUCP tail")
        << QByteArray("From x Sat Jan  3 01:05:34 PST 1996 remote from y\n") << QByteArray("x")
        << utc(1996, 1, 3, 1, 5, 34);
    QTest::newRow("comma after the day name")
        << QByteArray("From x sat, jan 3 01:05:34 1996\n") << QByteArray("x") << utc(1996, 1, 3, 1, 5, 34);
    QTest::newRow("no date") << QByteArray("From - \n") << QByteArray("-") << QDateTime();
    QTest::newRow("no such day") << QByteArray("From x Mon Feb 30 10:00:00 2024\n") << QByteArray("x") << QDateTime();
    QTest::newRow("RFC 5322 date") << QByteArray("From x Tue, 22 Dec 2026 10:00:00 +0000\n") << QByteArray("x")
                                   << QDateTime();
    QTest::newRow("nothing") << QByteArray("From \n") << QByteArray() << QDateTime();
}

void MboxReaderTest::envelopeFields()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, sender);
    QFETCH(QDateTime, date);

    MboxReader reader(line + "Subject: a\n");
    MboxMessage message;
    QVERIFY(message.isNull());
    QVERIFY(reader.next(message));
    QVERIFY(!message.isNull());
    QVERIFY(message.hasEnvelope());
    // Drops the 5 bytes of "From " and the line end, 1 byte for LF or 2 for CR LF. Spaces at the
    // end are kept: "From - \n" has 8 bytes, and mid(5, 2) is "- ".
    QCOMPARE(message.envelope(), line.mid(5, line.indexOf('\r') > 0 ? line.size() - 7 : line.size() - 6));
    QCOMPARE(message.envelopeSender(), sender);
    QCOMPARE(message.envelopeDate(), date);
    QCOMPARE(message.data(), QByteArray("Subject: a\n"));

    // The strict rule takes the same line as an envelope without an empty line before it
    // exactly when it has a date.
    MboxReader strict("From a\nx\n" + line + "Subject: a\n");
    strict.setEnvelopeRule(MboxReader::StrictFromLine);
    // Two messages if the line was taken as an envelope, one if it stayed in the body of the
    // first.
    QCOMPARE(readAll(strict).data.size(), date.isValid() && !sender.isEmpty() ? 2 : 1);
}

void MboxReaderTest::seekBackToAMessage()
{
    const QByteArray mailbox = envelope + "Subject: 1\n\n" + envelope + "Subject: 2\n\n>From x\n\n" + envelope + "3\n";
    QBuffer device;
    device.setData(mailbox);
    device.open(QIODevice::ReadOnly);
    MboxReader reader(&device);
    const Read first = readAll(reader);
    QCOMPARE(first.data.size(), 3);
    QVERIFY(reader.atEnd());
    QCOMPARE(reader.position(), qint64(mailbox.size()));

    // Goes backwards, so every seek but the first moves to before what was just read. The first
    // one starts from the end and must also clear atEnd().
    for (int i = 2; i >= 0; --i) {
        QVERIFY(reader.seek(first.offsets.at(i)));
        QVERIFY(!reader.atEnd());
        QCOMPARE(reader.position(), first.offsets.at(i));
        MboxMessage message;
        QVERIFY(reader.next(message));
        QCOMPARE(message.data(), first.data.at(i));
        QCOMPARE(message.offset(), first.offsets.at(i));
    }

    // Seeking into a message reads from there, as a message without envelope.
    QVERIFY(reader.seek(first.offsets.at(1) + envelope.size()));
    MboxMessage partial;
    QVERIFY(reader.next(partial));
    QVERIFY(!partial.hasEnvelope());
    QCOMPARE(partial.data(), first.data.at(1));
}

void MboxReaderTest::seekRefused()
{
    const QByteArray mailbox = "From a\nx\n";
    TrickleDevice sequential(mailbox);
    MboxReader fromPipe(&sequential);
    QVERIFY(!fromPipe.seek(0));

    MboxReader inMemory(mailbox);
    QVERIFY(!inMemory.seek(-1));
    QVERIFY(!inMemory.seek(mailbox.size() + 1));
    // The end itself is a valid position, one past it is not. From there next() finds nothing and
    // leaves the message null.
    QVERIFY(inMemory.seek(mailbox.size()));
    MboxMessage message;
    QVERIFY(!inMemory.next(message));
    QVERIFY(message.isNull());
}

void MboxReaderTest::mappedMemoryIsViewed()
{
    const QByteArray mailbox = "From a\nSubject: plain\n\nbody\n\nFrom b\nSubject: quoted\n\n>From x\n";
    const char *const base = mailbox.constData();
    MboxReader mapped(reinterpret_cast<const uchar *>(base), mailbox.size());
    MboxMessage plain;
    MboxMessage quoted;
    QVERIFY(mapped.next(plain));
    QVERIFY(mapped.next(quoted));
    // A message stored as it reads points into the memory; one that had to be unquoted is a copy.
    QCOMPARE(plain.data().constData(), base + 7);
    QCOMPARE(quoted.data(), QByteArray("Subject: quoted\n\nFrom x\n"));
    QVERIFY(quoted.data().constData() < base || quoted.data().constData() >= base + mailbox.size());

    // Messages read from an array are copies, which outlive it.
    MboxMessage copied;
    {
        QByteArray temporary = mailbox;
        MboxReader reader(temporary);
        QVERIFY(reader.next(copied));
        temporary.fill('x');
    }
    QCOMPARE(copied.data(), QByteArray("Subject: plain\n\nbody\n"));
}

void MboxReaderTest::readErrorNamesTheMessage()
{
    const QByteArray mailbox = "From a\nSubject: 1\n\nFrom b\nSubject: 2\n\nbody\n";
    // 30 falls inside the second message, which takes up the bytes from 19 to 43, so the first can
    // still be read whole.
    TrickleDevice device(mailbox, 30);
    MboxReader reader(&device);
    MboxMessage message;
    QVERIFY(reader.next(message));
    QCOMPARE(message.data(), QByteArray("Subject: 1\n"));
    QVERIFY(!reader.next(message));
    // A failed next() leaves the message passed in as it was. offsetsBeyond4GiB() relies on this
    // too, when it looks at the last message after its loop.
    QCOMPARE(message.data(), QByteArray("Subject: 1\n"));
    QCOMPARE(reader.error(), MboxReader::ReadError);
    QCOMPARE(reader.errorString(), QStringLiteral("Input/output error"));
    // The start of the message that could not be read, 7 + 11 + 1 = 19, and not the place where
    // the device gave up.
    QCOMPARE(reader.errorOffset(), qint64(19));
    QVERIFY(reader.atEnd());
    // The error is final for reading on: a further next() fails as well.
    QVERIFY(!reader.next(message));
}

void MboxReaderTest::deviceNotOpen()
{
    QBuffer closed;
    MboxReader reader(&closed);
    MboxMessage message;
    QVERIFY(!reader.next(message));
    QCOMPARE(reader.error(), MboxReader::ReadError);
    QCOMPARE(reader.errorOffset(), qint64(0));
    QVERIFY(!reader.errorString().isEmpty());
}

void MboxReaderTest::tooLargeMessage_data()
{
    QTest::addColumn<bool>("fromDevice");
    QTest::addColumn<MboxReader::Format>("format");
    QTest::newRow("device") << true << MboxReader::Mboxrd;
    QTest::newRow("memory") << false << MboxReader::Mboxrd;
    QTest::newRow("device, a length beyond the limit") << true << MboxReader::Mboxcl2;
}

void MboxReaderTest::tooLargeMessage()
{
    QFETCH(bool, fromDevice);
    QFETCH(MboxReader::Format, format);

    // The limit is 2 GiB; a splitter with a smaller one shows what happens there.
    const qint64 limit = 3 << 20;
    const QByteArray big = "From b\nContent-Length: 4000000\n\n" + QByteArray(4000000, 'x') + '\n';
    const QByteArray mailbox = "From a\nSubject: small\n\n" + big + "From c\nSubject: after\n";
    QBuffer device;
    device.setData(mailbox);
    device.open(QIODevice::ReadOnly);
    std::unique_ptr<Mbox::Source> source;
    if (fromDevice) {
        source = std::make_unique<Mbox::DeviceSource>(&device);
    } else {
        source = std::make_unique<Mbox::MemorySource>(mailbox.constData(), mailbox.size(), true);
    }
    // The splitter takes over the source, while the device below it stays with this function and
    // is declared earlier, so that it lives longer.
    MboxSplitter splitter(std::move(source), limit);
    splitter.format = format;
    MboxMessage message;
    QVERIFY(splitter.next(message));
    QCOMPARE(message.data(), QByteArray("Subject: small\n"));
    QVERIFY(!splitter.next(message));
    QCOMPARE(splitter.error(), MboxReader::MessageTooLarge);
    // The big message starts at 7 + 15 + 1 = 23, behind the small one and its separator.
    QCOMPARE(splitter.errorOffset(), qint64(23));
    QVERIFY(splitter.atEnd());
    // What comes after can still be reached.
    QVERIFY(splitter.seek(mailbox.size() - 22));
    QVERIFY(splitter.next(message));
    QCOMPARE(message.data(), QByteArray("Subject: after\n"));
}

void MboxReaderTest::contentLengthLooksAhead()
{
    // A length that points a gigabyte ahead, into the middle of a line, is checked without
    // reading up to it: the reader neither holds a gigabyte nor reads it.
    const QByteArray unit = "From a\nContent-Length: 1000000000\n\nbody\n\n";
    RepeatingDevice device(unit, (qint64(5) << 30) / unit.size());
    MboxReader reader(&device);
    reader.setFormat(MboxReader::Mboxcl2);
    MboxMessage message;
    for (int i = 0; i < 100; ++i) {
        QVERIFY(reader.next(message));
        QCOMPARE(message.data(), QByteArray("Content-Length: 1000000000\n\nbody\n"));
    }
    // 100 units are only 4100 bytes; the 4 MiB leave room for buffering. The shift binds more
    // tightly than the comparison.
    QVERIFY2(device.pos() < 4 << 20, QByteArray::number(device.pos()));
    QCOMPARE(reader.error(), MboxReader::NoError);
}

void MboxReaderTest::offsetsBeyond4GiB_data()
{
    QTest::addColumn<MboxReader::Format>("format");
    QTest::newRow("mboxrd") << MboxReader::Mboxrd;
    QTest::newRow("mboxcl2, the length checked ahead") << MboxReader::Mboxcl2;
}

void MboxReaderTest::offsetsBeyond4GiB()
{
    QFETCH(MboxReader::Format, format);
    // A mailbox of 5 GiB that exists only as it is read; 100 units of it are read, from just below
    // the 4 GiB line on, and the end.
    const QByteArray unit = envelope + "Content-Length: 10\nSubject: u\n\nFrom body\n\n";
    const qint64 count = (qint64(5) << 30) / unit.size();
    RepeatingDevice device(unit, count);
    // Rounds down to a whole unit and goes back 50 more, because a seek has to hit the start of a
    // unit for the offsets below to fit. The unit that crosses the line starts at 4294967280, 16
    // bytes before 4 GiB.
    const qint64 first = ((qint64(1) << 32) / unit.size() - 50) * unit.size();
    MboxReader reader(&device);
    reader.setFormat(format);
    QVERIFY(reader.seek(first));
    const QByteArray expected = format == MboxReader::Mboxrd ? "Content-Length: 10\nSubject: u\n"
                                                             : "Content-Length: 10\nSubject: u\n\nFrom body\n";
    // Under mboxrd each unit splits in two, the second message being the empty one behind "From
    // body". Only the first of each pair is compared.
    const int perUnit = format == MboxReader::Mboxrd ? 2 : 1;
    MboxMessage message;
    for (int i = 0; i < 100 * perUnit; ++i) {
        QVERIFY(reader.next(message));
        if (i % perUnit == 0) {
            QCOMPARE(message.offset(), first + i / perUnit * unit.size());
            QCOMPARE(message.data(), expected);
            QCOMPARE(message.envelopeSender(), QByteArray("a@example.org"));
        }
    }
    QVERIFY(message.offset() > qint64(1) << 32);

    const qint64 last = (count - 1) * unit.size();
    QVERIFY(reader.seek(last));
    QVERIFY(reader.next(message));
    QCOMPARE(message.offset(), last);
    QCOMPARE(message.data(), expected);
    // Runs to the end of the mailbox; message keeps the last one read. Under mboxrd that is the
    // empty message of the last unit, under mboxcl2 the unit itself.
    while (reader.next(message)) { }
    QCOMPARE(reader.error(), MboxReader::NoError);
    QCOMPARE(reader.position(), device.size());
    QCOMPARE(message.offset() + message.storedSize(), device.size());
}

void MboxReaderTest::mappedFileBeyond4GiB()
{
    // A sparse file: its 4 GiB of zeros take no disk space and are never touched.
    QTemporaryFile file;
    QVERIFY(file.open());
    // 20 bytes below 4 GiB, so the first envelope line of 44 bytes lies across the boundary and
    // everything behind it is beyond.
    const qint64 tail = (qint64(1) << 32) - 20;
    const QByteArray mailbox = envelope + "Subject: across\n\nbody\n\n" + envelope + "Subject: beyond\n";
    // The flush matters: the mapping shows what is in the file, not what QFile still holds in its
    // write buffer.
    if (!file.resize(tail + mailbox.size()) || !file.seek(tail) || file.write(mailbox) != mailbox.size()
        || !file.flush()) {
        QSKIP("no sparse file of 4 GiB here");
    }
    uchar *mapping = file.map(0, file.size());
    // Expected where addresses have 32 bits, as such a mapping cannot fit there; the test is then
    // skipped and does not fail.
    if (!mapping) {
        QSKIP("cannot map 4 GiB here");
    }
    MboxReader reader(mapping, file.size());
    // Without this seek the reader would start on the zeros and have to search through 4 GiB of
    // them.
    QVERIFY(reader.seek(tail));
    const Read read = readAll(reader);
    QCOMPARE(read.data, (QList<QByteArray> {"Subject: across\n\nbody\n", "Subject: beyond\n"}));
    // 23 is the first message with its separator, 16 + 1 + 5 + 1 bytes.
    QCOMPARE(read.offsets, (QList<qint64> {tail, tail + envelope.size() + 23}));
    // Proves a view at the right address: behind both envelope lines and the 23 bytes between
    // them. An offset cut to 32 bits would point near the start of the mapping.
    QCOMPARE(read.data.at(1).constData(), reinterpret_cast<const char *>(mapping) + tail + 2 * envelope.size() + 23);
    // Must come after the last look at read, whose data points into the mapping.
    QVERIFY(file.unmap(mapping));
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(MboxReaderTest)
#include "mboxreader_test.moc"
