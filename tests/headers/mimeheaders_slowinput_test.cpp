// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/headers.h>

#include <QTest>

#include <functional>
#include <memory>
#include <random>

using namespace Velmo;
using namespace Velmo::Headers;

// Random values built from the bytes the header grammar reacts to: whatever they hold, parsing
// terminates, no rendering carries a line break of its own, and huge values take linear time.
class MimeHeadersHostileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noLineBreakInAnyRendering();
    void keywordsRenderingReadsBack();
    void hugeValuesAreLinear_data();
    void hugeValuesAreLinear();
};

namespace {

// Takes 0 to 40 steps, each adding a single byte or, about one time in six, a whole piece such as
// "=?utf-8?q?" that single random bytes would hardly ever spell out.
QByteArray randomValue(std::mt19937 &rng)
{
    static const QByteArray alphabet("=?;:,.\"\\()<>@/*'% \t\r\naAbBqQ09-_\x1b\x01\x7f\x80\xc3\xa9\xff");
    std::uniform_int_distribution<int> length(0, 40);
    // Both ends of the distribution are inclusive, hence the size less one.
    std::uniform_int_distribution<int> pick(0, alphabet.size() - 1);
    static const char *const pieces[]
        = {"=?utf-8?q?", "=?iso-8859-1?b?", "?=", "*0*=utf-8''", "%0D%0A", "; a=", "text/plain", "attachment", "\r\n "};
    std::uniform_int_distribution<int> pickPiece(0, int(sizeof(pieces) / sizeof(pieces[0])) - 1);
    QByteArray value;
    for (int i = length(rng); i > 0; --i) {
        if (rng() % 6 == 0) {
            value += pieces[pickPiece(rng)];
        } else {
            value += alphabet.at(pick(rng));
        }
    }
    return value;
}

// Each function returns a new header that the caller must own. They are wrapped in std::function
// because the lambdas all differ in type, and most callers need several new headers from one list.
std::vector<std::function<Base *()>> headerMakers()
{
    return {
        [] { return new Subject; },
        [] { return new ContentDescription; },
        [] { return new Generic("X-Test"); },
        [] { return new Keywords; },
        [] { return new MIMEVersion; },
        [] { return new Generics::Token; },
        [] { return new ContentTransferEncoding; },
        [] { return new ContentType; },
        [] { return new ContentDisposition; },
        [] { return new Generics::Parametrized; },
    };
}

} // namespace

void MimeHeadersHostileTest::noLineBreakInAnyRendering()
{
    // A fixed seed gives the same values on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 rng(20240611);
    const auto makers = headerMakers();
    for (int round = 0; round < 3000; ++round) {
        const QByteArray value = randomValue(rng);
        for (const auto &make : makers) {
            std::unique_ptr<Base> h(make());
            h->from7BitString(value);
            const QByteArray wire = h->as7BitString(true);
            // Percent-encoding keeps control bytes and line breaks readable in the failure
            // message.
            QVERIFY2(!wire.contains('\r') && !wire.contains('\n'), value.toPercentEncoding().constData());
            // Unicode input with line breaks, as a caller could set it.
            h->fromUnicodeString(QString::fromLatin1(value) + QStringLiteral(" \u65e5\r\n"), "utf-8");
            // The appended text ends in CR LF, so this rendering has a line break to deal with
            // even when the random value holds none.
            const QByteArray again = h->as7BitString(true);
            QVERIFY2(!again.contains('\r') && !again.contains('\n'), value.toPercentEncoding().constData());
        }
    }
}

// Whatever phrases a parse produced, writing them and reading them again gives them back.
void MimeHeadersHostileTest::keywordsRenderingReadsBack()
{
    std::mt19937 rng(77);
    for (int round = 0; round < 5000; ++round) {
        const QByteArray value = randomValue(rng);
        Keywords first;
        first.from7BitString(value);
        Keywords second;
        // The comparison is with the first parse, not with the random value, since reading may
        // drop parts of that value.
        second.from7BitString(first.as7BitString(false));
        QVERIFY2(second.phrases() == first.phrases(),
            (value.toPercentEncoding() + " -> " + first.as7BitString(false).toPercentEncoding()).constData());
    }
}

void MimeHeadersHostileTest::hugeValuesAreLinear_data()
{
    using TestSupport::repeating;
    QTest::addColumn<TestSupport::Input>("value");
    // Longer units get a smaller n, so that n times the unit length stays near 200000: 5 bytes of
    // "; a=b" times 40000 is 200000, 3 bytes of "a, " times 70000 is 210000.
    QTest::addColumn<int>("n");
    QTest::newRow("commas") << repeating(",") << 200000;
    QTest::newRow("list of atoms") << repeating("a, ") << 70000;
    QTest::newRow("encoded-word starts") << repeating("=?") << 100000;
    QTest::newRow("parameters") << repeating("; a=b") << 40000;
    // Each repetition claims section 0 of the same parameter again.
    QTest::newRow("continuations") << repeating("a*0*=x; ", "text/plain; ") << 25000;
    // Comments nest, so every further opener goes one level deeper and none is closed.
    QTest::newRow("comment openers") << repeating("(") << 200000;
    QTest::newRow("quotes") << repeating("\"") << 200000;
}

void MimeHeadersHostileTest::hugeValuesAreLinear()
{
    QFETCH(TestSupport::Input, value);
    QFETCH(int, n);
    // Built outside the measured function, so that only making, parsing and rendering the headers
    // is timed.
    const auto makers = headerMakers();
    // One measurement covers all the classes together, so the report does not tell which of them
    // was slow.
    const auto growth = TestSupport::measureGrowth(n, value, [&makers](const QByteArray &input) {
        for (const auto &make : makers) {
            std::unique_ptr<Base> h(make());
            h->from7BitString(input);
            QVERIFY(!h->as7BitString(true).contains('\n'));
        }
    });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

QTEST_GUILESS_MAIN(MimeHeadersHostileTest)
#include "mimeheaders_slowinput_test.moc"
