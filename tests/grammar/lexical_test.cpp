// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headerparsing.h>

#include <QTest>

#include <climits>
#include <vector>

using namespace Velmo;
using namespace Velmo::HeaderParsing;

namespace {

// An exact-size heap copy, so the address sanitizer sees any read at or past the end.
std::vector<char> exactCopy(const QByteArray &bytes) { return std::vector<char>(bytes.cbegin(), bytes.cend()); }

// Runs @p parse over an exact-size copy of @p input; returns what is left behind the cursor.
template<typename Parse>
QByteArray runOn(const QByteArray &input, Parse parse)
{
    // The copy lives until this function returns, so a parser's pointers into it must not be kept
    // by the caller.
    const std::vector<char> buffer = exactCopy(input);
    const char *begin = buffer.data();
    const char *const end = begin + buffer.size();
    const char *cursor = begin;
    // The parser gets the cursor by reference and moves it; the end is fixed.
    parse(cursor, end);
    // The rest is cut from the input by offset, not from the buffer, which is about to be freed. A
    // cursor at the end gives an empty rest.
    return input.mid(static_cast<int>(cursor - begin));
}

// Runs @p parse (cursor, end, result) over the row's "input" and compares whether it read, the
// value it read and what it left behind with the row's "ok", @p expected and "rest".
template<typename Value, typename Parse>
void verifyRead(const Value &expected, Parse parse)
{
    // QFETCH finds columns by name at run time, so each table used with this helper must have
    // "input", "ok" and "rest" with exactly these types.
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, rest);
    Value result;
    bool parsed = false;
    const QByteArray left = runOn(input, [&](const char *&c, const char *e) { parsed = parse(c, e, result); });
    QCOMPARE(parsed, ok);
    // The value is compared on failure too. A failing row therefore states what the reader leaves
    // in a default-constructed result, such as "abc" for the unterminated quoted string.
    QCOMPARE(result, expected);
    QCOMPARE(left, rest);
}

} // namespace

// Covers the low-level readers of the header grammar. Most slots run a reader through runOn and
// compare its result and the unread rest; the last two look at running time on large inputs and at
// reads past the end on cut ones.
class LexicalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eatCFWS_data();
    void eatCFWS();
    void atomAndToken_data();
    void atomAndToken();
    void atomPairPointsIntoInput();
    void quotedString_data();
    void quotedString();
    void comment_data();
    void comment();
    void commentWithoutText();
    void phrase_data();
    void phrase();
    void dotAtom_data();
    void dotAtom();
    void digits_data();
    void digits();
    void hostileInputFinishes();
    void truncatedAtEveryPosition();
};

void LexicalTest::eatCFWS_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("blanks and nested comment") << QByteArray(" \t(comment (nested)) x") << QByteArray("x");
    QTest::newRow("CR LF is white space") << QByteArray("\r\n (a)\r\n\tx") << QByteArray("x");
    // The blank is consumed, but the cursor goes back to the '(' that has no partner.
    QTest::newRow("unterminated comment stays") << QByteArray(" (open") << QByteArray("(open");
    QTest::newRow("escaped parenthesis") << QByteArray("(a\\)b) x") << QByteArray("x");
    // The first ')' is text of the encoded word, so the comment ends at the second one.
    QTest::newRow("encoded word swallows parenthesis") << QByteArray("(=?us-ascii?q?)?=) x") << QByteArray("x");
    QTest::newRow("nothing to skip") << QByteArray("x ") << QByteArray("x ");
    QTest::newRow("only white space") << QByteArray(" \t ") << QByteArray();
}

void LexicalTest::eatCFWS()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rest);
    // The member function of the same name hides the reader, so the call has to be qualified.
    QCOMPARE(runOn(input, [](const char *&c, const char *e) { HeaderParsing::eatCFWS(c, e, false); }), rest);
}

