// SPDX-License-Identifier: LGPL-2.1-or-later
// The names --extract derives from hostile attachment names, and the writer that never replaces
// or follows an existing entry.
#include "safename.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Inspect;

// Checks how proposed attachment names become single, harmless-looking file names, how a copy
// number is worked into a name, and how UniqueFileWriter combines the two ideas on disk. The name
// functions are tested with tables of input and expected output. The writer tests use real
// directories, because what matters there is which entry gets created and that the ones already
// present keep their content.
class SafeNameTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sanitizedFileName_data();
    void sanitizedFileName();
    void longNameKeepsExtensionAndCharacters();
    void numberedName_data();
    void numberedName();
    void writerNeverReplacesExistingEntries();
    void writerNumbersRepeatedNamesInLinearTime();
    void writerReportsUnwritableDirectory();
};

void SafeNameTest::sanitizedFileName_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("expected");
    // An empty expected value in this table means that nothing usable is left of the proposal.
    QTest::newRow("plain name") << QStringLiteral("report.pdf") << QStringLiteral("report.pdf");
    QTest::newRow("non-ASCII kept") << QStringLiteral("Zahlen März.csv") << QStringLiteral("Zahlen März.csv");
    QTest::newRow("relative path climbs out") << QStringLiteral("../../etc/passwd") << QStringLiteral("passwd");
    QTest::newRow("absolute path") << QStringLiteral("/etc/cron.d/job") << QStringLiteral("job");
    // Backslashes separate path components too, whatever the platform, so only the part after the
    // last one survives.
    QTest::newRow("backslash path") << QStringLiteral("..\\..\\boot.ini") << QStringLiteral("boot.ini");
    QTest::newRow("path ending in separator") << QStringLiteral("dir/") << QString();
    QTest::newRow("dot dot") << QStringLiteral("..") << QString();
    QTest::newRow("dot") << QStringLiteral(".") << QString();
    QTest::newRow("path ending in dot dot") << QStringLiteral("a/..") << QString();
    QTest::newRow("leading dot hides the file") << QStringLiteral(".bashrc") << QStringLiteral("bashrc");
    // Dots and blanks are stripped from the front as one mixed run, not one kind after the other.
    QTest::newRow("leading dots and blanks") << QStringLiteral(" . ..profile") << QStringLiteral("profile");
    QTest::newRow("leading dash reads as an option") << QStringLiteral("-rf") << QStringLiteral("_rf");
    QTest::newRow("newline and escape") << QStringLiteral("a\nb\x1b[2J.txt") << QStringLiteral("a_b_[2J.txt");
    // The explicit length of 3 is needed, since fromUtf8() would otherwise stop at the NUL and the
    // row would test just "a".
    QTest::newRow("NUL byte") << QString::fromUtf8("a\0b", 3) << QStringLiteral("a_b");
    QTest::newRow("C1 control and DEL") << QStringLiteral("a\u0085b\u007f") << QStringLiteral("a_b_");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a_b");
    // The override character is removed rather than replaced by an underscore, so the name shows
    // its real ending, .exe.
    QTest::newRow("bidi override dropped")
        << QStringLiteral("invoice\u202Efdp.exe") << QStringLiteral("invoicefdp.exe");
    QTest::newRow("empty") << QString() << QString();
    // The outer blanks are trimmed, but the tab counts as a control character and becomes an
    // underscore, so the result is not empty.
    QTest::newRow("tab between blanks") << QStringLiteral(" \t ") << QStringLiteral("_");
    QTest::newRow("trailing blanks") << QStringLiteral("name.txt  ") << QStringLiteral("name.txt");
}

void SafeNameTest::sanitizedFileName()
{
    QFETCH(QString, proposed);
    QFETCH(QString, expected);
    const QString name = Inspect::sanitizedFileName(proposed);
    QCOMPARE(name, expected);
    QVERIFY(!name.contains(QLatin1Char('/')));
}

