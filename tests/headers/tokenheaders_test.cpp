// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/logging.h"

#include <velmo/headers.h>

#include <QTest>

using namespace Velmo;
using namespace Velmo::Headers;

namespace {

// Counts the tokenizer notes about trailing garbage while it lives, with the library's debug
// messages switched on through a category filter (the sanctioned way to change a category).
class TrailingGarbageNotes
{
public:
    // The category name has to be set before the filter goes in, because installFilter() runs the
    // new filter at once over the categories that already exist. Both install calls return what
    // was there before, which is kept for the destructor.
    TrailingGarbageNotes()
    {
        count = 0;
        velmoCategory = VELMO_LOG().categoryName();
        previousHandler = qInstallMessageHandler(handler);
        previousFilter = QLoggingCategory::installFilter(enableVelmoDebug);
    }
    // Undoes the two installations in reverse order. Putting the old filter back runs it over the
    // existing categories, so the debug setting follows it again.
    ~TrailingGarbageNotes()
    {
        QLoggingCategory::installFilter(previousFilter);
        qInstallMessageHandler(previousHandler);
    }
    // Static because Qt takes plain function pointers for the handler and the filter, with no
    // place for an object. Two counters must therefore not be alive at once. The value outlasts
    // the object and is reset by the next constructor.
    static int count;

private:
    // Matches on the message text whatever its severity. Messages are not passed on to the
    // previous handler, so they do not show up while a counter is alive.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        if (msg.contains(QLatin1String("Tokenizer Warning: trailing garbage after"))) {
            ++count;
        }
    }
    static void enableVelmoDebug(QLoggingCategory *category)
    {
        // The previous filter goes first so that its settings still apply to other categories. Run
        // afterwards, it could turn the debug messages off again.
        if (previousFilter) {
            previousFilter(category);
        }
        if (qstrcmp(category->categoryName(), velmoCategory) == 0) {
            category->setEnabled(QtDebugMsg, true);
        }
    }
    // Points at the category's own name without copying it.
    static const char *velmoCategory;
    static QLoggingCategory::CategoryFilter previousFilter;
    // Needed by the destructor alone, so it can belong to the object, unlike the previous filter,
    // which the static callback must reach.
    QtMessageHandler previousHandler;
};
const char *TrailingGarbageNotes::velmoCategory = nullptr;
QLoggingCategory::CategoryFilter TrailingGarbageNotes::previousFilter = nullptr;
int TrailingGarbageNotes::count = 0;

} // namespace

// Covers a dot-atom header (MIMEVersion), a plain token and the phrase list of Keywords. They
// differ on input they cannot read: the dot-atom keeps its old value, the token is cleared, and
// Keywords keeps the phrases before the bad spot.
class TokenHeadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mimeVersion_data();
    void mimeVersion();
    void dotAtomKeepsOldValue();
    void token_data();
    void token();
    void tokenLineBreaksBlanked();
    void keywordsParse_data();
    void keywordsParse();
    void keywordsReencode();
    void keywordsUnicodeRoundTrip_data();
    void keywordsUnicodeRoundTrip();
    void keywordsRenderedPhrasesReadBack_data();
    void keywordsRenderedPhrasesReadBack();
};

void TokenHeadersTest::mimeVersion_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // How many notes about trailing garbage the parse should log.
    QTest::addColumn<int>("notes");
    QTest::newRow("plain") << QByteArray("1.0") << QByteArray("1.0") << 0;
    // Leading blanks and a comment are allowed around the value and cause no note.
    QTest::newRow("comment after the dot-atom") << QByteArray(" 1.0 (produced by x)") << QByteArray("1.0") << 0;
    QTest::newRow("trailing garbage ignored") << QByteArray("1.0 ,x") << QByteArray("1.0") << 1;
    // A dot belongs to the dot-atom only when more text follows it. The value is therefore "1",
    // and the dot left over causes the note.
    QTest::newRow("trailing dot not consumed") << QByteArray("1.") << QByteArray("1") << 1;
}

void TokenHeadersTest::mimeVersion()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(int, notes);
    MIMEVersion v;
    {
        // The inner block ends the counter's life before the checks, so normal logging is back by
        // then; the static count can still be read.
        TrailingGarbageNotes counter;
        v.from7BitString(input);
    }
    QCOMPARE(TrailingGarbageNotes::count, notes);
    QCOMPARE(v.as7BitString(false), expected);
    QCOMPARE(v.as7BitString(true), QByteArray("MIME-Version: ") + expected);
    QCOMPARE(v.asUnicodeString(), QString::fromLatin1(expected));
}

void TokenHeadersTest::dotAtomKeepsOldValue()
{
    MIMEVersion v;
    QVERIFY(v.isEmpty());
    QCOMPARE(v.as7BitString(true), QByteArray());
    v.from7BitString(QByteArray("1.0"));
    // None of these holds a dot-atom: empty, blanks, just a comment, and a lone comma. The value
    // from the first parse must survive each of them.
    for (const QByteArray &bad : {QByteArray(), QByteArray("  "), QByteArray("(only a comment)"), QByteArray(",")}) {
        v.from7BitString(bad);
        QCOMPARE(v.as7BitString(false), QByteArray("1.0"));
    }
    v.clear();
    QVERIFY(v.isEmpty());
}

