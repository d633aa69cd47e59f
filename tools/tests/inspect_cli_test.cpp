// SPDX-License-Identifier: LGPL-2.1-or-later
// velmo-inspect as a user runs it: the built program, its output, its files and exit statuses.
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::writeFile;

namespace {

// A run that takes longer has gone quadratic or hangs; no input here needs a fraction of it.
constexpr qint64 runLimitMs = 120 * 1000;

// The result of one run. The defaults describe a run that never started, so a test that expects
// status 0 or 2 fails on them instead of passing by accident.
struct Run
{
    int exitCode = -1;
    // Also set when the program could not be started or had to be killed, so a test that accepts
    // several exit statuses checks this first.
    bool crashed = false;
    bool timedOut = false;
    QByteArray out;
    QByteArray err;
};

// Runs the tool once with the arguments and feeds it the given bytes as standard input. It blocks
// until the process has ended or was killed at the limit, so callers can look at output files and
// statuses as soon as it returns.
Run inspect(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral(VELMO_INSPECT), arguments);
    Run run;
    if (!process.waitForStarted()) {
        // The exit status stays at -1 here and both outputs stay empty.
        run.crashed = true;
        return run;
    }
    // This only fills QProcess's buffer. There is no event loop here, so the bytes go out while
    // the wait functions below run.
    process.write(input);
    // Takes effect once the buffered input has been written. Without the end of file, a tool that
    // reads "-" would wait for more input until the time limit.
    process.closeWriteChannel();
    // Read as it comes: a pipe that fills up would stall the tool.
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of 100 ms. Each slice also moves pending data through the pipes, and a
    // process that ends early ends the wait at once.
    while (!process.waitForFinished(100)) {
        run.out += process.readAllStandardOutput();
        run.err += process.readAllStandardError();
        if (clock.elapsed() > runLimitMs) {
            process.kill();
            // Waits for the killed process to be gone, so that its last output and exit state can
            // be read and the QProcess is not destroyed while still running.
            process.waitForFinished();
            run.timedOut = true;
            break;
        }
    }
    // Picks up what came since the last slice. For a run that ends within the first 100 ms the
    // loop body never executes, and this is the whole output.
    run.out += process.readAllStandardOutput();
    run.err += process.readAllStandardError();
    run.exitCode = process.exitCode();
    // The exit status means something only after a normal exit, so a killed or crashed run is
    // marked here, whatever number exitCode() gave.
    run.crashed = run.timedOut || process.exitStatus() != QProcess::NormalExit;
    return run;
}

// The tool repeats an input path as it was given, in titles, messages and JSON, so tests pass this
// string and look for the same string in the output.
QString samplePath() { return QStringLiteral(VELMO_EXAMPLES_DIR "/sample.eml"); }

// Gives a marker text instead of an empty array for a file that cannot be opened, so a missing
// file does not compare equal to an empty one and shows up by itself in the failure message.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// One attachment per hostile name; each body names its part so that a file can be traced back.
QByteArray hostileNamesMessage()
{
    // The order matters: entry i becomes part i + 2, and extractHostileNames() expects these
    // numbers. New entries belong at the end. The doubled backslashes pass through two levels of
    // escaping, C++ and the quoted string of the header, so the third name arrives as
    // ..\..\windows.txt.
    const char *const dispositions[] = {
        "attachment; filename=\"../../escape.txt\"",
        "attachment; filename=\"/tmp/velmo-absolute.txt\"",
        "attachment; filename=\"..\\\\..\\\\windows.txt\"",
        "attachment; filename=\".hidden\"",
        "attachment; filename=\"..\"",
        "attachment; filename*=utf-8''a%0Ab%1B%5B2J.txt",
        "attachment; filename=\"\"",
        "attachment; filename=\"report.txt\"",
        "attachment; filename=\"dup.txt\"",
        "attachment; filename=\"dup.txt\"",
        "attachment; filename=\"link.txt\"",
        "attachment; filename=\"-rf\"",
    };
    QByteArray mail = "From: a@example.org\nSubject: names\nMIME-Version: 1.0\n"
                      "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\ntext\n";
    // Part 1 is the text part above, so the twelve attachments are parts 2 to 13.
    int part = 2;
    for (const char *disposition : dispositions) {
        mail += "--b\nContent-Type: application/octet-stream\nContent-Disposition: ";
        mail += disposition;
        // The line break before the next boundary belongs to the boundary, so the extracted file
        // holds "body of part 2" without a newline at its end.
        mail += "\n\nbody of part " + QByteArray::number(part++) + "\n";
    }
    return mail + "--b--\n";
}

// A bounce that a mailing list sent: list fields and a delivery status with one recipient.
QByteArray bounceFromList()
{
    // The empty line after Original-Envelope-Id ends the fields about the whole message, and those
    // of the one recipient follow. "+2B" is the encoded form of "+", so QQ+2B1 has to come out as
    // QQ+1 and joe+2Btag as joe+tag.
    return "Subject: bounce\nList-Id: Dev <dev.example.org>\nList-Unsubscribe: <https://example.org/u>\n"
           "List-Unsubscribe-Post: List-Unsubscribe=One-Click\nList-Post: NO\n"
           "Content-Type: multipart/report; report-type=delivery-status; boundary=b\n\n"
           "--b\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; mx.example.org\n"
           "Original-Envelope-Id: QQ+2B1\n\n"
           "Original-Recipient: rfc822;joe+2Btag@example.org\n"
           "Final-Recipient: rfc822; joe@example.org\nAction: failed\nStatus: 5.1.1\n"
           "Diagnostic-Code: smtp; 550 no such user\n--b--\n";
}

