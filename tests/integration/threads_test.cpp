// SPDX-License-Identifier: LGPL-2.1-or-later
// Separate trees in separate threads: eight threads parse, decode and assemble their own messages
// at once, generating boundaries and Message-IDs. Run under ThreadSanitizer by the CI script,
// which sees any unsynchronised access to process-wide state (charset names, the logging
// category, the codec singletons); without it the test still compares every thread's results
// with those of a single thread.
#include <velmo/velmo.h>

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTest>

#include <thread>
#include <vector>

using namespace Velmo;

namespace {

constexpr int threadCount = 8;
constexpr int rounds = 2;

// A multipart message built from scratch: adding the attachment makes a container with a
// generated boundary, and the Message-ID is generated too.
QByteArray composedMessage(int n)
{
    Message m;
    m.from()->fromUnicodeString(QStringLiteral("Jörg Doe <j%1@example.org>").arg(n), "utf-8");
    m.to()->fromUnicodeString(QStringLiteral("team: a@example.org, b@example.org;"), "utf-8");
    m.subject()->fromUnicodeString(QStringLiteral("日本語 %1").arg(n), "utf-8");
    m.messageID()->generate("example.org");
    m.contentType()->setMimeType("text/plain");
    m.contentType()->setCharset("utf-8");
    m.fromUnicodeString(QStringLiteral("Grüße %1\n").arg(n));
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

// What a reader sees of a message: its subject, sender and every decoded leaf. It does not
// depend on the thread, so the threads' results must equal the single-threaded ones.
QByteArray readerView(const QByteArray &raw)
{
    Message m;
    m.setContent(raw);
    m.parse();
    QByteArray view = m.subject()->asUnicodeString().toUtf8() + '\n' + m.from()->asUnicodeString().toUtf8() + '\n';
    QVector<Content *> pending = m.contents();
    while (!pending.isEmpty()) {
        Content *c = pending.takeLast();
        view += c->contentType()->charset() + '\n' + c->decodedContent() + c->decodedText().toUtf8();
        pending += c->contents();
    }
    view += QByteArray::number(m.attachments().size());
    // Each thread formats with a formatter of its own.
    for (DateFormatter::FormatType type : {DateFormatter::FormatRfc, DateFormatter::FormatIso}) {
        view += '\n' + DateFormatter(type).dateString(m.date()->dateTime()).toUtf8();
    }
    return view;
}

// Generates a Message-ID and a fresh boundary on the parsed tree, assembles it and parses the
// wire form again; returns the new Message-ID and boundary, which must be unique.
QVector<QByteArray> regenerate(const QByteArray &raw)
{
    Message m;
    m.setContent(raw);
    m.parse();
    m.messageID()->generate("example.net");
    if (m.contentType()->isMultipart()) {
        m.contentType()->setBoundary(multiPartBoundary());
    }
    m.assemble();
    Message again;
    again.setContent(CRLFtoLF(m.encodedContent(true)));
    again.parse();
    const bool multipart = again.contentType()->isMultipart();
    return {again.messageID()->identifier(), multipart ? again.contentType()->boundary() : QByteArray()};
}

} // namespace

class ThreadsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void separateTreesInParallel();

private:
    QVector<QByteArray> m_messages;
    QVector<QByteArray> m_expected;
};

void ThreadsTest::initTestCase()
{
    QDirIterator it(QStringLiteral(VELMO_CORPUS_DIR),
        {QStringLiteral("*.msg"), QStringLiteral("*.eml"), QStringLiteral("*.txt"), QStringLiteral("*.ntx")},
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.size() < 1 << 20 && f.open(QIODevice::ReadOnly)) {
            m_messages.append(CRLFtoLF(f.readAll()));
        }
    }
    // Work for the threads even without the corpus.
    for (int i = 0; i < threadCount; ++i) {
        m_messages.append(composedMessage(i));
    }
    for (const QByteArray &raw : qAsConst(m_messages)) {
        m_expected.append(readerView(raw));
    }
}

void ThreadsTest::separateTreesInParallel()
{
    struct Result
    {
        int mismatches = 0;
        QVector<QByteArray> tokens;
    };
    std::vector<Result> results(threadCount);
    // std::thread rather than QThread: ThreadSanitizer sees the join, not Qt's uninstrumented wait.
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([this, t, &results] {
            Result &result = results[t];
            for (int round = 0; round < rounds; ++round) {
                // Every thread reads every message, each in trees of its own, starting at a
                // different one so that different work overlaps too.
                const int count = m_messages.size();
                for (int n = 0; n < count; ++n) {
                    const int i = (n + t * count / threadCount) % count;
                    result.mismatches += readerView(m_messages.at(i)) != m_expected.at(i);
                }
                const QByteArray own = composedMessage(100 * t + round);
                result.tokens += regenerate(own);
                result.tokens += regenerate(m_messages.at((t + round) % m_messages.size()));
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }

    QSet<QByteArray> seen;
    for (const Result &result : results) {
        QCOMPARE(result.mismatches, 0);
        for (const QByteArray &token : result.tokens) {
            if (!token.isEmpty()) {
                QVERIFY2(!seen.contains(token), token.constData());
                seen.insert(token);
            }
        }
    }
    // A Message-ID and a boundary per composed message at least.
    QVERIFY(seen.size() >= 2 * threadCount * rounds);
}

QTEST_GUILESS_MAIN(ThreadsTest)
#include "threads_test.moc"
