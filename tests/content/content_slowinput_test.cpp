// SPDX-License-Identifier: LGPL-2.1-or-later

// Inputs that a quadratic step would take hours over. Only that each finishes is checked, with a
// bound far above what a linear pass needs even in a sanitizer build.

#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace Velmo;

class HostileInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void finishes_data();
    void finishes();
    void foldingHugeLinesFinishes();
};

namespace {

QByteArray numbered(const char *pattern, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += QByteArray(pattern).replace("%", QByteArray::number(i));
    }
    return out;
}

} // namespace

void HostileInputTest::finishes_data()
{
    QTest::addColumn<QByteArray>("raw");

    QTest::newRow("100000 fields") << numbered("X-Field-%: value %\nTo: user%@example.org\n", 50000) + "\nbody\n";
    QTest::newRow("a field of 10 MB") << "Subject: " + QByteArray("word ").repeated(2 * 1000 * 1000) + "\n\nbody\n";
    QTest::newRow("a token of 10 MB") << "X-Token: " + QByteArray(10 * 1000 * 1000, 'x') + "\n\nbody\n";
    QTest::newRow("an address list of 10 MB") << "To: " + numbered("u%@example.org, ", 500000) + "\n\nbody\n";
    QTest::newRow("100000 colon-less lines before a field")
        << QByteArray("no colon here\n").repeated(100000) + "A: 1\n\nbody\n";
    QTest::newRow("100000 colon-less lines only") << QByteArray("no colon here\n").repeated(100000);
    QTest::newRow("100000 folded lines") << "Subject: start\n" + QByteArray(" more\n").repeated(100000) + "\nbody\n";
    QTest::newRow("100000 parts") << "Content-Type: multipart/mixed; boundary=b\n\n"
            + QByteArray("--b\nContent-Type: text/plain\n\nx\n").repeated(100000) + "--b--\n";
    QTest::newRow("100 MB of lines starting with --") << "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n"
            + QByteArray("--x\n").repeated(25 * 1000 * 1000) + "--b--\n";
    QTest::newRow("100000 parameters") << "Content-Type: text/plain; " + numbered("p%=v%; ", 100000)
            + "charset=us-ascii\n\nbody\n";
    QTest::newRow("100000 disposition parameters")
        << "Content-Disposition: attachment; " + numbered("p%*=utf-8''v%25%; ", 100000) + "\n\nbody\n";
    QTest::newRow("100000 continuations of one parameter")
        << "Content-Type: text/plain; " + numbered("name*%=\"v%\"; ", 100000) + "\n\nbody\n";
}

void HostileInputTest::finishes()
{
    QFETCH(QByteArray, raw);
    QElapsedTimer timer;
    timer.start();
    for (bool frozen : {false, true}) {
        std::unique_ptr<Message> m(new Message);
        m->setContent(raw);
        m->setFrozen(frozen);
        m->parse();
        m->assemble();
        const QByteArray wire = m->encodedContent(true);
        QVERIFY(!wire.isEmpty());
        m->lineCount();
        m->storageSize();
        m->textContent();
        m->mainBodyPart("text/plain");
    }
    QVERIFY2(timer.elapsed() < 300000, "far too slow: something is quadratic");
}

void HostileInputTest::foldingHugeLinesFinishes()
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray words = "Subject: " + QByteArray("word ").repeated(2 * 1000 * 1000);
    QCOMPARE(unfoldHeader(foldHeader(words)), words);
    const QByteArray list = "To: " + numbered("<u%@example.org>, ", 400000);
    QCOMPARE(unfoldHeader(foldHeader(list)), list);
    const QByteArray token = "X-Token: " + QByteArray(10 * 1000 * 1000, 'x');
    QCOMPARE(foldHeader(token), "X-Token:\n " + QByteArray(10 * 1000 * 1000, 'x'));
    QVERIFY2(timer.elapsed() < 120000, "far too slow: something is quadratic");
}

QTEST_GUILESS_MAIN(HostileInputTest)
#include "content_slowinput_test.moc"
