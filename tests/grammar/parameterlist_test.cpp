// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/headerparsing.h>

#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

using namespace Velmo;
using namespace Velmo::HeaderParsing;

using Parameters = QMap<QString, QString>;

namespace {

// Holds what one parse leaves behind as plain values. No pointer is kept, because the buffer that
// the cursor walks through dies when parse() returns.
struct Outcome
{
    bool ok = false;
    Parameters parameters;
    QByteArray charset;
    int left = 0; // bytes behind the cursor
};

// Parses an exact-size copy, so the address sanitizer sees reads past the end.
Outcome parse(const QByteArray &input, const Parameters &initial = Parameters())
{
    // A QByteArray keeps a null byte after its data, so a read one byte too far would go unnoticed
    // there; the vector has no such byte. For empty input data() may be null, and then cursor and
    // end are equal.
    const std::vector<char> buffer(input.cbegin(), input.cend());
    const char *cursor = buffer.data();
    const char *const end = cursor + buffer.size();
    Outcome outcome;
    outcome.parameters = initial;
    // A marker that differs from an empty charset. It lets the rows tell a parser that did not
    // write the output from one that stored an empty name in it.
    outcome.charset = "untouched";
    outcome.ok = parseParameterListWithCharset(cursor, end, outcome.parameters, outcome.charset);
    // Zero means the parser consumed the whole input. The cast to int is fine for the sizes used
    // here, the largest being a little over 10 MiB.
    outcome.left = int(end - cursor);
    return outcome;
}

// Builds the expected maps. Names are Latin-1 literals, while values are QStrings so that they can
// hold any Unicode text. If a name were listed twice, insert() would keep the later value.
Parameters params(std::initializer_list<std::pair<const char *, QString>> entries)
{
    Parameters result;
    for (const auto &entry : entries) {
        result.insert(QString::fromLatin1(entry.first), entry.second);
    }
    return result;
}

} // namespace

// Qt Test runs the private slots as test functions and calls parameters() once per row of
// parameters_data(). The other slots cover what does not fit a row: failures, a map that already
// has entries, the call without charset, large input, truncation and real mail.
class ParameterListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parameters_data();
    void parameters();
    void failureLeavesMapAlone();
    void addsToTheCallersMap();
    void withoutCharsetOutput();
    void manySectionsInNumericOrder();
    void hostileInputFinishes();
    void truncatedAtEveryPosition();
    void corpusParameters();
};

