// SPDX-License-Identifier: LGPL-2.1-or-later
// Editing loops over every part of a tree. Each loop runs on n and on 4n parts: linear work takes
// about four times as long, a scan of the child list per call sixteen times. The trees are small
// enough to stay in the processor's caches, so that both sizes pay the same for each access to
// memory; the shortest of many runs is compared, so that a busy machine cannot make a linear
// loop fail; and only the edits are timed, not making and freeing the trees.

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/contentindex.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QTest>

#include <algorithm>
#include <memory>

using namespace Velmo;

namespace {

// A message of @p n empty parts, every second one an attachment.
std::unique_ptr<Message> manyParts(int n)
{
    auto m = std::make_unique<Message>();
    m->contentType()->setMimeType("multipart/mixed");
    m->contentType()->setBoundary("b");
    for (int i = 0; i < n; ++i) {
        auto *part = new Content;
        if (i % 2) {
            part->contentDisposition()->setDisposition(Headers::DispAttachment);
        }
        m->addContent(part);
    }
    return m;
}

Content *emptyPart() { return new Content; }

// Each loop edits a tree made for it and returns the processor time of the edits alone, in
// nanoseconds (a fresh tree for every run, which TestSupport::measureGrowth does not make).
using Loop = qint64 (*)(int n);

// The removals hand the parts out, to be deleted after the timing.
qint64 handOut(Content *m, const QVector<Content *> &parts)
{
    const qint64 start = TestSupport::threadCpuNs();
    for (Content *part : parts) {
        part->parent()->removeContent(part, false);
    }
    const qint64 elapsed = TestSupport::threadCpuNs() - start;
    qDeleteAll(parts);
    return m->contents().isEmpty() ? elapsed : -1;
}

qint64 removeFirstToLast(int n)
{
    auto m = manyParts(n);
    return handOut(m.get(), m->contents());
}

qint64 removeLastToFirst(int n)
{
    auto m = manyParts(n);
    QVector<Content *> parts = m->contents();
    std::reverse(parts.begin(), parts.end());
    return handOut(m.get(), parts);
}

qint64 removeEveryAttachment(int n)
{
    auto m = manyParts(n);
    const QVector<Content *> attachments = m->attachments();
    const qint64 start = TestSupport::threadCpuNs();
    for (Content *attachment : attachments) {
        attachment->parent()->removeContent(attachment, false);
    }
    const qint64 elapsed = TestSupport::threadCpuNs() - start;
    qDeleteAll(attachments);
    return elapsed;
}

qint64 appendParts(int n)
{
    Message m;
    const qint64 start = TestSupport::threadCpuNs();
    for (int i = 0; i < n; ++i) {
        m.addContent(emptyPart());
    }
    return TestSupport::threadCpuNs() - start;
}

qint64 prependParts(int n)
{
    Message m;
    const qint64 start = TestSupport::threadCpuNs();
    for (int i = 0; i < n; ++i) {
        m.addContent(emptyPart(), true);
    }
    return TestSupport::threadCpuNs() - start;
}

qint64 moveEveryPart(int n)
{
    auto from = manyParts(n);
    auto to = manyParts(2);
    const QVector<Content *> parts = from->contents();
    const qint64 start = TestSupport::threadCpuNs();
    for (Content *part : parts) {
        to->addContent(part);
    }
    return TestSupport::threadCpuNs() - start;
}

qint64 indexOfEveryPart(int n)
{
    auto m = manyParts(n);
    const QVector<Content *> parts = m->contents();
    const qint64 start = TestSupport::threadCpuNs();
    int valid = 0;
    for (Content *part : parts) {
        valid += part->index().isValid();
    }
    const qint64 elapsed = TestSupport::threadCpuNs() - start;
    return valid == n ? elapsed : -1;
}

qint64 buildChain(int n)
{
    Message m;
    const qint64 start = TestSupport::threadCpuNs();
    Content *bottom = &m;
    for (int i = 0; i < n; ++i) {
        Content *next = emptyPart();
        bottom->addContent(next);
        bottom = next;
    }
    return TestSupport::threadCpuNs() - start;
}

qint64 shortestRun(Loop loop, int n)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 15; ++run) {
        best = std::min(best, loop(n));
    }
    return best;
}

} // namespace

Q_DECLARE_METATYPE(Loop)

class ContentTreeScaleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linearLoops_data();
    void linearLoops();
};

void ContentTreeScaleTest::linearLoops_data()
{
    QTest::addColumn<Loop>("loop");
    QTest::addColumn<int>("n");
    QTest::newRow("remove every part, first to last") << Loop(removeFirstToLast) << 2500;
    QTest::newRow("remove every part, last to first") << Loop(removeLastToFirst) << 2500;
    QTest::newRow("remove every attachment through its parent") << Loop(removeEveryAttachment) << 2500;
    QTest::newRow("append parts") << Loop(appendParts) << 2500;
    QTest::newRow("prepend parts") << Loop(prependParts) << 2500;
    QTest::newRow("move every part to another message") << Loop(moveEveryPart) << 2500;
    QTest::newRow("index of every part") << Loop(indexOfEveryPart) << 2500;
    QTest::newRow("chain of nested parts") << Loop(buildChain) << 2500;
}

void ContentTreeScaleTest::linearLoops()
{
    QFETCH(Loop, loop);
    QFETCH(int, n);
    const qint64 small = shortestRun(loop, n);
    const qint64 large = shortestRun(loop, 4 * n);
    QVERIFY(small >= 0 && large >= 0);
    const double ratio = double(large) / double(small);
    QVERIFY2(ratio < 9, qPrintable(QStringLiteral("4n parts took %1 times as long as n").arg(ratio)));
}

QTEST_GUILESS_MAIN(ContentTreeScaleTest)
#include "contenttree_slowinput_test.moc"