void TokenHeadersTest::token_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("notes");
    QTest::newRow("token") << QByteArray("  abc.def (comment)") << QByteArray("abc.def") << 0;
    // The token ends at the blank, and "def" is what the single note is about.
    QTest::newRow("trailing garbage ignored") << QByteArray("abc def") << QByteArray("abc") << 1;
    QTest::newRow("empty clears") << QByteArray() << QByteArray() << 0;
    QTest::newRow("comment only clears") << QByteArray("(x)") << QByteArray() << 0;
    // A slash is a tspecial and cannot start a token, so no value is read. No note is expected
    // either, as there is no token for garbage to trail.
    QTest::newRow("tspecial first clears") << QByteArray("/abc") << QByteArray() << 0;
}

void TokenHeadersTest::token()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(int, notes);
    Generics::Token t;
    // Starts with a value so that the rows expecting an empty result prove that it was cleared,
    // not that it was empty all along.
    t.setToken("previous");
    {
        TrailingGarbageNotes counter;
        t.from7BitString(input);
    }
    QCOMPARE(TrailingGarbageNotes::count, notes);
    QCOMPARE(t.token(), expected);
    QCOMPARE(t.isEmpty(), expected.isEmpty());
    QCOMPARE(t.as7BitString(false), expected);
    QCOMPARE(t.asUnicodeString(), QString::fromLatin1(expected));
}

// The setter takes the bytes as they are and rendering does the blanking. CR and LF become one
// space each, so "Bcc: x" stays on the same line.
void TokenHeadersTest::tokenLineBreaksBlanked()
{
    Generics::Token t;
    t.setToken("base64\r\nBcc: x");
    QCOMPARE(t.token(), QByteArray("base64\r\nBcc: x")); // stored unchecked
    QCOMPARE(t.as7BitString(false), QByteArray("base64  Bcc: x"));
}

void TokenHeadersTest::keywordsParse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two atoms") << QByteArray("foo, bar") << QStringList {QStringLiteral("foo"), QStringLiteral("bar")};
    // The run of blanks between two words shrinks to one space, and the blank before the comma is
    // dropped.
    QTest::newRow("multi-word phrase") << QByteArray("big  deal ,x")
                                       << QStringList {QStringLiteral("big deal"), QStringLiteral("x")};
    // Nothing between two commas, or just blanks or a comment, makes no phrase; leading and
    // trailing commas do no harm.
    QTest::newRow("empty elements skipped")
        << QByteArray(", a,, ,(c) , b,") << QStringList {QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("encoded words decoded")
        << QByteArray("=?utf-8?q?J=C3=B6rg?=, x") << QStringList {QStringLiteral("J\u00f6rg"), QStringLiteral("x")};
    QTest::newRow("quoted comma stays") << QByteArray("\"a, b\", c")
                                        << QStringList {QStringLiteral("a, b"), QStringLiteral("c")};
    // "<c>" is not a phrase and stops the parse there, so the valid "d" after it is lost as well.
    QTest::newRow("bad element keeps the ones before")
        << QByteArray("a, b, <c>, d") << QStringList {QStringLiteral("a"), QStringLiteral("b")};
    // After "a" a comma is due, but "<" follows; "a" is kept and "c" is not reached.
    QTest::newRow("missing comma ends the list") << QByteArray("a <b>, c") << QStringList {QStringLiteral("a")};
    QTest::newRow("empty") << QByteArray("") << QStringList();
}

void TokenHeadersTest::keywordsParse()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    Keywords k;
    // Parsed first to show that the next parse replaces the list, even when the new input is
    // empty.
    k.from7BitString(QByteArray("old"));
    k.from7BitString(input);
    QCOMPARE(k.phrases(), expected);
    QCOMPARE(k.isEmpty(), expected.isEmpty());
    // The phrases are joined without quotes, so the two phrases "a, b" and "c" read "a, b, c" and
    // cannot be told apart in this form.
    QCOMPARE(k.asUnicodeString(), expected.join(QStringLiteral(", ")));
}

// Parsed text gets the content default charset, and decoded phrases are encoded in it again.
void TokenHeadersTest::keywordsReencode()
{
    Keywords k;
    k.from7BitString(QByteArray("=?utf-8?q?J=C3=B6rg?=, x"));
    // The word came in as UTF-8 (C3 B6) and leaves as Latin-1 (F6): its original charset is not
    // remembered. The ASCII phrase stays bare.
    QCOMPARE(k.as7BitString(true), QByteArray("Keywords: =?ISO-8859-1?Q?J=F6rg?=, x"));
    k.clear();
    QCOMPARE(k.as7BitString(true), QByteArray());
}