void ParameterListTest::parameters_data()
{
    // The column names and types must match the QFETCH lines in parameters(), since they are
    // looked up by name at run time.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Parameters>("expected");
    QTest::addColumn<QByteArray>("charset");

    const QByteArray untouched("untouched");
    const QString joerg = QStringLiteral("J\u00f6rg");
    QTest::newRow("tokens") << QByteArray("; charset=us-ascii; format=flowed")
                            << params({{"charset", QStringLiteral("us-ascii")}, {"format", QStringLiteral("flowed")}})
                            << untouched;
    // The name is folded to lower case, so callers can look up "name" however it was written; "A
    // B" and "Y" keep their case.
    QTest::newRow("names lower-cased, values kept")
        << QByteArray(";Name=\"A B\"; X=Y") << params({{"name", QStringLiteral("A B")}, {"x", QStringLiteral("Y")}})
        << untouched;
    QTest::newRow("slash in token") << QByteArray("; type=text/plain")
                                    << params({{"type", QStringLiteral("text/plain")}}) << untouched;
    // The utf-8 named inside a quoted encoded word is used for decoding but not reported: the
    // charset output stays as it was. Compare the unquoted encoded word below, which does report
    // its charset.
    QTest::newRow("encoded word in quotes") << QByteArray("; filename=\"=?utf-8?q?J=C3=B6rg.txt?=\"")
                                            << params({{"filename", QStringLiteral("J\u00f6rg.txt")}}) << untouched;
    QTest::newRow("quoted '=' that starts no encoded word")
        << QByteArray("; boundary=\"----=_Part_1==\"") << params({{"boundary", QStringLiteral("----=_Part_1==")}})
        << untouched;
    // The value comes back as written, trailing blanks included, yet the charset output changes to
    // ISO-8859-1. The row pins both effects.
    QTest::newRow("quoted '=?' that no '?=' closes")
        << QByteArray("; b=\"a=?b c:=?  \"") << params({{"b", QStringLiteral("a=?b c:=?  ")}})
        << QByteArray("ISO-8859-1");
    // The encoded word runs on to the "?=" behind the second quote, so the quote after x is
    // content and closes nothing. What looks like parameter b becomes part of the value of a.
    QTest::newRow("encoded word in quotes closed behind the quote")
        << QByteArray("; a=\"=?utf-8?q?x\"; b=\"?=\"") << params({{"a", QStringLiteral("x\"; b=\"")}}) << untouched;
    QTest::newRow("comments and blanks") << QByteArray(" ; a = 1 (one) ;; (x) b=\"2\" ")
                                         << params({{"a", QStringLiteral("1")}, {"b", QStringLiteral("2")}})
                                         << untouched;
    // A blank ends an unquoted value, and the next name may follow without a semicolon.
    QTest::newRow("missing semicolon") << QByteArray("; a=1 b=2")
                                       << params({{"a", QStringLiteral("1")}, {"b", QStringLiteral("2")}}) << untouched;
    // Both names fold to "a", so they compete for one map entry and the later value wins.
    QTest::newRow("last of a repeated name")
        << QByteArray("; a=1; A=2") << params({{"a", QStringLiteral("2")}}) << untouched;
    // Such a value runs up to a blank or semicolon, so '=', '@' and angle brackets stay in it.
    // There is no semicolon between start and name either.
    QTest::newRow("unquoted value with characters a token cannot hold")
        << QByteArray("; a=@x; start=<root@x> name=a@b.txt;boundary=----=_Part_1")
        << params({{"a", QStringLiteral("@x")}, {"start", QStringLiteral("<root@x>")},
               {"name", QStringLiteral("a@b.txt")}, {"boundary", QStringLiteral("----=_Part_1")}})
        << untouched;
    // An empty value is dropped when a semicolon follows, but kept as an empty string when the
    // input ends there, as the next two rows show.
    QTest::newRow("empty value before ';' dropped")
        << QByteArray("; a=; b=2") << params({{"b", QStringLiteral("2")}}) << untouched;
    QTest::newRow("empty value at end") << QByteArray("; a=") << params({{"a", QString()}}) << untouched;
    QTest::newRow("empty extended value at end") << QByteArray("; a*=") << params({{"a", QString()}}) << untouched;
    // parameters() also checks the return value and the bytes left, so a dropped value still has
    // to count as success with all input consumed.
    QTest::newRow("unterminated quote dropped") << QByteArray("; a=\"x") << Parameters() << untouched;
    // The backslash escapes the second quote, so the string that starts at a never closes. The
    // value is dropped, but reading resumes inside the text it covered, and b=2 is still found.
    QTest::newRow("escaped quote: rest read again")
        << QByteArray("; a=\"\\\"; b=2") << params({{"b", QStringLiteral("2")}}) << untouched;
    // Without an apostrophe there is no charset, and with no charset known the percent escape
    // stays as typed: "%41" does not become "A".
    QTest::newRow("quoted extended value without charset")
        << QByteArray("; a*=\"%41\"") << params({{"a", QStringLiteral("%41")}}) << untouched;
    QTest::newRow("quoted extended value is decoded")
        << QByteArray("; filename*=\"utf-8''a%C3%A9.txt\"") << params({{"filename", QStringLiteral("a\u00E9.txt")}})
        << QByteArray("utf-8");
    QTest::newRow("quoted extended boundary")
        << QByteArray("; boundary*=\"us-ascii'en'=_b%3D1\"") << params({{"boundary", QStringLiteral("=_b=1")}})
        << QByteArray("us-ascii");
    // The byte C3 ends section 0 and B6 starts section 1; only together are they one UTF-8
    // character. The sections' bytes must therefore be joined before the charset is applied.
    QTest::newRow("quoted extended sections") << QByteArray("; title*0*=\"utf-8''J%C3\"; title*1*=\"%B6rg\"")
                                              << params({{"title", joerg}}) << QByteArray("utf-8");
    // Here a single apostrophe is part of the text. In the unquoted "no language" row below, a
    // single apostrophe does end a charset name.
    QTest::newRow("quoted extended value with one apostrophe stays as written")
        << QByteArray("; filename*=\"it's.txt\"") << params({{"filename", QStringLiteral("it's.txt")}}) << untouched;
    // Text directly behind the encoded word is appended to it, so ".txt" ends up in the file name.
    QTest::newRow("unquoted encoded word")
        << QByteArray("; filename==?koi8-r?B?8NLJ18XU?=.txt; size=3")
        << params({{"filename", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442.txt")},
               {"size", QStringLiteral("3")}})
        << QByteArray("koi8-r");
    // Blanks between two adjacent encoded words are dropped, which gives one unbroken word; the
    // blank before the semicolon is not part of the value.
    QTest::newRow("unquoted encoded words with blanks between")
        << QByteArray("; name==?utf-8?Q?J=C3=B6?= =?utf-8?Q?rg?= ;x=1")
        << params({{"name", joerg}, {"x", QStringLiteral("1")}}) << QByteArray("utf-8");
    // Raw 8-bit bytes that form valid UTF-8 are read as UTF-8 with no charset declared. In the
    // literals the hex escape ends at 'r' because that is not a hex digit; a letter from a to f
    // there would be swallowed.
    QTest::newRow("UTF-8 token and quoted value, undeclared")
        << QByteArray("; a=J\xC3\xB6rg; b=\"J\xC3\xB6rg\"") << params({{"a", joerg}, {"b", joerg}}) << untouched;
    // F6 followed by 'r' is not valid UTF-8, so the bytes are taken as Latin-1, where F6 is the
    // same o with diaeresis.
    QTest::newRow("8-bit token, not UTF-8: Latin-1")
        << QByteArray("; a=J\xF6rg") << params({{"a", joerg}}) << untouched;

    QTest::newRow("RFC 2231 value") << QByteArray("; title*=utf-8'en'J%C3%B6rg") << params({{"title", joerg}})
                                    << QByteArray("utf-8");
    QTest::newRow("RFC 2231 sections") << QByteArray("; title*0*=utf-8''J%C3%B6; title*1*=rg; title*2=.txt")
                                       << params({{"title", QStringLiteral("J\u00f6rg.txt")}}) << QByteArray("utf-8");
    QTest::newRow("character split between sections")
        << QByteArray("; title*0*=utf-8''J%C3; title*1*=%B6rg") << params({{"title", joerg}}) << QByteArray("utf-8");
    // The star at the end of a name decides per section: t*1 has none, so its "%20" stays literal
    // between two decoded neighbours.
    QTest::newRow("plain section between encoded ones")
        << QByteArray("; t*0*=utf-8''%C3%A4; t*1=%20-; t*2*=%C3%B6")
        << params({{"t", QStringLiteral("\u00e4%20-\u00f6")}}) << QByteArray("utf-8");
    QTest::newRow("plain sections") << QByteArray("; n*1=\"b c\"; n*0=a") << params({{"n", QStringLiteral("ab c")}})
                                    << untouched;
    // "name*1x" has more than digits behind the star, so it is an ordinary name and keeps its star
    // in the map.
    QTest::newRow("only exact section names continue")
        << QByteArray("; name*0=a; name*1=b; namex=c; name*1x=d")
        << params({{"name", QStringLiteral("ab")}, {"namex", QStringLiteral("c")}, {"name*1x", QStringLiteral("d")}})
        << untouched;
    // Without a section 0 nothing is joined. Each piece is stored under its name with the section
    // number, less the final star, and n*2* is still decoded: "%41" gives "A".
    QTest::newRow("sections without section 0")
        << QByteArray("; n*1=b; n*2*=utf-8''%41")
        << params({{"n*1", QStringLiteral("b")}, {"n*2", QStringLiteral("A")}}) << QByteArray("utf-8");
    // The form decides, not the position: the plain n comes later and still loses.
    QTest::newRow("extended beats plain")
        << QByteArray("; n*=utf-8''x; n=y") << params({{"n", QStringLiteral("x")}}) << QByteArray("utf-8");
    // The value z comes from the section, but the charset output is utf-8, set by the n* value
    // that lost.
    QTest::newRow("sections beat both") << QByteArray("; n*=utf-8''x; n=y; n*0=z")
                                        << params({{"n", QStringLiteral("z")}}) << QByteArray("utf-8");
    QTest::newRow("no language") << QByteArray("; name*=iso-8859-1'x%E4")
                                 << params({{"name", QStringLiteral("x\u00e4")}}) << QByteArray("iso-8859-1");
    QTest::newRow("no charset: raw text")
        << QByteArray("; name*=a%41") << params({{"name", QStringLiteral("a%41")}}) << untouched;
    // Two apostrophes with nothing before them do turn on percent decoding. The output is then set
    // to an empty name, which differs from leaving it alone.
    QTest::newRow("empty charset: undeclared text, UTF-8")
        << QByteArray("; name*=''a%20b%C3%A9.txt") << params({{"name", QStringLiteral("a b\u00e9.txt")}})
        << QByteArray();
    // The joined bytes are 'a', E9, E9. They are not valid UTF-8, so the same Latin-1 fallback
    // applies as for undeclared tokens.
    QTest::newRow("empty charset: undeclared text, not UTF-8")
        << QByteArray("; name*0*=''a%E9; name*1*=%E9") << params({{"name", QStringLiteral("a\u00e9\u00e9")}})
        << QByteArray();
    // The name is reported although it cannot be used, and the percent escapes stay undecoded.
    QTest::newRow("unknown charset: raw text")
        << QByteArray("; name*=x-none''a%41") << params({{"name", QStringLiteral("a%41")}}) << QByteArray("x-none");
    // b*0* names no charset, yet %C3%B6 is decoded because utf-8 is still in force from a. In the
    // "no charset" row above nothing came before, so the text stayed raw.
    QTest::newRow("charset carries to later parameters")
        << QByteArray("; a*=utf-8''x; b*0*=y; b*1*=%C3%B6")
        << params({{"a", QStringLiteral("x")}, {"b", QStringLiteral("y\u00f6")}}) << QByteArray("utf-8");
}

void ParameterListTest::parameters()
{
    QFETCH(QByteArray, input);
    QFETCH(Parameters, expected);
    QFETCH(QByteArray, charset);
    const Outcome outcome = parse(input);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.parameters, expected);
    QCOMPARE(outcome.charset, charset);
    // Matching parameters alone would not show a parser that stops early, so the cursor must also
    // have reached the end.
    QCOMPARE(outcome.left, 0);
}