void SafeNameTest::longNameKeepsExtensionAndCharacters()
{
    // 200 three-byte characters and one outside the BMP (a surrogate pair) at the cut.
    const QString stem = QString(200, QChar(0x20AC)) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // The stem is 202 QChars but 200 * 3 + 4 = 604 bytes in UTF-8, so a limit that counted
    // characters would let far too many bytes through.
    const QString name = Inspect::sanitizedFileName(stem + QStringLiteral(".pdf"));
    QVERIFY(QFile::encodeName(name).size() <= maxNameBytes);
    QVERIFY(name.endsWith(QLatin1String(".pdf")));
    // The suffix takes the last four places, so size - 5 is the last character kept from the stem.
    // A high surrogate there would mean that the cut split the pair.
    QVERIFY(!name.at(name.size() - 5).isHighSurrogate());
    // A lone surrogate has no UTF-8 form, so a broken name would not survive the round trip.
    QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
}

void SafeNameTest::numberedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension") << QStringLiteral("a.txt") << QStringLiteral("a-2.txt");
    QTest::newRow("no extension") << QStringLiteral("README") << QStringLiteral("README-2");
    // The number goes before the last extension only, giving a.tar-2.gz and not a-2.tar.gz.
    QTest::newRow("two extensions") << QStringLiteral("a.tar.gz") << QStringLiteral("a.tar-2.gz");
    QTest::newRow("long tail is no extension")
        << QStringLiteral("v1.this-is-not-an-extension") << QStringLiteral("v1.this-is-not-an-extension-2");
}

void SafeNameTest::numberedName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(Inspect::numberedName(name, 2), expected);
}

void SafeNameTest::writerNeverReplacesExistingEntries()
{
    QTemporaryDir outside;
    QTemporaryDir dir;
    QVERIFY(outside.isValid() && dir.isValid());
    {
        // The inner scope closes the file, so its content is on disk before the writer runs.
        QFile existing(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    // A link planted under the next name must not be followed, even when it dangles.
    const QString target = outside.filePath(QStringLiteral("target"));
    // The target is never created, so QFile::exists() would report this name as free although the
    // entry is there. The writer has to skip it, which makes a-3.txt the first usable name.
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("a-2.txt"))));

    UniqueFileWriter writer(dir.path());
    QString error;
    const QString path = writer.write(QStringLiteral("a.txt"), "new", &error);
    QCOMPARE(path, dir.filePath(QStringLiteral("a-3.txt")));
    QVERIFY(error.isEmpty());
    // Opening the link for writing would have created the target in the other directory.
    QVERIFY(!QFile::exists(target));

    QFile existing(dir.filePath(QStringLiteral("a.txt")));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("keep me"));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("new"));
}

// The n-th copy of a name gets the number n, found without trying the n - 1 numbers before it.
void SafeNameTest::writerNumbersRepeatedNamesInLinearTime()
{
    const auto growth = TestSupport::measureGrowth(
        250, [](int n) { return n; },
        [](int copies) {
            // A fresh directory and writer for each run make the numbering start over at the plain
            // name.
            QTemporaryDir dir;
            UniqueFileWriter writer(dir.path());
            QString error;
            for (int i = 1; i <= copies; ++i) {
                // The first copy keeps the plain name and the second is x-2, so x-1 never occurs.
                // Probing from the start for each copy would take 1 + 2 + ... + n attempts, 31375
                // for 250 copies.
                const QString expected = i == 1 ? QStringLiteral("x") : QStringLiteral("x-%1").arg(i);
                QCOMPARE(writer.write(QStringLiteral("x"), QByteArray::number(i), &error), dir.filePath(expected));
            }
            // As many files as writes shows that no copy replaced another and no stray entry was
            // left behind.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), copies);
        });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

void SafeNameTest::writerReportsUnwritableDirectory()
{
    UniqueFileWriter writer(QStringLiteral("/nonexistent/velmo"));
    QString error;
    // An empty path is how write() signals failure. The error names the full path of the file, not
    // just the directory.
    QVERIFY(writer.write(QStringLiteral("a"), "x", &error).isEmpty());
    QVERIFY2(error.contains(QLatin1String("/nonexistent/velmo/a")), qPrintable(error));
}

QTEST_GUILESS_MAIN(SafeNameTest)
#include "safename_test.moc"
