// SPDX-License-Identifier: LGPL-2.1-or-later
// The list headers outside the address family read one element after another with the lexical
// readers. On hostile lists each element's reader would search to the end of the value (an
// encoded-word start with no "?=", a quoted string or comment whose closer is escaped), so the
// readers must share what those searches found: reading takes time linear in the size.
#include "testsupport.h"

#include <velmo/headers.h>

#include <QTest>

#include <memory>

using namespace Velmo;

// Times how long headers take to read and render values made of one awkward element repeated many
// times. Each row pairs a field name with an input generator. The test builds the header for that
// name, parses and renders inside the function that measureGrowth() runs, and then asks the result
// whether the time grew in line with the size.
class ListsSlowInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readingIsLinear_data();
    void readingIsLinear();
};

void ListsSlowInputTest::readingIsLinear_data()
{
    using TestSupport::repeating;
    // The field name handed to createHeader(), which picks the class under test.
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<TestSupport::Input>("input");

    QTest::newRow("Keywords: encoded-word starts") << QByteArray("Keywords") << repeating("=?a?q?b?, ");
    // The blank after the charset breaks the encoded-word start off before its second question
    // mark, so the search fails at an earlier stage than in the row above.
    QTest::newRow("Keywords: charsets without end") << QByteArray("Keywords") << repeating("=?a b, ");
    QTest::newRow("Keywords: encoded-word starts in quotes") << QByteArray("Keywords") << repeating("\"=?a?q?\", ");
    QTest::newRow("Keywords: encoded-word starts in comments") << QByteArray("Keywords") << repeating("(=?a?q?) a, ");
    // The bytes are a "b\", so the backslash escapes the quote and the string runs on into the
    // next element.
    QTest::newRow("Keywords: escaped quotes") << QByteArray("Keywords") << repeating("a \"b\\\", ");
    // No comment is closed here, and as comments nest, each element opens one more level inside
    // those before it.
    QTest::newRow("Keywords: escaped comment closers") << QByteArray("Keywords") << repeating("a (b\\), ");

    QTest::newRow("References: encoded-word starts in comments")
        << QByteArray("References") << repeating("<a@x> (=?a?q?) ");
    QTest::newRow("References: encoded-word starts in local parts")
        << QByteArray("References") << repeating("<\"=?a?q?\"@x> ");
    QTest::newRow("References: encoded-word starts in literals")
        << QByteArray("References") << repeating("<a@[=?a?q?]> ");
    QTest::newRow("References: escaped comment closers") << QByteArray("References") << repeating("<a@x> (b\\) ");
    QTest::newRow("References: escaped quotes") << QByteArray("References") << repeating("<a@x> \"b\\\" ");
    QTest::newRow("Message-ID: encoded-word starts in comments")
        << QByteArray("Message-ID") << repeating("<a@x> (=?a?q?) ");
    QTest::newRow("In-Reply-To: escaped comment closers") << QByteArray("In-Reply-To") << repeating("<a@x> (b\\) ");
    QTest::newRow("Content-ID: encoded-word starts in comments")
        << QByteArray("Content-ID") << repeating("<a.b> (=?a?q?), ");
    // The comment opens inside the angle brackets, so it swallows the closing bracket along with
    // everything after it.
    QTest::newRow("Content-ID: escaped comment closers") << QByteArray("Content-ID") << repeating("<a.b (x\\)>, ");

    // Parameters follow a media type or disposition, so these rows pass one as the second
    // argument.
    QTest::newRow("Content-Type: escaped comment closers")
        << QByteArray("Content-Type") << repeating("; a=(x\\)", "text/plain");
    QTest::newRow("Content-Type: escaped quotes")
        << QByteArray("Content-Type") << repeating("; a=\"x\\\"", "text/plain");
    QTest::newRow("Content-Type: encoded-word starts in comments")
        << QByteArray("Content-Type") << repeating("; a=(=?a?q?) b", "text/plain");
    QTest::newRow("Content-Type: encoded-word starts in quotes")
        << QByteArray("Content-Type") << repeating("; a=\"=?a?q?\"", "text/plain");
    // A quote inside an open comment: neither the comment nor the quote finds its end.
    QTest::newRow("Content-Disposition: unterminated comments")
        << QByteArray("Content-Disposition") << repeating("; a=(\"", "attachment");
}

void ListsSlowInputTest::readingIsLinear()
{
    QFETCH(QByteArray, type);
    QFETCH(TestSupport::Input, input);
    // A failing QVERIFY leaves only this lambda, not the test function, but QtTest still records
    // the failure.
    const auto growth = TestSupport::measureGrowth(10000, input, [&type](const QByteArray &value) {
        // Each call gets a new header and owns it, so nothing found in one run can speed up the
        // next.
        std::unique_ptr<Headers::Base> header(Headers::createHeader(type));
        QVERIFY(header);
        header->from7BitString(value);
        // Rendering counts towards the measured time as well as parsing.
        QVERIFY(!header->as7BitString(true).contains('\n'));
    });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

QTEST_GUILESS_MAIN(ListsSlowInputTest)
#include "lists_slowinput_test.moc"