// The inputs fail on a missing name, a missing '=', a missing '=' after a good parameter, and an
// unclosed comment. In the third, b=1 has been read before the failure and must not show up in the
// caller's map.
void ParameterListTest::failureLeavesMapAlone()
{
    const Parameters initial = params({{"kept", QStringLiteral("1")}});
    for (const QByteArray &input :
        {QByteArray("; =x"), QByteArray("; a"), QByteArray("; b=1; a b"), QByteArray("; a=1 (unterminated")}) {
        const Outcome outcome = parse(input, initial);
        QVERIFY2(!outcome.ok, input.constData());
        QCOMPARE(outcome.parameters, initial);
    }
}

// Results are merged into the map that is passed in: a stays because the input does not mention
// it, and b is replaced.
void ParameterListTest::addsToTheCallersMap()
{
    const Outcome outcome = parse("; b=new", params({{"a", QStringLiteral("old")}, {"b", QStringLiteral("old")}}));
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.parameters, params({{"a", QStringLiteral("old")}, {"b", QStringLiteral("new")}}));
}

// parseParameterList() has no charset output, but must still use the charset in the value: %C3%B6
// gives one character, not two.
void ParameterListTest::withoutCharsetOutput()
{
    const QByteArray input("; title*=utf-8''%C3%B6");
    const char *cursor = input.constData();
    Parameters result;
    QVERIFY(parseParameterList(cursor, input.constData() + input.size(), result));
    QCOMPARE(result, params({{"title", QStringLiteral("\u00f6")}}));
}

