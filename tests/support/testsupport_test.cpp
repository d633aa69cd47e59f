// SPDX-License-Identifier: LGPL-2.1-or-later
// The shared test helpers can fail: the growth check tells a cheap quadratic step from a linear
// one, and the environment names the corpus and the size divisor.
#include "testsupport.h"

#include <QTest>

class TestSupportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void linearStepPasses();
    void cheapQuadraticStepFails();
    void environment();
};

namespace {

// A byte search from each position, as a scanner that forgets what it saw would do: memchr
// through the rest of the input each time, a quadratic step of some 16 bytes per nanosecond.
void searchFromEveryPosition(const QByteArray &input)
{
    int found = 0;
    for (int i = 0; i < input.size(); i += 8) {
        found += input.indexOf('x', i) >= 0;
    }
    QCOMPARE(found, 0);
}

void searchOnce(const QByteArray &input) { QCOMPARE(input.indexOf('x'), -1); }

} // namespace

void TestSupportTest::cleanup()
{
    qunsetenv("VELMO_TEST_SIZE_DIVISOR");
    qunsetenv("VELMO_CORPUS_DIR");
}

void TestSupportTest::linearStepPasses()
{
    const auto growth = TestSupport::measureGrowth(1 << 22, TestSupport::repeating("a"), searchOnce);
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

void TestSupportTest::cheapQuadraticStepFails()
{
    const auto growth = TestSupport::measureGrowth(10000, TestSupport::repeating("a"), searchFromEveryPosition);
    QVERIFY2(!growth.isLinear(), growth.report().constData());
    QVERIFY2(growth.largeNs > 10 * growth.smallNs, growth.report().constData());
}

void TestSupportTest::environment()
{
    qputenv("VELMO_TEST_SIZE_DIVISOR", "4");
    QCOMPARE(TestSupport::scaled(1000), 250);
    QCOMPARE(TestSupport::scaled(3), 1);
    qputenv("VELMO_CORPUS_DIR", "/nonexistent/corpus");
    QCOMPARE(TestSupport::corpusDir(), QStringLiteral("/nonexistent/corpus"));
    QVERIFY(!TestSupport::corpusPresent());
    QVERIFY(TestSupport::corpusMessageFiles().isEmpty());
}

QTEST_GUILESS_MAIN(TestSupportTest)
#include "testsupport_test.moc"