void LexicalTest::atomAndToken_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("token"); // false: parseAtom
    // Holds two kinds of value, and "token" decides how atomAndToken() reads it: for atoms any
    // nonzero value allows 8-bit characters.
    QTest::addColumn<int>("flags"); // allow-8-bit for atoms, ParseTokenFlags for tokens
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("atom stops at special")
        << QByteArray("abc<") << false << 0 << true << QByteArray("abc") << QByteArray("<");
    QTest::newRow("atom of a special") << QByteArray("<") << false << 0 << false << QByteArray() << QByteArray("<");
    // '/', '=' and '?' may stand in an atom but end a token, and '.' ends an atom but may stand in
    // a token. The rows below show the token side.
    QTest::newRow("atom keeps atom-only characters")
        << QByteArray("a/b=c?d.e") << false << 0 << true << QByteArray("a/b=c?d") << QByteArray(".e");
    // The literal is split because "\xe4c" would be read as one longer hex escape.
    QTest::newRow("atom stops at 8-bit") << QByteArray("ab\xe4"
                                                       "c")
                                         << false << 0 << true << QByteArray("ab")
                                         << QByteArray("\xe4"
                                                       "c");
    QTest::newRow("atom with 8-bit allowed") << QByteArray("ab\xe4"
                                                           "c d")
                                             << false << 1 << true
                                             << QByteArray("ab\xe4"
                                                           "c")
                                             << QByteArray(" d");
    // The lengths are given because the constructor would otherwise stop at the NUL. NUL ends the
    // atom even with 8-bit characters allowed.
    QTest::newRow("atom stops at NUL") << QByteArray("ab\0c", 4) << false << 1 << true << QByteArray("ab")
                                       << QByteArray("\0c", 2);
    QTest::newRow("token without slash") << QByteArray("text/plain") << true << int(TokenStrict) << true
                                         << QByteArray("text") << QByteArray("/plain");
    // The flag makes '/' an ordinary character, so type and subtype are read as one token; the
    // strict row above stops in front of it.
    QTest::newRow("token with slash") << QByteArray("text/plain;") << true << int(TokenSlashOk) << true
                                      << QByteArray("text/plain") << QByteArray(";");
    QTest::newRow("token keeps dot, stops at '='")
        << QByteArray("a.b=c") << true << 0 << true << QByteArray("a.b") << QByteArray("=c");
    QTest::newRow("token stops at '?'") << QByteArray("a?b") << true << 0 << true << QByteArray("a")
                                        << QByteArray("?b");
    QTest::newRow("token with 8-bit allowed") << QByteArray("\xff"
                                                            "a b")
                                              << true << int(TokenEightBitOk) << true
                                              << QByteArray("\xff"
                                                            "a")
                                              << QByteArray(" b");
    QTest::newRow("token of 8-bit, strict")
        << QByteArray("\xff") << true << 0 << false << QByteArray() << QByteArray("\xff");
    // DEL is a control character below 0x80, so it is refused as a control, not as an 8-bit
    // character.
    QTest::newRow("token of DEL") << QByteArray("\x7f") << true << 0 << false << QByteArray() << QByteArray("\x7f");
}

void LexicalTest::atomAndToken()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, token);
    QFETCH(int, flags);
    QFETCH(bool, ok);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, rest);
    // A marker that no row expects as a value, so a write by a failing reader shows up.
    QByteArray result("untouched");
    bool parsed = false;
    const QByteArray left = runOn(input, [&](const char *&c, const char *e) {
        parsed = token ? parseToken(c, e, result, ParseTokenFlags(flags)) : parseAtom(c, e, result, flags != 0);
    });
    QCOMPARE(parsed, ok);
    // On failure the QByteArray overloads must leave the result as it was.
    QCOMPARE(result, ok ? value : QByteArray("untouched"));
    QCOMPARE(left, rest);
}

// These overloads return a pointer into the input and a length, so the result is valid just as
// long as the input. Unlike the QByteArray overloads they write the result on failure too:
// parseToken meets the blank at offset 3 and gives an empty span there.
void LexicalTest::atomPairPointsIntoInput()
{
    const QByteArray input("abc def");
    const char *cursor = input.constData();
    QPair<const char *, int> result;
    QVERIFY(parseAtom(cursor, input.constData() + input.size(), result));
    QVERIFY(result.first == input.constData());
    QCOMPARE(result.second, 3);
    QVERIFY(!parseToken(cursor, input.constData() + input.size(), result));
    QVERIFY(result.first == input.constData() + 3);
    QCOMPARE(result.second, 0);
}