// Only for input that holds one message, since two records on two lines are not one JSON document.
// A failed run gives an empty object. Its values are undefined rather than null, so the isNull()
// checks of the callers fail on it as well.
QJsonObject jsonOf(const QByteArray &mail)
{
    const Run run = inspect({QStringLiteral("--json"), QStringLiteral("-")}, mail);
    return run.exitCode == 0 ? QJsonDocument::fromJson(run.out).object() : QJsonObject();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests share no state: each starts its own processes and makes its own
// temporary folders, so any of them can be run alone.
class InspectCliTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpAndVersion();
    void usageErrors_data();
    void usageErrors();
    void inputErrorsNameTheFileAndGoOn();
    void reportOfSample();
    void crlfInputGivesTheSameReport();
    void jsonOfSample();
    void mboxFromStandardInput();
    void text_data();
    void text();
    void threads();
    void deepThreadStaysNarrow();
    void reportShowsListAndDeliveryReport();
    void jsonShowsListAndReports();
    void part_data();
    void part();
    void missingPart();
    void extractSample();
    void extractHostileNames();
    void checkSample();
    void hostileShapesFinish_data();
    void hostileShapesFinish();
    void corpus();
    void splitMbox();
    void maildirInput();
    void toMbox();
    void percentInNames();
};