void TokenHeadersTest::keywordsUnicodeRoundTrip_data()
{
    // The text is itself parsed as a list, so commas split it and quotes hold a phrase together;
    // the expected column lists the phrases without their quotes.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ascii list") << QStringLiteral("foo, bar baz") << QByteArray("utf-8")
                                << QStringList {QStringLiteral("foo"), QStringLiteral("bar baz")};
    QTest::newRow("outside latin-1") << QStringLiteral("\u65e5\u672c, K\u00f6ln") << QByteArray("utf-8")
                                     << QStringList {QStringLiteral("\u65e5\u672c"), QStringLiteral("K\u00f6ln")};
    // Latin-1 cannot hold the euro sign, so the phrase must be written in another charset to come
    // back unchanged.
    QTest::newRow("euro in a latin-1 charset")
        << QStringLiteral("5 \u20ac") << QByteArray("iso-8859-1") << QStringList {QStringLiteral("5 \u20ac")};
    QTest::newRow("quoted phrase with a comma") << QStringLiteral("\"Smith, John\", x") << QByteArray("utf-8")
                                                << QStringList {QStringLiteral("Smith, John"), QStringLiteral("x")};
    QTest::newRow("quoted non-ascii with a comma")
        << QStringLiteral("\"J\u00f6rg, M\u00fcller\"") << QByteArray("utf-8")
        << QStringList {QStringLiteral("J\u00f6rg, M\u00fcller")};
    // Without the C++ escapes the text is "a \" b\\c" with its quotes, which stands for the phrase
    // a " b\c.
    QTest::newRow("quoted backslash and quote")
        << QStringLiteral("\"a \\\" b\\\\c\"") << QByteArray("utf-8") << QStringList {QStringLiteral("a \" b\\c")};
    // The line break becomes part of the phrase, so rendering has to encode it; the test also
    // rejects a bare CR or LF in the output.
    QTest::newRow("quoted line break") << QStringLiteral("\"a\r\nBcc: b\", c") << QByteArray("utf-8")
                                       << QStringList {QStringLiteral("a\r\nBcc: b"), QStringLiteral("c")};
    // This has the start of an encoded word but no end, and must still come back as the same
    // literal text.
    QTest::newRow("quoted text that looks encoded")
        << QStringLiteral("\"=?x?y\"") << QByteArray("utf-8") << QStringList {QStringLiteral("=?x?y")};
    QTest::newRow("empty charset") << QStringLiteral("\u00e4\u00f6") << QByteArray()
                                   << QStringList {QStringLiteral("\u00e4\u00f6")};
}

// Setting the text, assembling and parsing again gives the same phrases.
void TokenHeadersTest::keywordsUnicodeRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(QStringList, expected);
    Keywords out;
    out.fromUnicodeString(text, charset);
    QCOMPARE(out.phrases(), expected);
    const QByteArray wire = out.as7BitString(false);
    for (const char c : wire) {
        QVERIFY2(c != '\r' && c != '\n' && static_cast<unsigned char>(c) < 0x80, wire.constData());
    }
    Keywords in;
    in.from7BitString(wire);
    QCOMPARE(in.phrases(), expected);
}

// Phrases that only a parse can produce (quoted strings, decoded words) are written so that they
// read back whole, whatever specials or line breaks they hold.
void TokenHeadersTest::keywordsRenderedPhrasesReadBack_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("comma in quotes") << QByteArray("\"a,b\"");
    QTest::newRow("dots and colons") << QByteArray("\"a.b: c;d\"");
    QTest::newRow("parentheses") << QByteArray("\"(x)\"");
    QTest::newRow("angle brackets and at") << QByteArray("\"<a@b>\"");
    // In this encoding =2C is a comma and the underscore a space, giving the single phrase "a, b".
    // Written bare, it would read back as two.
    QTest::newRow("encoded comma") << QByteArray("=?utf-8?q?a=2C_b?=");
    // Decodes to "x", CR, LF, "Bcc: y", so the line break arises from decoding and not from the
    // raw input.
    QTest::newRow("encoded CRLF") << QByteArray("=?utf-8?q?x=0D=0ABcc=3A_y?=");
    QTest::newRow("encoded non-ascii with comma") << QByteArray("=?utf-8?q?J=C3=B6rg=2C_x?=");
    // Does not settle whether the empty string counts as a phrase, just that both parses agree on
    // it.
    QTest::newRow("empty quoted") << QByteArray("\"\", a");
    // As bare words the two blanks would shrink to one, so the phrase has to be written in a form
    // that preserves them.
    QTest::newRow("doubled spaces in quotes") << QByteArray("\"a  b\"");
    QTest::newRow("literal encoded-word start") << QByteArray("\"=?x?y\"");
}

// The first parse sets the standard: the rows hold no expected phrases, and the second parse must
// give what the first one did.
void TokenHeadersTest::keywordsRenderedPhrasesReadBack()
{
    QFETCH(QByteArray, input);
    Keywords first;
    first.from7BitString(input);
    // Keeps the test from passing for nothing, since two empty lists would compare equal at the
    // end.
    QVERIFY(!first.phrases().isEmpty());
    const QByteArray wire = first.as7BitString(false);
    QVERIFY2(!wire.contains('\r') && !wire.contains('\n'), wire.constData());
    Keywords second;
    second.from7BitString(wire);
    QCOMPARE(second.phrases(), first.phrases());
}

QTEST_GUILESS_MAIN(TokenHeadersTest)
#include "tokenheaders_test.moc"
