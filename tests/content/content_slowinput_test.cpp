// SPDX-License-Identifier: LGPL-2.1-or-later

// Inputs that a quadratic step would take hours over: parsing, assembling and measuring them,
// and folding huge lines, take time linear in their size.

#include "testsupport.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::Input;
using TestSupport::repeating;

// Feeds generated messages and header lines of growing size to the library and checks that run
// time grows in proportion. A row pairs a generator, which builds the input for a given repetition
// count, with the base count itself; measureGrowth() runs the operation on it and the slot asserts
// isLinear(). Counts differ from row to row because one repetition may be a single byte or a whole
// body part.
class HostileInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messageHandlingIsLinear_data();
    void messageHandlingIsLinear();
    void foldingIsLinear_data();
    void foldingIsLinear();
};

namespace {

// prefix, then @p pattern n times with each '%' replaced by the repetition's number, then suffix.
Input numbered(const char *pattern, const QByteArray &prefix = QByteArray(), const QByteArray &suffix = QByteArray())
{
    // The generator outlives this call, so it captures by value. For the pattern that copies the
    // pointer only, which is why it has to be a string literal or something equally long-lived.
    return [=](int n) {
        QByteArray out = prefix;
        for (int i = 0; i < n; ++i) {
            // replace() works in place, so each round starts from a new copy of the pattern. With
            // "p%=v%; " the first rounds give "p0=v0; p1=v1; ".
            out += QByteArray(pattern).replace("%", QByteArray::number(i));
        }
        return out + suffix;
    };
}

// Everything a reader and a writer do with a message, on the tree as parsed and as frozen.
void handleMessage(const QByteArray &raw)
{
    for (bool frozen : {false, true}) {
        std::unique_ptr<Message> m(new Message);
        m->setContent(raw);
        // The flag is set before parse(), so that the parts are created under it.
        m->setFrozen(frozen);
        m->parse();
        m->assemble();
        const QByteArray wire = m->encodedContent(true);
        // On failure this returns from handleMessage() only; the measurement goes on while QTest
        // keeps the failure.
        QVERIFY(!wire.isEmpty());
        m->lineCount();
        m->storageSize();
        m->textContent();
        m->mainBodyPart("text/plain");
    }
}

} // namespace

// n is a count of repetitions, not a size: 1000000 for a one-byte token, 2500 for rows whose
// repetitions become lines, parts or parameters of their own.
void HostileInputTest::messageHandlingIsLinear_data()
{
    QTest::addColumn<Input>("raw");
    QTest::addColumn<int>("n");
    const QByteArray multipart = "Content-Type: multipart/mixed; boundary=b\n\n";

    QTest::newRow("many fields") << numbered("X-Field-%: value %\nTo: user%@example.org\n", QByteArray(), "\nbody\n")
                                 << 5000;
    QTest::newRow("a field of many words") << repeating("word ", "Subject: ", "\n\nbody\n") << 200000;
    QTest::newRow("one long token") << repeating("x", "X-Token: ", "\n\nbody\n") << 1000000;
    QTest::newRow("a long address list") << numbered("u%@example.org, ", "To: ", "\n\nbody\n") << 50000;
    QTest::newRow("colon-less lines before a field")
        << repeating("no colon here\n", QByteArray(), "A: 1\n\nbody\n") << 2500;
    QTest::newRow("colon-less lines only") << repeating("no colon here\n") << 2500;
    QTest::newRow("folded lines") << repeating(" more\n", "Subject: start\n", "\nbody\n") << 2500;
    QTest::newRow("parts") << repeating("--b\nContent-Type: text/plain\n\nx\n", multipart, "--b--\n") << 2500;
    // The lines begin like a delimiter, but the boundary is "b", so they have to be looked at and
    // turned down one after another until "--b--".
    QTest::newRow("lines starting with --") << repeating("--x\n", multipart + "--b\n\n", "--b--\n") << 250000;
    QTest::newRow("parameters") << numbered("p%=v%; ", "Content-Type: text/plain; ", "charset=us-ascii\n\nbody\n")
                                << 2500;
    QTest::newRow("disposition parameters")
        << numbered("p%*=utf-8''v%25%; ", "Content-Disposition: attachment; ", "\n\nbody\n") << 2500;
    // RFC 2231 numbers the pieces name*0, name*1 and so on; together they are one value, which
    // must be joined without copying the earlier pieces each time.
    QTest::newRow("continuations of one parameter")
        << numbered("name*%=\"v%\"; ", "Content-Type: text/plain; ", "\n\nbody\n") << 2500;
}

void HostileInputTest::messageHandlingIsLinear()
{
    QFETCH(Input, raw);
    QFETCH(int, n);
    const auto growth = TestSupport::measureGrowth(n, raw, handleMessage);
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

void HostileInputTest::foldingIsLinear_data()
{
    QTest::addColumn<Input>("header");
    QTest::addColumn<int>("n");
    QTest::newRow("many words") << repeating("word ", "Subject: ") << 200000;
    QTest::newRow("an address list") << numbered("<u%@example.org>, ", "To: ") << 40000;
    QTest::newRow("one long token") << repeating("x", "X-Token: ") << 1000000;
}

void HostileInputTest::foldingIsLinear()
{
    QFETCH(Input, header);
    QFETCH(int, n);
    // Timing covers a round trip: unfolding must give back exactly the line that was folded, so a
    // fast but lossy fold fails here too.
    const auto growth = TestSupport::measureGrowth(
        n, header, [](const QByteArray &line) { QCOMPARE(unfoldHeader(foldHeader(line)), line); });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

QTEST_GUILESS_MAIN(HostileInputTest)
#include "content_slowinput_test.moc"