// Both options work without an input file and end with status 0, while a call without any
// arguments is a usage error, as the first row of usageErrors_data() shows.
void InspectCliTest::helpAndVersion()
{
    const Run help = inspect({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("Usage:"));
    QVERIFY(help.out.contains("--extract <dir>"));
    const Run version = inspect({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    // Compared only up to the first dot, so the rest of the version number may change without
    // touching this test.
    QVERIFY2(version.out.startsWith("velmo-inspect 5."), version.out.constData());
}

// Apart from the first row, each one also names the readable sample, so the fault in the options
// is the only possible reason for the error.
void InspectCliTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no file") << QStringList() << QByteArray("no input file");
    QTest::newRow("unknown option") << QStringList {QStringLiteral("--bogus"), samplePath()}
                                    << QByteArray("Unknown option 'bogus'");
    QTest::newRow("two modes") << QStringList {QStringLiteral("--json"), QStringLiteral("--text"), samplePath()}
                               << QByteArray("choose one of");
    QTest::newRow("bad index path") << QStringList {QStringLiteral("--part"), QStringLiteral("1.x"), samplePath()}
                                    << QByteArray("'1.x' is not an index path");
    // The option has to stand last. With the sample after it, the path would be taken as the value
    // of --part, and another error would follow.
    QTest::newRow("missing option value")
        << QStringList {samplePath(), QStringLiteral("--part")} << QByteArray("Missing value after '--part'");
}

// A usage error has status 2, goes to standard error with the program's name in front and leaves
// standard output empty, so that a pipe behind the tool receives nothing it could take for a
// result.
void InspectCliTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Run run = inspect(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith("velmo-inspect: "), run.err.constData());
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

// The readable file stands last on purpose: its title in the output proves that the two errors
// before it did not end the run. The status is 2 all the same, even though one input succeeded.
void InspectCliTest::inputErrorsNameTheFileAndGoOn()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.eml"));
    const Run run = inspect({missing, dir.path(), samplePath()});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(
        run.err.contains("velmo-inspect: " + missing.toUtf8() + ": No such file or directory"), run.err.constData());
    // The folder exists but holds no new and cur, so it is refused as an input. Only the prefix is
    // checked here; maildirInput() checks the wording.
    QVERIFY2(run.err.contains(dir.path().toUtf8() + ": "), run.err.constData());
    QVERIFY(run.out.contains("== " + samplePath().toUtf8()));
}

void InspectCliTest::reportOfSample()
{
    const Run run = inspect({samplePath()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // The whole report is compared, so any change to its layout has to be made here too. The raw
    // string starts with the line break that ends the title and ends with the one after the last
    // part. The root has no index, and the body of the attached message 2 counts as its child 2.1.
    const QString expected = QStringLiteral("== ") + samplePath() + QStringLiteral(R"(
Subject: Grüße aus Köln – Zahlen für März
From: Jürgen Müller <juergen.mueller@example.org>
To: Anna Svensson <anna@example.com>
Cc: Team <team@example.com>
Date: 2024-03-01T10:15:00+01:00
Message-ID: <sample-2024-03-01@example.org>
Signed: no  Encrypted: no  Attachments: yes  Invitation: no
multipart/mixed  7bit
├─ 1  multipart/alternative  7bit
│  ├─ 1.1  text/plain  charset=utf-8  quoted-printable  102 bytes
│  └─ 1.2  text/html  charset=utf-8  quoted-printable  159 bytes
├─ 2  message/rfc822  7bit  attachment  "Termin.eml"
│  └─ 2.1  text/plain  charset=us-ascii  7bit  38 bytes
└─ 3  text/csv  charset=utf-8  base64  attachment  "Zahlen März.csv"  49 bytes
)");
    QCOMPARE(QString::fromUtf8(run.out), expected);
}

// The decoded sizes are part of the compared report, so a text part has to show the same byte
// count whether its lines ended in LF or in CRLF.
void InspectCliTest::crlfInputGivesTheSameReport()
{
    QTemporaryDir dir;
    const QString crlf = dir.filePath(QStringLiteral("sample-crlf.eml"));
    // Relies on the sample being stored with plain LF. If it already held CRLF, this would produce
    // doubled carriage returns.
    QVERIFY(writeFile(crlf, readFile(samplePath()).replace("\n", "\r\n")));
    const Run lf = inspect({samplePath()});
    const Run run = inspect({crlf});
    QCOMPARE(run.exitCode, 0);
    // The title line holds the path, which differs between the two runs, so the comparison starts
    // at the line break behind it.
    const auto withoutTitle = [](const QByteArray &out) { return out.mid(out.indexOf('\n')); };
    QCOMPARE(withoutTitle(run.out), withoutTitle(lf.out));
}

void InspectCliTest::jsonOfSample()
{
    const Run run = inspect({QStringLiteral("--json"), samplePath()});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.endsWith('\n'));
    // A record takes exactly one line, so readers can split the output at line breaks. corpus()
    // and maildirInput() depend on this.
    QCOMPARE(run.out.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject record = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(record.value(QLatin1String("schema")).toInt(), 1);
    QCOMPARE(record.value(QLatin1String("source")).toString(), samplePath());
    QCOMPARE(record.value(QLatin1String("number")).toInt(), 1);
    QCOMPARE(record.value(QLatin1String("subject")).toString(), QStringLiteral("Grüße aus Köln – Zahlen für März"));
    const QJsonObject from = record.value(QLatin1String("from")).toArray().at(0).toObject();
    QCOMPARE(from.value(QLatin1String("name")).toString(), QStringLiteral("Jürgen Müller"));
    QCOMPARE(from.value(QLatin1String("address")).toString(), QStringLiteral("juergen.mueller@example.org"));
    QCOMPARE(record.value(QLatin1String("date")).toString(), QStringLiteral("2024-03-01T10:15:00+01:00"));
    QCOMPARE(record.value(QLatin1String("messageId")).toString(), QStringLiteral("sample-2024-03-01@example.org"));
    QCOMPARE(record.value(QLatin1String("hasAttachment")).toBool(), true);
    QCOMPARE(record.value(QLatin1String("signed")).toBool(), false);

    const QJsonArray parts = record.value(QLatin1String("parts")).toArray();
    QStringList indexes;
    for (const QJsonValue &part : parts) {
        indexes << part.toObject().value(QLatin1String("index")).toString();
    }
    // The parts form a flat list in which a parent comes before its children. The root is first,
    // with an empty index, and the CSV attachment is therefore at position 6 below.
    QCOMPARE(indexes,
        (QStringList {QString(), QStringLiteral("1"), QStringLiteral("1.1"), QStringLiteral("1.2"), QStringLiteral("2"),
            QStringLiteral("2.1"), QStringLiteral("3")}));
    const QJsonObject root = parts.at(0).toObject();
    // A multipart has no size or charset of its own. isNull() holds only for a JSON null and not
    // for a missing key, so this also checks that the keys are written.
    QVERIFY(root.value(QLatin1String("size")).isNull());
    QVERIFY(root.value(QLatin1String("charset")).isNull());
    const QJsonObject csv = parts.at(6).toObject();
    QCOMPARE(csv.value(QLatin1String("type")).toString(), QStringLiteral("text/csv"));
    QCOMPARE(csv.value(QLatin1String("charset")).toString(), QStringLiteral("utf-8"));
    QCOMPARE(csv.value(QLatin1String("encoding")).toString(), QStringLiteral("base64"));
    QCOMPARE(csv.value(QLatin1String("disposition")).toString(), QStringLiteral("attachment"));
    QCOMPARE(csv.value(QLatin1String("filename")).toString(), QStringLiteral("Zahlen März.csv"));
    QCOMPARE(csv.value(QLatin1String("size")).toInt(), 49);
    // Depth counts from 0 at the root, so part 3, directly below it, has 1.
    QCOMPARE(csv.value(QLatin1String("depth")).toInt(), 1);
}

// Covers three things: an mbox recognised by its first line, the quoting of "From " undone in the
// text, and --mbox for input that does not start with such a line.
void InspectCliTest::mboxFromStandardInput()
{
    const QByteArray first = "From a@example.org Fri Mar  1 10:15:00 2024\n";
    const QByteArray second = "From b@example.org Fri Mar  1 10:16:00 2024\n";
    const QByteArray quoted = "Subject: quoted\n\n>From the start\n";
    // The added newline is the empty line that separates two messages. It belongs to neither of
    // them but counts in the offset of the second.
    const QByteArray mbox = first + readFile(samplePath()) + "\n" + second + quoted;

    const Run json = inspect({QStringLiteral("--json"), QStringLiteral("-")}, mbox);
    QCOMPARE(json.exitCode, 0);
    QVERIFY(json.err.isEmpty()); // no progress line: standard error is not a terminal
    const QList<QByteArray> lines = json.out.split('\n');
    // Two records, and the empty piece behind the last newline.
    QCOMPARE(lines.size(), 3);
    const QJsonObject one = QJsonDocument::fromJson(lines.at(0)).object();
    const QJsonObject two = QJsonDocument::fromJson(lines.at(1)).object();
    QCOMPARE(one.value(QLatin1String("source")).toString(), QStringLiteral("-"));
    QCOMPARE(one.value(QLatin1String("offset")).toInt(), 0);
    QCOMPARE(one.value(QLatin1String("parts")).toArray().size(), 7);
    QCOMPARE(two.value(QLatin1String("number")).toInt(), 2);
    // The offset is that of the "From " line, not of the first header field: the first separator
    // line, the sample and the one empty line come before it.
    QCOMPARE(two.value(QLatin1String("offset")).toInt(), first.size() + readFile(samplePath()).size() + 1);
    QCOMPARE(two.value(QLatin1String("subject")).toString(), QStringLiteral("quoted"));

    const Run text = inspect({QStringLiteral("--text"), QStringLiteral("-")}, second + quoted);
    QCOMPARE(text.out, QByteArray("From the start\n"));

    // The first message has no "From " line, so without --mbox nothing at the start marks the
    // input as an mbox. It is still counted as message 1, and the second one starts after its 33
    // bytes and the empty line, at byte 34.
    const Run forced = inspect(
        {QStringLiteral("--mbox"), QStringLiteral("--check"), QStringLiteral("-")}, quoted + "\n" + second + quoted);
    QCOMPARE(forced.exitCode, 0);
    QVERIFY2(forced.out.contains("-, message 2 at byte " + QByteArray::number(quoted.size() + 1) + ": ok"),
        forced.out.constData());
}

void InspectCliTest::text_data()
{
    QTest::addColumn<QByteArray>("mail");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("sample: the plain alternative")
        << readFile(samplePath())
        << QByteArray("Hallo Anna,\n\nanbei die Zahlen für März und die Antwort von Jörg zum Termin.\n\n"
                      "Viele Grüße\nJürgen\n");
    // The literal is split after \xdf because the following "e" would otherwise be read as a
    // further hexadecimal digit. The expected text is UTF-8, whatever the charset of the input,
    // and puts the link's target behind its words.
    QTest::newRow("HTML only, Latin-1: its text")
        << QByteArray("Content-Type: text/html; charset=iso-8859-1\n\n<p>Gr\xfc\xdf"
                      "e <a href=\"https://example.org/\">here</a></p>\n")
        << QByteArray("Grüße here <https://example.org/>\n");
    // In flowed text a space at the end of a line means that the line goes on. "> quoted " and ">
    // on" have the same quote depth and become one line with one quote mark, and "soft " takes in
    // "break" in the same way.
    QTest::newRow("flowed, unflowed") << QByteArray(
        "Content-Type: text/plain; format=flowed\n\n> quoted \n> on\nsoft \nbreak\n")
                                      << QByteArray("> quoted on\nsoft break\n");
    // The header names no charset, so the one inside the HTML has to be used. Read as Latin-1 or
    // UTF-8, these bytes would not give the expected word.
    QTest::newRow("HTML declaring its charset in <meta> only")
        << QByteArray("Content-Type: text/html\n\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=windows-1251\"><p>\xCF\xF0\xE8\xE2\xE5\xF2</p>\n")
        << QByteArray("Привет\n");
    // The first part is text too and would be chosen by position alone, so this row passes only if
    // the start parameter is matched with the Content-ID.
    QTest::newRow("related: the root that start names")
        << QByteArray("Content-Type: multipart/related; boundary=r; start=\"<page@x>\"\n\n--r\n"
                      "Content-Type: text/plain\n\nnot the root\n--r\n"
                      "Content-Type: text/html\nContent-ID: <page@x>\n\n<p>the page</p>\n--r--\n")
        << QByteArray("the page\n");
    // There is no start parameter here and the first part is the image, so the page is found
    // through type. The image leaves its alternative text in the output.
    QTest::newRow("MHTML: the page behind its image, by the type parameter")
        << QByteArray("Content-Type: multipart/related; boundary=r; type=\"text/html\"\n\n--r\n"
                      "Content-Type: image/png\nContent-Location: image1\n\nxx\n--r\n"
                      "Content-Type: text/html\n\n<p>the page <img src=image1 alt=logo></p>\n--r--\n")
        << QByteArray("the page logo\n");
    // The empty expectation also tells text() to look for the notice on standard error.
    QTest::newRow("no text") << QByteArray("Content-Type: image/png\n\nxx\n") << QByteArray();
}

void InspectCliTest::text()
{
    QFETCH(QByteArray, mail);
    QFETCH(QByteArray, expected);
    const Run run = inspect({QStringLiteral("--text"), QStringLiteral("-")}, mail);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, expected);
    // The notice has to appear when there is no text and must be missing when there is some.
    // Having no text is not an error, so the status above is 0 in both cases.
    QCOMPARE(run.err.contains("no text/plain or text/html body"), expected.isEmpty());
}

// The threads of all inputs together, answers below what they answer, a missing message where it
// joins two answers.
void InspectCliTest::threads()
{
    // Messages 3 and 4 both refer to <9@x>, which is not in the input. It gets a line of its own
    // to hold them together but is not counted, hence 4 messages. The offsets follow from these
    // strings: the first message with its empty line has 73 bytes, the second 96, so the third
    // starts at 169. Any edit here moves them.
    const QByteArray mbox
        = "From a@x Mon Jan  1 00:00:00 2024\nMessage-ID: <1@x>\nSubject: Plan\n\nbody\n\n"
          "From b@x Mon Jan  1 00:00:00 2024\nMessage-ID: <2@x>\nIn-Reply-To: <1@x>\nSubject: Re: Plan\n\nbody\n\n"
          "From c@x Mon Jan  1 00:00:00 2024\nMessage-ID: <3@x>\nReferences: <9@x>\nSubject: Other\n\nbody\n\n"
          "From d@x Mon Jan  1 00:00:00 2024\nMessage-ID: <4@x>\nReferences: <9@x>\nSubject: Re: Other\n\nbody\n";
    const Run run = inspect({QStringLiteral("--threads"), QStringLiteral("-")}, mbox);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out,
        QByteArray("4 messages in 2 threads\n"
                   "Plan  [-, message 1 at byte 0]\n"
                   "└─ Re: Plan  [-, message 2 at byte 73]\n"
                   "(missing: <9@x>)\n"
                   "├─ Other  [-, message 3 at byte 169]\n"
                   "└─ Re: Other  [-, message 4 at byte 261]\n"));
}

// A long chain of answers is drawn at a bounded depth, so that no line grows with the chain.
void InspectCliTest::deepThreadStaysNarrow()
{
    QByteArray mbox;
    // Message 0 answers <-1@x>, which does not exist. As the only answer to it, it becomes the
    // root itself, without a line for the missing message.
    for (int i = 0; i < 200; ++i) {
        mbox += "From a@x Mon Jan  1 00:00:00 2024\nMessage-ID: <" + QByteArray::number(i) + "@x>\nIn-Reply-To: <"
            + QByteArray::number(i - 1) + "@x>\n\nbody\n\n";
    }
    const Run run = inspect({QStringLiteral("--threads"), QStringLiteral("-")}, mbox);
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    QVERIFY(lines.first() == "200 messages in 1 thread");
    QVERIFY2(lines.at(200).contains("[depth 199] (no subject)"), lines.at(200).constData());
    for (const QByteArray &line : lines) {
        // The size is in bytes, and the characters that draw the tree take three each in UTF-8. An
        // indentation of three columns per level would need 597 for the last message alone.
        QVERIFY(line.size() < 200);
    }
}

// The expected text runs from the end of the summary to the first line of the part tree, so it
// also fixes where the list and delivery blocks stand and that nothing comes between them.
void InspectCliTest::reportShowsListAndDeliveryReport()
{
    const Run run = inspect({QStringLiteral("-")}, bounceFromList());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("Invitation: no\n"
                              "List: <dev.example.org>  \"Dev\"\n"
                              "  Post: NO\n"
                              "  Unsubscribe: https://example.org/u  (one-click)\n"
                              "Delivery report: dns; mx.example.org\n"
                              "  failed 5.1.1 rfc822; joe@example.org (smtp; 550 no such user)\n"
                              "multipart/report"),
        run.out.constData());
}

