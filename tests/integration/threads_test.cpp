// SPDX-License-Identifier: LGPL-2.1-or-later
// Separate trees in separate threads: eight threads parse, decode and assemble their own messages
// at once, generating boundaries and Message-IDs. Run under ThreadSanitizer by the CI script,
// which sees any unsynchronised access to process-wide state (charset names, the logging
// category, the codec singletons); without it the test still compares every thread's results
// with those of a single thread. Nothing is parsed before the threads start, so they meet the
// charset names of their messages for the first time together.
#include "testsupport.h"

#include <velmo/velmo.h>

#include <QSet>
#include <QTest>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace Velmo;

namespace {

constexpr int threadCount = 8;
constexpr int rounds = 2;

// A message whose display names are encoded words in eight charsets, starting at the @p n-th: each
// thread reads one of its own first, so the threads add the same names to the process-wide table
// at once.
QByteArray charsetsMessage(int n)
{
    static const char *const charsets[] = {
        "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-7", "iso-8859-9", "koi8-r", "windows-1250"};
    constexpr int count = int(sizeof charsets / sizeof *charsets);
    QByteArray to;
    for (int i = 0; i < count; ++i) {
        to += QByteArray(i ? ", " : "") + "=?" + charsets[(n + i) % count] + "?Q?caf=E9?= <c" + QByteArray::number(i)
            + "@example.org>";
    }
    return "To: " + to + "\nSubject: charsets\n\nbody\n";
}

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
    void constReadsOfOneTree();

private:
    QVector<QByteArray> m_messages;
};

void ThreadsTest::initTestCase()
{
    for (const QString &file : TestSupport::corpusMessageFiles()) {
        const QByteArray message = TestSupport::corpusMessage(file);
        if (message.size() < 1 << 20) {
            m_messages.append(message);
        }
    }
    // Work for the threads even without the corpus. Composing parses nothing.
    for (int i = 0; i < threadCount; ++i) {
        m_messages.append(composedMessage(i));
    }
    for (int i = 0; i < threadCount; ++i) {
        m_messages.append(charsetsMessage(i));
    }
}

void ThreadsTest::separateTreesInParallel()
{
    struct Result
    {
        QVector<std::pair<int, QByteArray>> views; // message index, what the thread read
        QVector<QByteArray> tokens;
    };
    std::vector<Result> results(threadCount);
    const int count = m_messages.size();
    // The threads wait for each other before they read, so that their first messages overlap.
    std::atomic<int> waiting {threadCount};
    // std::thread rather than QThread: ThreadSanitizer sees the join, not Qt's uninstrumented wait.
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([this, t, count, &results, &waiting] {
            Result &result = results[t];
            --waiting;
            while (waiting > 0) {
                std::this_thread::yield();
            }
            const auto read = [&](int i) { result.views.append({i, readerView(m_messages.at(i))}); };
            // First a share of messages of its own, whose charset names no thread has seen yet:
            // the charsets messages come last, so each thread begins with one of them.
            for (int i = count - 1 - t; i >= 0; i -= threadCount) {
                read(i);
            }
            for (int round = 0; round < rounds; ++round) {
                // Then every message, each in trees of its own, starting at a different one so
                // that different work overlaps too.
                for (int n = 0; n < count; ++n) {
                    read((n + t * count / threadCount) % count);
                }
                const QByteArray own = composedMessage(100 * t + round);
                result.tokens += regenerate(own);
                result.tokens += regenerate(m_messages.at((t + round) % count));
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }

    QVector<QByteArray> expected;
    for (const QByteArray &raw : qAsConst(m_messages)) {
        expected.append(readerView(raw));
    }
    QSet<QByteArray> seen;
    for (const Result &result : results) {
        for (const auto &view : result.views) {
            QCOMPARE(view.second, expected.at(view.first));
        }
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

// Const calls on one tree from several threads at once: the threads share the messages of a
// digest, which bodyAsMessage() hands out shared the first time it is asked, and walk the tree.
void ThreadsTest::constReadsOfOneTree()
{
    QByteArray digest = "Content-Type: multipart/digest; boundary=b\n\n";
    constexpr int partCount = 64;
    for (int i = 0; i < partCount; ++i) {
        digest += "--b\n\nSubject: " + QByteArray::number(i) + "\n\nbody\n";
    }
    digest += "--b--\n";
    Message m;
    m.setContent(digest);
    m.parse();
    const Message &tree = m;
    const QVector<Content *> parts = tree.contents();
    QCOMPARE(parts.size(), partCount);

    std::vector<std::vector<Message *>> seen(threadCount);
    std::atomic<int> waiting {threadCount};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting > 0) {
                std::this_thread::yield();
            }
            // Every thread starts at another part, and each goes round twice.
            for (int n = 0; n < 2 * partCount; ++n) {
                const Content *part = parts.at((n + t * partCount / threadCount) % partCount);
                const QSharedPointer<Message> shared = part->bodyAsMessage();
                if (shared && part->contents().value(0) == shared.data() && shared->parent() == part) {
                    seen[t].push_back(shared.data());
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (int t = 0; t < threadCount; ++t) {
        QCOMPARE(int(seen[t].size()), 2 * partCount);
    }
    for (Content *part : parts) {
        QCOMPARE(part->bodyAsMessage().data(), part->contents().value(0));
    }
}

QTEST_GUILESS_MAIN(ThreadsTest)
#include "threads_test.moc"