// Sections 10 and up must follow section 9, whatever order they are written in.
void ParameterListTest::manySectionsInNumericOrder()
{
    std::vector<int> numbers(25);
    std::iota(numbers.begin(), numbers.end(), 0);
    // The fixed seed gives the same order on every run of a build, so a failure can be repeated.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    QByteArray input;
    QString expected;
    for (int n = 0; n < 25; ++n) {
        expected += QChar('a' + n);
    }
    for (int n : numbers) {
        // Section 0 carries the charset and the rest are plain, for example "; v*10=k". Sorting
        // the numbers as text would put 10 before 2, and k would land right after b.
        input += "; v*" + QByteArray::number(n) + (n == 0 ? "*=us-ascii''" : "=") + char('a' + n);
    }
    QCOMPARE(parse(input).parameters.value(QStringLiteral("v")), expected);
}

// No time is measured. Work that grows with the square of the input shows as a run that hardly
// ends; the size checks make sure that nothing was cut short to get there.
void ParameterListTest::hostileInputFinishes()
{
    QByteArray many;
    for (int i = 0; i < 100000; ++i) {
        many += "; p" + QByteArray::number(i) + "=v";
    }
    QCOMPARE(parse(many).parameters.size(), 100000);

    const QByteArray big(10 * 1024 * 1024, 'x');
    QCOMPARE(parse("; a=" + big).parameters.value(QStringLiteral("a")).size(), big.size());
    QCOMPARE(parse("; a=\"" + big + "\"").parameters.value(QStringLiteral("a")).size(), big.size());
    // Three input bytes make one character, so 3 MiB of escapes must give 1024 * 1024 letters.
    QCOMPARE(
        parse("; a*=utf-8''" + QByteArray("%41").repeated(1024 * 1024)).parameters.value(QStringLiteral("a")).size(),
        1024 * 1024);

    QByteArray sections("; s*0*=utf-8''%C3%B6");
    // Sections are written from the highest number down, which is costly for a parser that inserts
    // into a sorted list. Odd sections hold one encoded character and even ones a plain x, so
    // 100000 sections give 100000 characters. That count also needs the charset of section 0 to
    // reach the odd ones.
    for (int i = 100000 - 1; i > 0; --i) {
        sections += "; s*" + QByteArray::number(i) + (i % 2 ? "*=%C3%B6" : "=x");
    }
    QCOMPARE(parse(sections).parameters.value(QStringLiteral("s")).size(), 100000);

    // The first value's read decodes encoded words that hide every later opening quote, and runs
    // to the end; each later value's read joins that path after one word and must stop there.
    const Outcome hidden = parse("; a=\"" + QByteArray("=?a?q?; a=\"x?=").repeated(100000) + "; z=1");
    QVERIFY(hidden.ok);
    // Each a opens a quote that does not close, so all of them are dropped and z is the one entry
    // left.
    QCOMPARE(hidden.parameters, params({{"z", QStringLiteral("1")}}));
    // Each value starts an encoded word that has no closer.
    const Outcome unclosed = parse(QByteArray("; a=\"=?a?q?z\"").repeated(100000));
    QVERIFY(unclosed.ok);
    // All values share one name, hence a single entry. Looking for "?=" from every value to the
    // end of the input would make this quadratic.
    QCOMPARE(unclosed.parameters.size(), 1);
}