void InspectCliTest::jsonShowsListAndReports()
{
    const QJsonObject bounce = jsonOf(bounceFromList());
    // Parsed objects are compared, so spacing and the order of keys do not matter, but a missing
    // or an additional key does. Fields that hold addresses are arrays and are empty, not null,
    // when the header is absent.
    QCOMPARE(bounce.value(QLatin1String("list")).toObject(),
        QJsonDocument::fromJson(R"({"id": "dev.example.org", "description": "Dev", "postingAllowed": false,
            "post": [], "unsubscribe": ["https://example.org/u"], "oneClickUnsubscribe": true, "subscribe": [],
            "help": [], "owner": [], "archive": []})")
            .object());
    // Here absent fields are null. Typed values are split at the first semicolon into type and
    // text, and the envelope id and original recipient appear decoded.
    QCOMPARE(bounce.value(QLatin1String("deliveryStatus")).toObject(),
        QJsonDocument::fromJson(R"({"reportingMta": {"type": "dns", "text": "mx.example.org"}, "dsnGateway": null,
            "receivedFromMta": null, "originalEnvelopeId": "QQ+1", "arrivalDate": null, "recipients": [{
                "originalRecipient": {"type": "rfc822", "text": "joe+tag@example.org"},
                "finalRecipient": {"type": "rfc822", "text": "joe@example.org"}, "action": "failed",
                "status": "5.1.1", "remoteMta": null,
                "diagnosticCode": {"type": "smtp", "text": "550 no such user"}, "lastAttemptDate": null,
                "willRetryUntil": null, "finalLogId": null}]})")
            .object());
    QVERIFY(bounce.value(QLatin1String("dispositionNotification")).isNull());

    // The opposite case: a receipt without list fields. Its Disposition line is taken apart into
    // action mode, sending mode, type and modifiers: "processed/error" gives the type "processed"
    // and one modifier, "error". The message id loses its angle brackets.
    const QJsonObject receipt
        = jsonOf("Content-Type: multipart/report; report-type=disposition-notification; boundary=b\n\n--b\n"
                 "Content-Type: message/disposition-notification\n\nReporting-UA: pc.example.org; Mailer 1.0\n"
                 "Final-Recipient: rfc822; ann@example.org\nOriginal-Message-ID: <m@example.org>\n"
                 "Disposition: automatic-action/MDN-sent-automatically; processed/error\nError: disk full\n--b--\n");
    QCOMPARE(receipt.value(QLatin1String("dispositionNotification")).toObject(),
        QJsonDocument::fromJson(R"({"reportingUserAgent": "pc.example.org; Mailer 1.0", "mdnGateway": null,
            "originalRecipient": null, "finalRecipient": {"type": "rfc822", "text": "ann@example.org"},
            "originalMessageId": "m@example.org", "actionMode": "automatic-action",
            "sendingMode": "MDN-sent-automatically", "type": "processed", "modifiers": ["error"],
            "failure": null, "error": "disk full", "warning": null})")
            .object());
    QVERIFY(receipt.value(QLatin1String("list")).isNull());
    QVERIFY(receipt.value(QLatin1String("deliveryStatus")).isNull());
}

