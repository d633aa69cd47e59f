// SPDX-License-Identifier: LGPL-2.1-or-later
// The list headers outside the address family read one element after another with the lexical
// readers. On hostile lists each element's reader would search to the end of the value (an
// encoded-word start with no "?=", a quoted string or comment whose closer is escaped), so the
// readers must share what those searches found. Each case is linear in its size; the bound only
// turns a quadratic regression into a failure rather than a hang.
#include <velmo/headers.h>

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace Velmo;

namespace {

constexpr qint64 kGenerousBoundMs = 60000;
constexpr int kEntries = 100000;

QByteArray repeated(const QByteArray &piece, int count)
{
    QByteArray rv;
    rv.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i) {
        rv += piece;
    }
    return rv;
}

} // namespace

class ListsSlowInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void finishes_data();
    void finishes();
};

void ListsSlowInputTest::finishes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("Keywords: encoded-word starts") << QByteArray("Keywords") << repeated("=?a?q?b?, ", kEntries);
    QTest::newRow("Keywords: charsets without end") << QByteArray("Keywords") << repeated("=?a b, ", kEntries);
    QTest::newRow("Keywords: encoded-word starts in quotes")
        << QByteArray("Keywords") << repeated("\"=?a?q?\", ", kEntries);
    QTest::newRow("Keywords: encoded-word starts in comments")
        << QByteArray("Keywords") << repeated("(=?a?q?) a, ", kEntries);
    QTest::newRow("Keywords: escaped quotes") << QByteArray("Keywords") << repeated("a \"b\\\", ", kEntries);
    QTest::newRow("Keywords: escaped comment closers") << QByteArray("Keywords") << repeated("a (b\\), ", kEntries);

    QTest::newRow("References: encoded-word starts in comments")
        << QByteArray("References") << repeated("<a@x> (=?a?q?) ", kEntries);
    QTest::newRow("References: encoded-word starts in local parts")
        << QByteArray("References") << repeated("<\"=?a?q?\"@x> ", kEntries);
    QTest::newRow("References: encoded-word starts in literals")
        << QByteArray("References") << repeated("<a@[=?a?q?]> ", kEntries);
    QTest::newRow("References: escaped comment closers")
        << QByteArray("References") << repeated("<a@x> (b\\) ", kEntries);
    QTest::newRow("References: escaped quotes") << QByteArray("References") << repeated("<a@x> \"b\\\" ", kEntries);
    QTest::newRow("Message-ID: encoded-word starts in comments")
        << QByteArray("Message-ID") << repeated("<a@x> (=?a?q?) ", kEntries);
    QTest::newRow("In-Reply-To: escaped comment closers")
        << QByteArray("In-Reply-To") << repeated("<a@x> (b\\) ", kEntries);
    QTest::newRow("Content-ID: encoded-word starts in comments")
        << QByteArray("Content-ID") << repeated("<a.b> (=?a?q?), ", kEntries);
    QTest::newRow("Content-ID: escaped comment closers")
        << QByteArray("Content-ID") << repeated("<a.b (x\\)>, ", kEntries);

    QTest::newRow("Content-Type: escaped comment closers")
        << QByteArray("Content-Type") << "text/plain" + repeated("; a=(x\\)", kEntries);
    QTest::newRow("Content-Type: escaped quotes")
        << QByteArray("Content-Type") << "text/plain" + repeated("; a=\"x\\\"", kEntries);
    QTest::newRow("Content-Type: encoded-word starts in comments")
        << QByteArray("Content-Type") << "text/plain" + repeated("; a=(=?a?q?) b", kEntries);
    QTest::newRow("Content-Type: encoded-word starts in quotes")
        << QByteArray("Content-Type") << "text/plain" + repeated("; a=\"=?a?q?\"", kEntries);
    QTest::newRow("Content-Disposition: unterminated comments")
        << QByteArray("Content-Disposition") << "attachment" + repeated("; a=(\"", kEntries);
}

void ListsSlowInputTest::finishes()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, input);
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<Headers::Base> header(Headers::createHeader(type));
    QVERIFY(header);
    header->from7BitString(input);
    QVERIFY(!header->as7BitString(true).contains('\n'));
    QVERIFY2(timer.elapsed() < kGenerousBoundMs, QByteArray::number(timer.elapsed()).constData());
}

QTEST_GUILESS_MAIN(ListsSlowInputTest)
#include "lists_slowinput_test.moc"
