// SPDX-License-Identifier: LGPL-2.1-or-later
// Separate trees in separate threads: eight threads parse, decode and assemble their own messages
// at once, generating boundaries and Message-IDs. Run under ThreadSanitizer by the CI script.
#include <velmo/velmo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

using namespace Velmo;

class ThreadsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void separateTreesInParallel();

private:
    QVector<QByteArray> m_messages;
};

namespace {

// A message built from scratch, so the test has work even without the corpus.
QByteArray composedMessage(int n)
{
    Message m;
    m.from()->fromUnicodeString(QStringLiteral("Jörg Doe <j%1@example.org>").arg(n), "utf-8");
    m.to()->fromUnicodeString(QStringLiteral("team: a@example.org, b@example.org;"), "utf-8");
    m.subject()->fromUnicodeString(QStringLiteral("日本語 %1").arg(n), "utf-8");
    m.messageID()->generate("example.org");
    m.contentType()->setMimeType("text/plain");
    m.contentType()->setCharset("utf-8");
    m.fromUnicodeString(QStringLiteral("Grüße\n"));
    m.changeEncoding(Headers::EncQuotedPrintable);
    auto *attachment = new Content;
    attachment->contentType()->setMimeType("application/octet-stream");
    attachment->contentDisposition()->setDisposition(Headers::DispAttachment);
    attachment->contentDisposition()->setFilename(QStringLiteral("Zoë.bin"));
    attachment->setBody(QByteArray(1000, char(n)));
    attachment->contentTransferEncoding()->setEncoding(Headers::EncBase64);
    m.addContent(attachment);
    m.assemble();
    return m.encodedContent(false);
}

int exercise(const QByteArray &raw)
{
    int work = 0;
    Message m;
    m.setContent(raw);
    m.parse();
    work += m.subject()->asUnicodeString().size();
    QVector<Content *> pending = m.contents();
    while (!pending.isEmpty()) {
        Content *c = pending.takeLast();
        work += c->decodedContent().size() + c->decodedText().size();
        pending += c->contents();
    }
    m.messageID()->generate("example.net");
    work += multiPartBoundary().size();
    m.assemble();
    work += m.encodedContent(true).size();
    return work;
}

} // namespace

void ThreadsTest::initTestCase()
{
    const QString corpus = QStringLiteral(VELMO_CORPUS_DIR);
    QDirIterator it(corpus, {QStringLiteral("*.msg"), QStringLiteral("*.eml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.size() < 1 << 20 && f.open(QIODevice::ReadOnly)) {
            m_messages.append(CRLFtoLF(f.readAll()));
        }
    }
    for (int i = 0; i < 8; ++i) {
        m_messages.append(composedMessage(i));
    }
}

void ThreadsTest::separateTreesInParallel()
{
    std::atomic<long> total{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back(QThread::create([this, t, &total] {
            long work = 0;
            for (int round = 0; round < 2; ++round) {
                for (int i = t; i < m_messages.size(); i += 2) {
                    work += exercise(m_messages.at(i));
                }
            }
            total += work;
        }));
    }
    for (auto &thread : threads) {
        thread->start();
    }
    for (auto &thread : threads) {
        QVERIFY(thread->wait(600000));
    }
    QVERIFY(total > 0);
}

QTEST_GUILESS_MAIN(ThreadsTest)
#include "threads_test.moc"