void LexicalTest::quotedString_data()
{
    QTest::addColumn<QByteArray>("input"); // behind the opening quote
    QTest::addColumn<bool>("isCRLF");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("quoted pair") << QByteArray("a\\\"b\" x") << false << true << QStringLiteral("a\"b")
                                 << QByteArray(" x");
    // In a fold the line break goes and the white space behind it stays, so "a", CR LF, blank, "b"
    // reads as "a b".
    QTest::newRow("CRLF fold") << QByteArray("a\r\n b\"") << false << true << QStringLiteral("a b") << QByteArray();
    QTest::newRow("CRLF fold in CRLF input")
        << QByteArray("a\r\n\tb\"") << true << true << QStringLiteral("a\tb") << QByteArray();
    QTest::newRow("LF fold in LF input") << QByteArray("a\n b\"") << false << true << QStringLiteral("a b")
                                         << QByteArray();
    // With isCRLF set a bare LF is no line end, so it stays in the text together with the blank.
    // The row above has the same input without the flag and loses the LF.
    QTest::newRow("LF in CRLF input is lonely")
        << QByteArray("a\n b\"") << true << true << QStringLiteral("a\n b") << QByteArray();
    // No white space follows the LF, so this is no fold and the LF is kept.
    QTest::newRow("lonely LF") << QByteArray("a\nb\"") << false << true << QStringLiteral("a\nb") << QByteArray();
    QTest::newRow("lonely CR") << QByteArray("a\rb\"") << false << true << QStringLiteral("a\rb") << QByteArray();
    QTest::newRow("non-folding CRLF") << QByteArray("a\r\nb\"") << false << true << QStringLiteral("a\r\nb")
                                      << QByteArray();
    QTest::newRow("encoded word") << QByteArray("=?iso-8859-1?q?J=F6rg?=\"") << false << true
                                  << QStringLiteral("J\u00f6rg") << QByteArray();
    // The blank between the two encoded words separates them and is not text, while the blank in
    // front of "c" is.
    QTest::newRow("blank between encoded words dropped")
        << QByteArray("=?utf-8?q?a?= =?utf-8?q?b?= c\"") << false << true << QStringLiteral("ab c") << QByteArray();
    // The encoding "y" is neither B nor Q, so the characters are taken literally, and so is the
    // '=' that starts nothing.
    QTest::newRow("broken encoded word kept")
        << QByteArray("=?x?y?z?= =x\"") << false << true << QStringLiteral("=?x?y?z?= =x") << QByteArray();
    // The quote inside the encoded word is its text; the string is closed by the one behind it.
    QTest::newRow("encoded word may hold the quote")
        << QByteArray("=?us-ascii?q?\"?=\"") << false << true << QStringLiteral("\"") << QByteArray();
    QTest::newRow("8-bit is Latin-1") << QByteArray("\xe4\"") << false << true << QStringLiteral("\u00e4")
                                      << QByteArray();
    // Reading fails for want of a closing quote, yet the text read so far is delivered and the
    // input is used up.
    QTest::newRow("unterminated") << QByteArray("abc") << false << false << QStringLiteral("abc") << QByteArray();
    QTest::newRow("empty input") << QByteArray() << false << false << QString() << QByteArray();
    // An escape with nothing behind it is dropped: the text is "a", without the backslash.
    QTest::newRow("backslash at end") << QByteArray("a\\") << false << false << QStringLiteral("a") << QByteArray();
    QTest::newRow("CR LF at end") << QByteArray("a\r\n") << false << false << QStringLiteral("a") << QByteArray();
    QTest::newRow("'=' at end dropped") << QByteArray("a=") << false << false << QStringLiteral("a") << QByteArray();
    QTest::newRow("LF at end") << QByteArray("a\n") << false << false << QStringLiteral("a") << QByteArray();
}

void LexicalTest::quotedString()
{
    QFETCH(bool, isCRLF);
    QFETCH(QString, text);
    // The last two arguments are the opening and the closing character, here both the quote. The
    // input, "ok" and the rest are fetched by verifyRead.
    verifyRead(text, [isCRLF](const char *&c, const char *e, QString &result) {
        return parseGenericQuotedString(c, e, result, isCRLF, '"', '"');
    });
}

