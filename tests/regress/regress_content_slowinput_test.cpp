// SPDX-License-Identifier: LGPL-2.1-or-later
// Huge messages on which reading the content tree was once quadratic: reading them takes time
// linear in their size.
#include "testsupport.h"

#include <velmo/velmo.h>

#include <QTest>

using namespace Velmo;

namespace {

// A multipart/mixed of n copies of @p part (head and body), in @p prefix and @p suffix.
TestSupport::Input multipart(
    const QByteArray &part, const QByteArray &prefix = QByteArray(), const QByteArray &suffix = QByteArray())
{
    return TestSupport::repeating(
        "--b\n" + part, prefix + "Content-Type: multipart/mixed; boundary=b\n\n", "--b--\n" + suffix);
}

// Asks isAttachment of every leaf of @p raw, which must have one leaf for each "--b" delimiter.
void classifyEveryLeaf(const QByteArray &raw)
{
    Message m;
    m.setContent(raw);
    m.parse();
    int seen = 0;
    QVector<Content *> pending {&m};
    while (!pending.isEmpty()) {
        Content *c = pending.takeLast();
        const QVector<Content *> children = c->contents();
        if (children.isEmpty()) {
            (void)isAttachment(c);
            ++seen;
        }
        pending += children;
    }
    QCOMPARE(seen, int(raw.count("\n--b\n")));
}

} // namespace

class RegressContentSlowInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyLeafClassifiedIsLinear_data();
    void everyLeafClassifiedIsLinear();
};

void RegressContentSlowInputTest::everyLeafClassifiedIsLinear_data()
{
    QTest::addColumn<TestSupport::Input>("input");
    // isAttachment asks for the main text of the message, which textContent() found by stacking
    // every part of a level before looking at the first; and it asked for it about every leaf,
    // so that a tree without text was walked once per part: quadratic in the parts.
    QTest::newRow("parts without a type") << multipart("\nx\n");
    QTest::newRow("images") << multipart("Content-Type: image/png\n\nx\n");
    QTest::newRow("images inside one more multipart")
        << multipart("Content-Type: image/png\n\nx\n", "Content-Type: multipart/mixed; boundary=a\n\n--a\n", "--a--\n");
}

void RegressContentSlowInputTest::everyLeafClassifiedIsLinear()
{
    QFETCH(TestSupport::Input, input);
    const auto growth = TestSupport::measureGrowth(40000, input, classifyEveryLeaf);
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

QTEST_GUILESS_MAIN(RegressContentSlowInputTest)
#include "regress_content_slowinput_test.moc"
