// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/charsetcache.h"

#include <velmo/content.h>

#include <QTest>

#include <thread>
#include <vector>

using namespace Velmo;

// Checks that charset names are interned in upper case, that spellings differing only in case
// share one stored entry, and that the table holds up when eight threads use it at once.
class CharsetCacheTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void interning_data();
    void interning();
    void sharesOneEntry();
    void defaultCharset();
    void concurrentInterning();
};

void CharsetCacheTest::interning_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("lower case") << QByteArray("utf-8") << QByteArray("UTF-8");
    QTest::newRow("mixed case") << QByteArray("Iso-8859-15") << QByteArray("ISO-8859-15");
    // An empty name passes through and comes back empty.
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void CharsetCacheTest::interning()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(internCharsetName(name), expected);
}

void CharsetCacheTest::sharesOneEntry()
{
    const QByteArray first = internCharsetName("iso-8859-15");
    const QByteArray second = internCharsetName("ISO-8859-15");
    QCOMPARE(first, QByteArray("ISO-8859-15"));
    // Both callers hold the same shared bytes, not two copies.
    QCOMPARE(first.constData(), second.constData());
}

void CharsetCacheTest::defaultCharset() { QCOMPARE(Content::defaultCharset(), QByteArray("ISO-8859-1")); }

void CharsetCacheTest::concurrentInterning()
{
    // Separate trees in separate threads intern names at once; the table must stay consistent.
    // std::thread, whose join ThreadSanitizer sees (QThread::wait waits inside Qt).
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // 7 and 500 have no common factor, so each thread meets all 500 names four times
                // in 2000 rounds. Thread 1 starts with 1, 8, 15, and the threads keep meeting on
                // the same names.
                const QByteArray name = "x-charset-" + QByteArray::number((i * 7 + t) % 500);
                if (internCharsetName(name) != name.toUpper()) {
                    // qFatal ends the process from whichever thread sees the mismatch; QCOMPARE
                    // would only return from the lambda.
                    qFatal("wrong entry");
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        // Destroying a std::thread that was not joined would terminate the program.
        thread.join();
    }
}

QTEST_GUILESS_MAIN(CharsetCacheTest)
#include "charsetcache_test.moc"