// A size of -1 means that only the start is compared.
void InspectCliTest::part_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expectedStart");
    QTest::addColumn<int>("expectedSize");
    // 49 is the decoded size: lines of 13, 12, 13 and 11 bytes, the last one counting the "ä" of
    // "März" as two. The report and the JSON give the same number.
    QTest::newRow("base64 attachment") << QStringLiteral("3") << QByteArray("Monat;Umsatz\nJanuar;1200\n") << 49;
    QTest::newRow("quoted-printable text")
        << QStringLiteral("1.1") << QByteArray("Hallo Anna,\n\nanbei die Zahlen für") << 102;
    // An attached message comes out with its own header and unchanged, so the encoded name in From
    // must not be decoded.
    QTest::newRow("attached message as received")
        << QStringLiteral("2") << QByteArray("From: =?utf-8?q?J=C3=B6rg_Schr=C3=B6der?= <joerg@example.net>\n") << -1;
    // The empty path addresses the root. Its content starts behind the message header, with the
    // text that stands before the first boundary.
    QTest::newRow("the message itself") << QString() << QByteArray("This is a multi-part message in MIME format.\n")
                                        << -1;
}

void InspectCliTest::part()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expectedStart);
    QFETCH(int, expectedSize);
    const Run run = inspect({QStringLiteral("--part"), path, samplePath()});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(expectedStart), run.out.constData());
    if (expectedSize >= 0) {
        QCOMPARE(run.out.size(), expectedSize);
    }
}

// "4" is a valid index path, so it passes the option check that refuses "1.x". The sample ends at
// part 3, and the error therefore names the file and not the option.
void InspectCliTest::missingPart()
{
    const Run run = inspect({QStringLiteral("--part"), QStringLiteral("4"), samplePath()});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(samplePath().toUtf8() + ": no part 4"), run.err.constData());
}

void InspectCliTest::extractSample()
{
    QTemporaryDir root;
    // Neither "new" nor "out" exists, so the tool has to create both levels.
    const QString dir = root.filePath(QStringLiteral("new/out"));
    const Run run = inspect({QStringLiteral("--extract"), dir, samplePath()});
    QCOMPARE(run.exitCode, 0);
    // Only the two attachments are written. The text and HTML bodies stay out, and so does the
    // text inside the attached message.
    QCOMPARE(QDir(dir).entryList(QDir::Files),
        (QStringList {QStringLiteral("Termin.eml"), QStringLiteral("Zahlen März.csv")}));
    QVERIFY(readFile(dir + QStringLiteral("/Termin.eml")).endsWith("Montag um 9 Uhr passt mir gut.\n\nJoerg\n"));
    QCOMPARE(readFile(dir + QStringLiteral("/Zahlen März.csv")),
        QByteArray("Monat;Umsatz\nJanuar;1200\nFebruar;1350\nMärz;1480\n"));
    QVERIFY2(run.out.contains("3 \"Zahlen März.csv\" -> " + dir.toUtf8() + "/Zahlen März.csv (49 bytes)"),
        run.out.constData());
}

