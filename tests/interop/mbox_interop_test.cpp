// SPDX-License-Identifier: LGPL-2.1-or-later
// mbox files between this library and GMime 3: GMime's mbox parser splits what MboxWriter writes
// where MboxReader does and reads the same messages, and MboxReader reads an mbox that GMime
// quotes.
#include "testsupport.h"

#include <velmo/mailbox.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>

using namespace Velmo;
using TestSupport::writeFile;

namespace {

const QDateTime envelopeDate(QDate(2024, 3, 1), QTime(10, 15), Qt::UTC);

QVector<MboxMessage> readWithVelmo(const QString &path)
{
    QFile file(path);
    QVector<MboxMessage> rv;
    if (!file.open(QIODevice::ReadOnly)) {
        return rv;
    }
    MboxReader reader(&file);
    MboxMessage message;
    while (reader.next(message)) {
        rv.append(message);
    }
    return rv;
}

} // namespace

class MboxInteropTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void gmimeReadsWhatMboxWriterWrites();
    void mboxReaderReadsWhatGmimeWrites();

private:
    // Runs the GMime program with @p arguments; its standard output, or a failure.
    bool runGmime(const QStringList &arguments, QByteArray &output);

    QTemporaryDir mDir;
};

void MboxInteropTest::initTestCase()
{
    QVERIFY(mDir.isValid());
    const QString program = QStringLiteral(VELMO_INTEROP_GMIME_MBOX);
    if (program.isEmpty() || !QFile::exists(program)) {
        const QByteArray why = "GMime 3 is not installed (libgmime-3.0-dev); scripts/install-deps.sh installs it";
        if (qgetenv("CI") == "true") {
            QFAIL(why.constData());
        }
        QSKIP(why.constData());
    }
}

bool MboxInteropTest::runGmime(const QStringList &arguments, QByteArray &output)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // GLib keeps its type system for the life of the process; that is no leak of ours.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELMO_INTEROP_GMIME_MBOX), arguments);
    const bool ran
        = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran) {
        qWarning().noquote() << process.readAllStandardError();
    }
    output = process.readAllStandardOutput();
    return ran;
}

// GMime does not unquote: it reads a quoted line as stored. It reads the empty line behind the
// last message as part of that message, where one before an envelope line separates.
void MboxInteropTest::gmimeReadsWhatMboxWriterWrites()
{
    const struct
    {
        QByteArray message;
        QByteArray sender;
        QByteArray envelope;
        QByteArray gmimeReads;
    } written[] = {
        {"From: a@example.org\nSubject: one\n\nFrom the start\n>From quoted\n>>From twice\nFromage\nend\n", {},
            "From a@example.org Fri Mar  1 10:15:00 2024",
            "From: a@example.org\nSubject: one\n\n>From the start\n>>From quoted\n>>>From twice\nFromage\nend\n"},
        {"Subject: two\n\nno final line end", "sender@example.net", "From sender@example.net Fri Mar  1 10:15:00 2024",
            "Subject: two\n\nno final line end\n"},
        {"Subject: three\n\nlast\n", {}, "From MAILER-DAEMON Fri Mar  1 10:15:00 2024", "Subject: three\n\nlast\n\n"},
    };
    const QString path = mDir.filePath(QStringLiteral("velmo.mbox"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        MboxWriter writer(&file);
        for (const auto &w : written) {
            QVERIFY(writer.write(w.message, w.sender, envelopeDate));
        }
    }

    QByteArray output;
    QVERIFY(runGmime({QStringLiteral("read"), path}, output));
    const QJsonArray read = QJsonDocument::fromJson(output).array();
    const QVector<MboxMessage> ours = readWithVelmo(path);
    QCOMPARE(read.size(), int(std::size(written)));
    QCOMPARE(ours.size(), read.size());
    for (int i = 0; i < read.size(); ++i) {
        const QJsonObject gmime = read.at(i).toObject();
        QCOMPARE(gmime.value(QStringLiteral("marker")).toString().toLatin1(), written[i].envelope);
        QCOMPARE(qint64(gmime.value(QStringLiteral("offset")).toDouble()), ours.at(i).offset());
        QCOMPARE(QByteArray::fromHex(gmime.value(QStringLiteral("hex")).toString().toLatin1()), written[i].gmimeReads);
    }
}

// GMime's From filter quotes "From " lines only, as mboxo does, so a ">From " line of a message
// it wrote cannot be told from a quoted "From " line; the messages here hold none.
void MboxInteropTest::mboxReaderReadsWhatGmimeWrites()
{
    const struct
    {
        QByteArray message;
        QByteArray velmoReads;
    } messages[] = {
        {"From: a@example.org\nSubject: one\n\nFrom the start\nFromage\nend\n",
            "From: a@example.org\nSubject: one\n\nFrom the start\nFromage\nend\n"},
        {"Subject: two\n\nno final line end", "Subject: two\n\nno final line end\n"},
        {"Subject: three\n\nlast\n\n", "Subject: three\n\nlast\n\n"},
    };
    QStringList arguments {QStringLiteral("write"), mDir.filePath(QStringLiteral("gmime.mbox")),
        QStringLiteral("sender@example.org Fri Mar  1 10:15:00 2024")};
    for (size_t i = 0; i < std::size(messages); ++i) {
        const QString path = mDir.filePath(QStringLiteral("message%1.eml").arg(i));
        QVERIFY(writeFile(path, messages[i].message));
        arguments << path;
    }
    QByteArray output;
    QVERIFY(runGmime(arguments, output));

    const QVector<MboxMessage> read = readWithVelmo(mDir.filePath(QStringLiteral("gmime.mbox")));
    QCOMPARE(read.size(), int(std::size(messages)));
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i).envelopeSender(), QByteArray("sender@example.org"));
        QCOMPARE(read.at(i).envelopeDate(), envelopeDate);
        QCOMPARE(read.at(i).data(), messages[i].velmoReads);
    }
}

QTEST_GUILESS_MAIN(MboxInteropTest)

#include "mbox_interop_test.moc"
