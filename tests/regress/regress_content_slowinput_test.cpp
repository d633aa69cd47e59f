// SPDX-License-Identifier: LGPL-2.1-or-later
// Huge messages on which reading the content tree was once quadratic. Each case is linear in its
// size; the bound only turns a quadratic regression into a failure rather than a hang.
#include <velmo/velmo.h>

#include <QElapsedTimer>
#include <QTest>

using namespace Velmo;

namespace {

constexpr qint64 kGenerousBoundMs = 60000;

QByteArray repeated(const QByteArray &piece, int count)
{
    QByteArray rv;
    rv.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i) {
        rv += piece;
    }
    return rv;
}

QByteArray multipart(const QByteArray &part, int count)
{
    return "Content-Type: multipart/mixed; boundary=b\n\n" + repeated("--b\n" + part, count) + "--b--\n";
}

} // namespace

class RegressContentSlowInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyLeafClassified_data();
    void everyLeafClassified();
};

void RegressContentSlowInputTest::everyLeafClassified_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("leaves");
    const int parts = 100000;

    // isAttachment asks for the main text of the message, which textContent() found by stacking
    // every part of a level before looking at the first; and it asked for it about every leaf,
    // so that a tree without text was walked once per part: quadratic in the parts.
    QTest::newRow("100k parts without a type") << multipart("\nx\n", parts) << parts;
    QTest::newRow("100k images") << multipart("Content-Type: image/png\n\nx\n", parts) << parts;
    QTest::newRow("100k images inside one more multipart") << "Content-Type: multipart/mixed; boundary=a\n\n--a\n"
            + multipart("Content-Type: image/png\n\nx\n", parts)
            + "--a--\n" << parts;
}

void RegressContentSlowInputTest::everyLeafClassified()
{
    QFETCH(QByteArray, input);
    QFETCH(int, leaves);
    QElapsedTimer timer;
    timer.start();
    Message m;
    m.setContent(input);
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
    QCOMPARE(seen, leaves);
    QVERIFY2(timer.elapsed() < kGenerousBoundMs, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(RegressContentSlowInputTest)
#include "regress_content_slowinput_test.moc"