// Proposed names come from the mail, so none of them may decide where a file goes or what it
// replaces. The test plants a file and a link in the target folder, extracts, and then checks each
// expected file and that there are no others.
void InspectCliTest::extractHostileNames()
{
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("out"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(dir) && QDir().mkpath(outside));
    QVERIFY(writeFile(dir + QStringLiteral("/report.txt"), "mine"));
    // The target of the link is not created. QFile::exists() follows links and reports such a name
    // as free, and opening it for writing would create the file in "outside". The tool has to
    // treat the name as taken.
    QVERIFY(QFile::link(outside + QStringLiteral("/target"), dir + QStringLiteral("/link.txt")));

    const Run run = inspect({QStringLiteral("--extract"), dir, QStringLiteral("-")}, hostileNamesMessage());
    QCOMPARE(run.exitCode, 0);

    // File name and the number in its body. Folders are cut off, leading dots dropped, control
    // characters and a leading "-" turned into "_". A name with nothing left, such as "..",
    // becomes "part-" and the index. A taken name gets "-2" before its suffix, whether it was
    // there before (report, link) or came from an earlier part (dup).
    const QMap<QString, int> expected {
        {QStringLiteral("escape.txt"), 2},
        {QStringLiteral("velmo-absolute.txt"), 3},
        {QStringLiteral("windows.txt"), 4},
        {QStringLiteral("hidden"), 5},
        {QStringLiteral("part-6"), 6},
        {QStringLiteral("a_b_[2J.txt"), 7},
        {QStringLiteral("part-8"), 8},
        {QStringLiteral("report-2.txt"), 9},
        {QStringLiteral("dup.txt"), 10},
        {QStringLiteral("dup-2.txt"), 11},
        {QStringLiteral("link-2.txt"), 12},
        {QStringLiteral("_rf"), 13},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString path = dir + QLatin1Char('/') + it.key();
        // The body shows that the name went to the right part, which matters for the two
        // attachments that are both called dup.txt.
        QCOMPARE(readFile(path), "body of part " + QByteArray::number(it.value()));
        QVERIFY2(run.out.contains(QStringLiteral("%1 ").arg(it.value()).toUtf8()) && run.out.contains(path.toUtf8()),
            qPrintable(path));
    }
    // Nothing else was written, inside or outside, and nothing was replaced or followed.
    QStringList written = QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden);
    written.removeOne(QStringLiteral("report.txt"));
    written.removeOne(QStringLiteral("link.txt"));
    // QMap gives its keys in ascending order and QDir sorts by name, so the lists match entry by
    // entry. QDir ignores case while the map does not, so names with different capitals could
    // order differently.
    QCOMPARE(written, QStringList(expected.keys()));
    QCOMPARE(readFile(dir + QStringLiteral("/report.txt")), QByteArray("mine"));
    // Stays empty only if nothing was written through link.txt.
    QVERIFY(QDir(outside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        (QStringList {QStringLiteral("out"), QStringLiteral("outside")}));
    // The path is outside the temporary folder, so a file of this name left there by something
    // else would also fail the test.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/velmo-absolute.txt")));
    // Control characters of the proposed name are shown as visible symbols, never sent raw.
    QVERIFY(!run.out.contains('\x1b'));
    // The bytes are the UTF-8 forms of U+240A and U+241B, the visible symbols for line feed and
    // escape. The literal is split before "b" because that letter would count as a hexadecimal
    // digit.
    QVERIFY2(run.out.contains("7 \"a\xe2\x90\x8a"
                              "b\xe2\x90\x9b[2J.txt\""),
        run.out.constData());
}

void InspectCliTest::checkSample()
{
    const Run run = inspect({QStringLiteral("--check"), samplePath()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, samplePath().toUtf8() + ": ok\nchecked 1 messages, 0 with differences\n");
}

// Each row is large in one direction, width or depth, so that work repeated per part or per level
// runs into the time limit of inspect().
void InspectCliTest::hostileShapesFinish_data()
{
    QTest::addColumn<QByteArray>("mail");
    // Only a lower bound. The wide row must list all its parts, 20000 and the root, but the nested
    // rows ask for no more than the root and one entity below it, which leaves open how deep the
    // tool descends.
    QTest::addColumn<int>("minimumEntities");
    // Many parts and no text part: whatever looks for "the text part" once per entity is quadratic.
    QByteArray wide = "Content-Type: multipart/mixed; boundary=b\n\n";
    for (int i = 0; i < 20000; ++i) {
        wide += "--b\nContent-Type: application/octet-stream\n\nx\n";
    }
    QTest::newRow("20000 parts without text") << wide + "--b--\n" << 20001;
    QTest::newRow("20000 nested messages") << QByteArray("Content-Type: message/rfc822\n\n").repeated(20000) + "x\n"
                                           << 2;
    // Each level has its own boundary and none is ever closed, so the input also ends inside all
    // of them at once.
    QByteArray deep;
    for (int i = 0; i < 20000; ++i) {
        deep += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\n\n--b" + QByteArray::number(i)
            + "\n";
    }
    QTest::newRow("20000 nested multiparts") << deep << 2;
}

// Goes through the ways to read a message, since each one walks the parts with code of its own
// need and a single slow one is enough to hang a user's run.
void InspectCliTest::hostileShapesFinish()
{
    QFETCH(QByteArray, mail);
    QFETCH(int, minimumEntities);
    const Run json = inspect({QStringLiteral("--json"), QStringLiteral("-")}, mail);
    QVERIFY(!json.crashed);
    QCOMPARE(json.exitCode, 0);
    QVERIFY(
        QJsonDocument::fromJson(json.out).object().value(QLatin1String("parts")).toArray().size() >= minimumEntities);
    for (const QString &mode : {QStringLiteral("--check"), QStringLiteral("--text"), QStringLiteral("--threads")}) {
        const Run run = inspect({mode, QStringLiteral("-")}, mail);
        QVERIFY2(!run.crashed, qPrintable(mode));
        // Both 0 and 1 are accepted for these shapes. Status 2, which the tests above expect for
        // usage and input errors, is not.
        QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(mode));
    }
    const Run report = inspect({QStringLiteral("-")}, mail);
    QVERIFY(!report.crashed);
    QCOMPARE(report.exitCode, 0);
}