void LexicalTest::comment_data()
{
    QTest::addColumn<QByteArray>("input"); // behind the opening parenthesis
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");
    // Inner parentheses are part of the text; the one that closes the outer comment is consumed
    // but not delivered.
    QTest::newRow("nested") << QByteArray("a (b) c) x") << true << QStringLiteral("a (b) c") << QByteArray(" x");
    QTest::newRow("two levels") << QByteArray("((x)y)z) r") << true << QStringLiteral("((x)y)z") << QByteArray(" r");
    QTest::newRow("empty") << QByteArray(")") << true << QString() << QByteArray();
    QTest::newRow("quote is literal") << QByteArray("a\"b)") << true << QStringLiteral("a\"b") << QByteArray();
    // After a failure the cursor stands behind the last inner comment that was closed, not at the
    // start.
    QTest::newRow("unterminated after inner") << QByteArray("a (b) c") << false << QString() << QByteArray(" c");
    // Without an inner comment the cursor has not moved at all.
    QTest::newRow("unterminated flat") << QByteArray("abc") << false << QString() << QByteArray("abc");
}

void LexicalTest::comment()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, rest);
    QString result;
    bool parsed = false;
    const QByteArray left
        = runOn(input, [&](const char *&c, const char *e) { parsed = parseComment(c, e, result, false, true); });
    QCOMPARE(parsed, ok);
    // The text after a failure is left open here, which is why this slot does not use verifyRead.
    if (ok) {
        QCOMPARE(result, text);
    }
    QCOMPARE(left, rest);
}

// With the last argument false the comment is skipped without collecting text: the result keeps
// its old value, but the cursor still has to pass the nested comment and the closer.
void LexicalTest::commentWithoutText()
{
    const QByteArray input("a (b) c)");
    const char *cursor = input.constData();
    QString result(QStringLiteral("kept"));
    QVERIFY(parseComment(cursor, input.constData() + input.size(), result, false, false));
    QCOMPARE(result, QStringLiteral("kept"));
    QVERIFY(cursor == input.constData() + input.size());
}

void LexicalTest::phrase_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");
    // RFC 822's obs-phrase dots keep the spacing they were written with, as other readers show them.
    QTest::newRow("dot keeps its blank") << QByteArray("John   Q. Public <") << true << QStringLiteral("John Q. Public")
                                         << QByteArray(" <");
    QTest::newRow("dot between atoms") << QByteArray("a.b") << true << QStringLiteral("a.b") << QByteArray();
    QTest::newRow("blanks around a dot") << QByteArray("A . B") << true << QStringLiteral("A . B") << QByteArray();
    QTest::newRow("dot ends the phrase") << QByteArray("Acme Inc. <") << true << QStringLiteral("Acme Inc.")
                                         << QByteArray(" <");
    QTest::newRow("dots in a row") << QByteArray("a..b") << true << QStringLiteral("a..b") << QByteArray();
    QTest::newRow("adjacent encoded words")
        << QByteArray("=?utf-8?q?a?= =?utf-8?q?b?=") << true << QStringLiteral("ab") << QByteArray();
    QTest::newRow("folded encoded words")
        << QByteArray("=?utf-8?q?a?=\n =?utf-8?q?b?=") << true << QStringLiteral("ab") << QByteArray();
    // A blank is dropped between two encoded words but not between an encoded word and an atom.
    QTest::newRow("encoded word then atom")
        << QByteArray("=?utf-8?q?a?= b") << true << QStringLiteral("a b") << QByteArray();
    QTest::newRow("atom then encoded word")
        << QByteArray("b =?utf-8?q?a?=") << true << QStringLiteral("b a") << QByteArray();
    QTest::newRow("quoted and atoms") << QByteArray("\"Doe, J.\" x ,") << true << QStringLiteral("Doe, J. x")
                                      << QByteArray(" ,");
    // The blanks on both sides of the comment count as one separator, so the text has one blank,
    // not two.
    QTest::newRow("comment contributes nothing")
        << QByteArray("a (c) b") << true << QStringLiteral("a b") << QByteArray();
    // The encoding "x" is unknown, so the characters are read again as an ordinary atom.
    QTest::newRow("broken encoded word is an atom")
        << QByteArray("=?utf-8?x?abc?= d") << true << QStringLiteral("=?utf-8?x?abc?= d") << QByteArray();
    QTest::newRow("8-bit atom as Latin-1")
        << QByteArray("J\xf6rg <") << true << QStringLiteral("J\u00f6rg") << QByteArray(" <");
    // A dot may follow a word but cannot start a phrase.
    QTest::newRow("leading dot") << QByteArray(". x") << false << QString() << QByteArray(". x");
    QTest::newRow("nothing to read") << QByteArray("<a@b>") << false << QString() << QByteArray("<a@b>");
    QTest::newRow("empty") << QByteArray() << false << QString() << QByteArray();
    // A word has already been read, so the call succeeds with the unterminated string's text added
    // and the input used up.
    QTest::newRow("unterminated quote after word")
        << QByteArray("a \"bc") << true << QStringLiteral("a bc") << QByteArray();
    // With no word in front the same string makes the call fail with an empty text, though the
    // input is consumed all the same.
    QTest::newRow("unterminated quote alone") << QByteArray("\"bc") << false << QString() << QByteArray();
    // After a word the cursor goes back in front of the blank, so the broken comment is left whole
    // for the caller.
    QTest::newRow("unterminated comment after word")
        << QByteArray("a (bc") << true << QStringLiteral("a") << QByteArray(" (bc");
    // Here the '(' has been consumed although the call fails; the rest starts behind it.
    QTest::newRow("unterminated comment alone") << QByteArray("(bc") << false << QString() << QByteArray("bc");
}