// No result is checked, since a cut sample may parse or fail. The point is that the exact-size
// copy in parse() exposes a read past the end when a cut falls inside a percent escape, a
// backslash pair, an encoded word or a comment.
void ParameterListTest::truncatedAtEveryPosition()
{
    const QByteArray sample("; a*0*=utf-8'en'%C3%B6; a*1=\"q\\\"=?utf-8?q?x?=\" (c) ; b=t/p;c*=''%4");
    for (int n = 0; n <= sample.size(); ++n) {
        parse(sample.left(n));
    }
}

// The parameters of real Content-Type fields read, and every multipart one names its boundary.
void ParameterListTest::corpusParameters()
{
    REQUIRE_CORPUS();
    const auto fields = TestSupport::corpusFields("Content-Type");
    // Keeps the loop from passing on a corpus that is empty or only partly there.
    QVERIFY2(fields.size() >= 193 && TestSupport::messagesWithFields(fields) >= 63,
        qPrintable(QString::number(fields.size())));
    for (const auto &field : fields) {
        const int semicolon = field.value.indexOf(';');
        // The parser expects the list from its first semicolon on, so the media type is cut off. A
        // field without a semicolon becomes empty input, which must succeed too.
        const Outcome outcome = parse(semicolon < 0 ? QByteArray() : field.value.mid(semicolon));
        const QString where = field.file + QLatin1String(": ") + QString::fromLatin1(field.value);
        QVERIFY2(outcome.ok, qPrintable(where));
        if (field.value.toLower().startsWith("multipart/")) {
            // value() returns an empty string for a name that is not in the map, so a missing
            // boundary and an empty one both fail here.
            QVERIFY2(!outcome.parameters.value(QStringLiteral("boundary")).isEmpty(), qPrintable(where));
        }
    }
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// a Q_OBJECT class defined in a .cpp file needs its meta-object code in the same translation unit.
QTEST_GUILESS_MAIN(ParameterListTest)
#include "parameterlist_test.moc"