void InspectCliTest::corpus()
{
    REQUIRE_CORPUS();
    QStringList files;
    for (const QString &file : TestSupport::corpusMessageFiles()) {
        files << QDir(TestSupport::corpusDir()).filePath(file);
    }
    // With an empty or nearly empty list the checks below would pass without having tested much.
    QVERIFY2(files.size() >= 75, qPrintable(QString::number(files.size())));

    // All files go into one process, so this also covers a long run over many inputs. Nothing may
    // appear on standard error.
    const Run report = inspect(files);
    QVERIFY(!report.crashed);
    QCOMPARE(report.exitCode, 0);
    QVERIFY2(report.err.isEmpty(), report.err.constData());

    const Run json = inspect(QStringList {QStringLiteral("--json")} + files);
    QVERIFY(!json.crashed);
    QCOMPARE(json.exitCode, 0);
    int records = 0;
    for (const QByteArray &line : json.out.split('\n')) {
        if (line.isEmpty()) {
            // The piece behind the last newline.
            continue;
        }
        QJsonParseError error;
        QVERIFY(QJsonDocument::fromJson(line, &error).isObject());
        QCOMPARE(error.error, QJsonParseError::NoError);
        ++records;
    }
    // The report and the JSON have to find the same number of messages. Each title but the first
    // has a line break in front of it, and the first stands at the very start of the output, hence
    // the 1.
    QCOMPARE(records, report.out.count("\n== ") + 1);

    const Run check = inspect(QStringList {QStringLiteral("--check")} + files);
    QVERIFY(!check.crashed);
    QVERIFY2(check.exitCode == 0 && !check.out.contains(": differs"), check.out.constData());
    // The count equals the number of files, so each file also has to be taken as exactly one
    // message and not as an mbox.
    QVERIFY2(check.out.endsWith("checked " + QByteArray::number(files.size()) + " messages, 0 with differences\n"),
        check.out.right(200).constData());

    QTemporaryDir dir;
    const Run extract = inspect(QStringList {QStringLiteral("--extract"), dir.path()} + files);
    QVERIFY(!extract.crashed);
    QCOMPARE(extract.exitCode, 0);
    // Takes the path out of each line about a written file. The multiline option lets $ match at
    // the end of every line and not only at the end of the output, and the size at the end is left
    // out of the captured path.
    const QRegularExpression written(QStringLiteral(" -> (.*) \\(\\d+ bytes\\)$"), QRegularExpression::MultilineOption);
    for (auto match = written.globalMatch(QString::fromUtf8(extract.out)); match.hasNext();) {
        const QFileInfo file(match.next().captured(1));
        // Every file has to lie directly in the target folder, neither outside it nor in a folder
        // below.
        QCOMPARE(file.absolutePath(), QDir(dir.path()).absolutePath());
        QVERIFY(file.isFile());
    }
}

// Three messages, the last two without an empty line between them, and a quoted "From ".
QByteArray threeMessages()
{
    // splitMbox(), toMbox() and percentInNames() expect offsets and sizes counted from this text.
    // The first message takes 75 bytes with its separator and empty line, the second 63, so they
    // start at 0, 75 and 138. Change the text and those numbers together.
    return "From a@example.org Fri Mar  1 10:15:00 2024\nSubject: one\n\n>From the start\n\n"
           "From b@example.org Fri Mar  1 10:16:00 2024\nSubject: two\n\nbody\n"
           "From c@example.org Fri Mar  1 10:17:00 2024\nSubject: three\n\nbody\n";
}

void InspectCliTest::splitMbox()
{
    QTemporaryDir dir;
    const QString mbox = dir.filePath(QStringLiteral("archive.mbox"));
    QVERIFY(writeFile(mbox, threeMessages()));
    const QString out = dir.filePath(QStringLiteral("out"));
    const Run run = inspect({QStringLiteral("--split"), out, mbox});
    QCOMPARE(run.exitCode, 0);
    // The sizes are those of the written files, without the "From " line and the separating empty
    // line. The first has 29 bytes: 13 for the subject line, 1 for the empty line and 15 for the
    // text, which has lost its ">".
    QCOMPARE(QString::fromUtf8(run.out),
        mbox + QStringLiteral(", message 1 at byte 0 -> ") + out + QStringLiteral("/archive-1.eml (29 bytes)\n") + mbox
            + QStringLiteral(", message 2 at byte 75 -> ") + out + QStringLiteral("/archive-2.eml (19 bytes)\n") + mbox
            + QStringLiteral(", message 3 at byte 138 -> ") + out + QStringLiteral("/archive-3.eml (21 bytes)\n"));
    QCOMPARE(readFile(out + QStringLiteral("/archive-1.eml")), QByteArray("Subject: one\n\nFrom the start\n"));
    QCOMPARE(readFile(out + QStringLiteral("/archive-2.eml")), QByteArray("Subject: two\n\nbody\n"));
    QCOMPARE(readFile(out + QStringLiteral("/archive-3.eml")), QByteArray("Subject: three\n\nbody\n"));

    // A second run replaces nothing.
    const Run again = inspect({QStringLiteral("--split"), out, mbox});
    QCOMPARE(again.exitCode, 0);
    QVERIFY(again.out.contains("/archive-1-2.eml (29 bytes)"));
    // Three files of each run. The second run adds its own number behind that of the message, as
    // in archive-1-2.eml.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 6);
}