void LexicalTest::phrase()
{
    QFETCH(QString, text);
    verifyRead(text, [](const char *&c, const char *e, QString &result) { return parsePhrase(c, e, result); });
}

void LexicalTest::dotAtom_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("rest");
    // A dot is taken just when an atom follows it, so the last one is left.
    QTest::newRow("trailing dot not taken") << QByteArray("a.b.c.") << true << QByteArray("a.b.c") << QByteArray(".");
    QTest::newRow("no blanks around dots") << QByteArray("a . b") << true << QByteArray("a") << QByteArray(" . b");
    QTest::newRow("leading CFWS skipped") << QByteArray(" (c) x.y z") << true << QByteArray("x.y") << QByteArray(" z");
    QTest::newRow("double dot") << QByteArray("a..b") << true << QByteArray("a") << QByteArray("..b");
    // The call fails, but the blanks skipped on the way stay consumed.
    QTest::newRow("no atom after CFWS") << QByteArray("  @x") << false << QByteArray() << QByteArray("@x");
}

void LexicalTest::dotAtom()
{
    QFETCH(QByteArray, value);
    verifyRead(value, [](const char *&c, const char *e, QByteArray &result) { return parseDotAtom(c, e, result); });
}

void LexicalTest::digits_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");
    QTest::newRow("leading zeros") << QByteArray("0042x") << 4 << 42;
    QTest::newRow("no digit") << QByteArray("x1") << 0 << 0;
    QTest::newRow("INT_MAX exactly") << QByteArray("2147483647") << 10 << INT_MAX;
    // Digits past the limit are still consumed and counted, all 10 here; the value alone stays at
    // INT_MAX.
    QTest::newRow("one above INT_MAX saturates") << QByteArray("2147483648") << 10 << INT_MAX;
    QTest::newRow("many digits saturate") << QByteArray(5000, '9') << 5000 << INT_MAX;
}

void LexicalTest::digits()
{
    QFETCH(QByteArray, input);
    QFETCH(int, count);
    QFETCH(int, value);
    // Both start at -1, so the row without a digit shows that 0 is returned and also written to
    // the result.
    int result = -1;
    int read = -1;
    const QByteArray left = runOn(input, [&](const char *&c, const char *e) { read = parseDigits(c, e, result); });
    QCOMPARE(read, count);
    QCOMPARE(result, value);
    // The cursor must have moved by exactly the number of digits reported.
    QCOMPARE(left.size(), input.size() - count);
}

// Each of these is quadratic (or deeper than the stack) when a reader rescans or recurses.
void LexicalTest::hostileInputFinishes()
{
    const int depth = 10000;
    // 10000 levels around one character; a reader that called itself for each level would need as
    // many stack frames.
    const QByteArray nested = QByteArray(depth, '(') + "x" + QByteArray(depth, ')');
    QString text;
    QCOMPARE(runOn(nested + " y", [&](const char *&c, const char *e) { HeaderParsing::eatCFWS(c, e, false); }),
        QByteArray("y"));
    // parseComment starts behind the opening parenthesis, so the first one is cut off.
    QCOMPARE(
        runOn(nested.mid(1), [&](const char *&c, const char *e) { QVERIFY(parseComment(c, e, text)); }), QByteArray());
    // The outer pair is not part of the text: 9999 openers, the "x" and 9999 closers make 19999.
    QCOMPARE(text.size(), 2 * depth - 1);
    const QByteArray unclosed = QByteArray(depth, '(') + "x";
    // No level is closed, so the cursor returns to the first '(' and the whole input is left.
    QCOMPARE(runOn(unclosed, [&](const char *&c, const char *e) { HeaderParsing::eatCFWS(c, e, false); }), unclosed);

    // Encoded-word starts without any closing "?=": each start must not rescan to the end.
    const QByteArray starts = QByteArray("=?a?q?z").repeated(100000);
    runOn(starts, [&](const char *&c, const char *e) {
        QString quoted;
        // The input has no closing quote, so the call must fail. QVERIFY returns from the lambda
        // alone, and runOn then finishes normally.
        QVERIFY(!parseGenericQuotedString(c, e, quoted, false));
        // No encoded word is complete, so all 700000 characters must come through as plain text.
        QCOMPARE(quoted.size(), starts.size());
    });
    runOn(starts, [&](const char *&c, const char *e) {
        QString comment;
        QVERIFY(!parseComment(c, e, comment));
    });
    // Comment pieces each start an encoded word that reaches the far end.
    runOn(QByteArray("=?a?q?z(").repeated(100000), [&](const char *&c, const char *e) {
        QString comment;
        QVERIFY(!parseComment(c, e, comment));
    });
    // Unknown encodings with one distant closer.
    const QByteArray unknown = QByteArray("=?a?x?z ").repeated(100000) + "?=";
    runOn(unknown, [&](const char *&c, const char *e) {
        QString phrase;
        // Unreadable encoded words become atoms, so the phrase succeeds and runs to the very end,
        // "?=" included.
        QVERIFY(parsePhrase(c, e, phrase));
        QVERIFY(c == e);
    });
    // One atom of 10 MiB, which has to be read as a single word in reasonable time.
    runOn(QByteArray(10 * 1024 * 1024, 'a'), [&](const char *&c, const char *e) {
        QString phrase;
        QVERIFY(parsePhrase(c, e, phrase));
        QVERIFY(c == e);
    });
}

// Every prefix of constructs that end mid-way: nothing may read past the end.
void LexicalTest::truncatedAtEveryPosition()
{
    // Between them the samples hold quoted pairs, folds, nested comments and encoded words, so the
    // cuts fall inside each of these.
    const QByteArray samples[] = {
        QByteArray("\"a\\\"b\r\n c=?utf-8?q?x?= =?utf-8?b?eA==?=\" (d (e) f) g.h"),
        QByteArray("(a (b\\) =?iso-8859-1?q?c?=) \r\nd) \"x\ny\"  z"),
    };
    for (const QByteArray &sample : samples) {
        // Starts at the empty prefix and ends with the whole sample.
        for (int n = 0; n <= sample.size(); ++n) {
            const QByteArray prefix = sample.left(n);
            QString text;
            QByteArray bytes;
            int number = 0;
            // The parity of n selects isCRLF, so neighbouring prefix lengths take turns between LF
            // and CRLF input. Results are ignored here and below; the exact-size copy made by
            // runOn is what exposes a read past the end.
            runOn(prefix, [&](const char *&c, const char *e) { HeaderParsing::eatCFWS(c, e, n % 2); });
            runOn(prefix, [&](const char *&c, const char *e) { parsePhrase(c, e, text, n % 2); });
            // This reader and parseComment expect to start behind the opener, so the first byte is
            // cut off. Both get both samples, so each also runs on text that was opened by the
            // other's delimiter. For n = 0 the input stays empty.
            runOn(prefix.mid(1), [&](const char *&c, const char *e) { parseGenericQuotedString(c, e, text, n % 2); });
            runOn(prefix.mid(1), [&](const char *&c, const char *e) { parseComment(c, e, text, n % 2); });
            runOn(prefix, [&](const char *&c, const char *e) { parseDotAtom(c, e, bytes, n % 2); });
            runOn(prefix, [&](const char *&c, const char *e) { parseDigits(c, e, number); });
        }
    }
}

QTEST_GUILESS_MAIN(LexicalTest)
#include "lexical_test.moc"