void InspectCliTest::maildirInput()
{
    QTemporaryDir dir;
    const QString maildir = dir.filePath(QStringLiteral("Maildir"));
    for (const char *sub : {"/new", "/cur", "/tmp"}) {
        QVERIFY(QDir().mkpath(maildir + QLatin1String(sub)));
    }
    QVERIFY(writeFile(maildir + QStringLiteral("/cur/1.host:2,S"), readFile(samplePath())));
    QVERIFY(writeFile(maildir + QStringLiteral("/new/2.host"), "Subject: fresh\r\n\r\nbody\r\n"));
    // tmp holds messages that are still being delivered, so this one must not show up in the
    // output.
    QVERIFY(writeFile(maildir + QStringLiteral("/tmp/3.host"), "Subject: not yet delivered\n\n"));

    const Run json = inspect({QStringLiteral("--json"), maildir});
    QCOMPARE(json.exitCode, 0);
    const QList<QByteArray> lines = json.out.trimmed().split('\n');
    // Trimming removed the last newline, so there is no empty piece to count here.
    QCOMPARE(lines.size(), 2);
    // Messages in new come before those in cur, and the numbers run on across both folders, so the
    // one in cur has number 2.
    const QJsonObject fresh = QJsonDocument::fromJson(lines.at(0)).object();
    const QJsonObject seen = QJsonDocument::fromJson(lines.at(1)).object();
    QCOMPARE(fresh.value(QLatin1String("source")).toString(), maildir + QStringLiteral("/new/2.host"));
    QCOMPARE(fresh.value(QLatin1String("subject")).toString(), QStringLiteral("fresh"));
    QCOMPARE(seen.value(QLatin1String("source")).toString(), maildir + QStringLiteral("/cur/1.host:2,S"));
    QCOMPARE(seen.value(QLatin1String("number")).toInt(), 2);
    QCOMPARE(seen.value(QLatin1String("parts")).toArray().size(), 7);

    const Run split = inspect({QStringLiteral("--split"), dir.filePath(QStringLiteral("out")), maildir});
    QCOMPARE(split.exitCode, 0);
    // There is no mbox file to take a name from, so the files are named after the Maildir folder
    // and the number of the message.
    QVERIFY2(split.out.contains("/out/Maildir-2.eml ("), split.out.constData());

    // This folder contains a Maildir but is not one itself, and the tool does not search below it.
    const Run notMaildir = inspect({dir.path()});
    QCOMPARE(notMaildir.exitCode, 2);
    QVERIFY2(notMaildir.err.contains("not a Maildir folder"), notMaildir.err.constData());
}

void InspectCliTest::toMbox()
{
    QTemporaryDir dir;
    const QString mbox = dir.filePath(QStringLiteral("in.mbox"));
    QVERIFY(writeFile(mbox, threeMessages()));
    const QString eml = dir.filePath(QStringLiteral("letter.eml"));
    // Has CRLF line ends, no "From " line and a body that starts with "From ", so all three have
    // to be handled on the way into the mbox.
    QVERIFY(writeFile(eml,
        "Return-Path: <bounce@example.org>\r\nDate: Fri, 01 Mar 2024 10:15:00 +0100\r\nSubject: letter\r\n\r\n"
        "From here on\r\n"));
    const QString out = dir.filePath(QStringLiteral("out.mbox"));
    // Ends without an empty line. The tool has to add one before it appends, or the next "From "
    // line would follow the old message directly.
    QVERIFY(writeFile(out, "From old@example.org Thu Feb 29 00:00:00 2024\nSubject: old\n"));

    const Run run = inspect({QStringLiteral("--to-mbox"), out, eml, mbox});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), out + QStringLiteral(": 4 messages appended\n"));
    // The letter gets a "From " line made of its Return-Path and its date in UTC, so 10:15 at
    // +0100 becomes 09:15. Its line ends become LF and its body line is quoted. The messages from
    // the mbox keep their own "From " lines, "From the start" has one ">" and not two, and an
    // empty line now follows each message.
    QCOMPARE(readFile(out),
        QByteArray("From old@example.org Thu Feb 29 00:00:00 2024\nSubject: old\n\n"
                   "From bounce@example.org Fri Mar  1 09:15:00 2024\n"
                   "Return-Path: <bounce@example.org>\nDate: Fri, 01 Mar 2024 10:15:00 +0100\nSubject: letter\n\n"
                   ">From here on\n\n"
                   "From a@example.org Fri Mar  1 10:15:00 2024\nSubject: one\n\n>From the start\n\n"
                   "From b@example.org Fri Mar  1 10:16:00 2024\nSubject: two\n\nbody\n\n"
                   "From c@example.org Fri Mar  1 10:17:00 2024\nSubject: three\n\nbody\n\n"));

    const Run check = inspect({QStringLiteral("--check"), out});
    QCOMPARE(check.exitCode, 0);
    // The one message that was there and the four appended.
    QVERIFY2(check.out.endsWith("checked 5 messages, 0 with differences\n"), check.out.constData());

    // An input cannot be the mbox appended to, under whatever name.
    const Run itself = inspect({QStringLiteral("--to-mbox"), dir.filePath(QStringLiteral("./in.mbox")), mbox});
    QCOMPARE(itself.exitCode, 2);
    QVERIFY2(itself.err.contains("is both an input and the mbox to append to"), itself.err.constData());
    // The refusal has to come before anything is written.
    QCOMPARE(readFile(mbox), threeMessages());
}

// Names that hold "%1" and the like are shown as they are.
void InspectCliTest::percentInNames()
{
    QTemporaryDir dir;
    const QString mbox = dir.filePath(QStringLiteral("arch%1.mbox"));
    QVERIFY(writeFile(mbox, threeMessages()));
    const Run report = inspect({mbox});
    QCOMPARE(report.exitCode, 0);
    QVERIFY2(report.out.contains("== " + mbox.toUtf8() + ", message 2 at byte 75\n"), report.out.constData());

    const QString out = dir.filePath(QStringLiteral("out%2"));
    const Run split = inspect({QStringLiteral("--split"), out, mbox});
    QVERIFY2(split.out.contains(", message 3 at byte 138 -> " + out.toUtf8() + "/arch%1-3.eml (21 bytes)\n"),
        split.out.constData());

    const QByteArray mail = "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nx\n"
                            "--b\nContent-Disposition: attachment; filename=\"a%1%2%3.txt\"\n\nfive\n--b--\n";
    const QString attachments = dir.filePath(QStringLiteral("files%3"));
    const Run extract = inspect({QStringLiteral("--extract"), attachments, QStringLiteral("-")}, mail);
    QCOMPARE(extract.exitCode, 0);
    // The attachment has 4 bytes, since the line break behind "five" belongs to the boundary.
    QCOMPARE(QString::fromUtf8(extract.out),
        QStringLiteral("2 \"a%1%2%3.txt\" -> ") + attachments + QStringLiteral("/a%1%2%3.txt (4 bytes)\n"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(InspectCliTest)
#include "inspect_cli_test.moc"
