// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headers.h>

#include <QRegularExpression>
#include <QTest>

#include <iterator>
#include <memory>

#include "headers/tokenizerwarnings.h"

using namespace Velmo;
using namespace Velmo::Headers;

using Ids = QVector<QByteArray>;

// Exercises the headers that carry message identifiers: reading raw bytes into a list, setting
// identifiers from code, copying them between classes and writing them out again. Table-driven
// tests come in pairs, where a slot ending in _data fills the rows and the slot of the same name
// fetches one row per run. Where a parse or a set may fail, an old identifier is loaded first, so
// that a leftover value shows up. Expected messages are announced with QTest::ignoreMessage before
// the call that logs them, because QtTest fails a test whose announced message does not arrive.
class IdentHeadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void names();
    void identList_data();
    void identList();
    void singleIdentKeepsSeveral();
    void setIdentifier_data();
    void setIdentifier();
    void identifierFollowsParse();
    void fromIdent();
    void generate();
    void contentId_data();
    void contentId();
    void lineBreaksNeverRendered();
};

// QtTest runs this slot once before the tests. singleIdentKeepsSeveral() waits for a tokenizer
// warning, so the warnings have to be on by then.
void IdentHeadersTest::initTestCase() { TokenizerWarnings::enable(); }

void IdentHeadersTest::names()
{
    // This array and the expected names run in parallel, so a class added here needs its name at
    // the same index below.
    const std::unique_ptr<Base> headers[] = {std::make_unique<MessageID>(), std::make_unique<Supersedes>(),
        std::make_unique<ContentID>(), std::make_unique<References>(), std::make_unique<InReplyTo>()};
    const char *const expected[] = {"Message-ID", "Supersedes", "Content-ID", "References", "In-Reply-To"};
    for (size_t i = 0; i < std::size(expected); ++i) {
        QCOMPARE(headers[i]->type(), expected[i]);
        QVERIFY(headers[i]->isEmpty());
        // The argument true asks for the field name in front, yet an empty identifier header
        // renders as no bytes at all, not as a bare name.
        QCOMPARE(headers[i]->as7BitString(true), QByteArray());
    }
    QCOMPARE(MessageID::staticType(), "Message-ID");
    QCOMPARE(InReplyTo::staticType(), "In-Reply-To");
}

void IdentHeadersTest::identList_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Ids>("identifiers");
    // The complete line with its field name, or nothing where no identifier was read.
    QTest::addColumn<QByteArray>("wire");
    // A folded line break counts as white space and the comment is dropped, so the list comes back
    // joined by single blanks.
    QTest::newRow("white space and line breaks") << QByteArray(" <a@x>\n <b@y>\t(c)<c@z> ") << Ids {"a@x", "b@y", "c@z"}
                                                 << QByteArray("References: <a@x> <b@y> <c@z>");
    // Doubled and trailing commas add no empty identifiers.
    QTest::newRow("commas") << QByteArray("<a@x>, <b@y>,,<c@z>,") << Ids {"a@x", "b@y", "c@z"}
                            << QByteArray("References: <a@x> <b@y> <c@z>");
    QTest::newRow("route ignored") << QByteArray("<@r.example:a@x>") << Ids {"a@x"} << QByteArray("References: <a@x>");
    // The quotes stay part of the identifier, so that it can be written back between brackets
    // unchanged.
    QTest::newRow("quoted local part") << QByteArray("<\"a b\"@x>") << Ids {"\"a b\"@x"}
                                       << QByteArray("References: <\"a b\"@x>");
    // Reading stops at the junk: the two identifiers before it stay, and the well-formed <c@z>
    // behind it is not reached.
    QTest::newRow("broken third keeps two")
        << QByteArray("<a@x> <b@y> junk <c@z>") << Ids {"a@x", "b@y"} << QByteArray("References: <a@x> <b@y>");
    // The same text is accepted for Content-ID, see contentId_data().
    QTest::newRow("no domain fails") << QByteArray("<part1.abc>") << Ids() << QByteArray();
    QTest::newRow("empty") << QByteArray(" ") << Ids() << QByteArray();
}

void IdentHeadersTest::identList()
{
    QFETCH(QByteArray, input);
    QFETCH(Ids, identifiers);
    QFETCH(QByteArray, wire);
    References refs;
    // Each parse must replace the list. In the rows that expect no identifiers, <old@x> would show
    // if a failed or empty parse left the header alone.
    refs.from7BitString("<old@x>");
    refs.from7BitString(input);
    QCOMPARE(refs.identifiers(), identifiers);
    QCOMPARE(refs.as7BitString(true), wire);

    // Only the identifiers are compared here, as the expected line in the rows begins with the
    // References name.
    InReplyTo inReplyTo;
    inReplyTo.from7BitString(input);
    QCOMPARE(inReplyTo.identifiers(), identifiers);
}

void IdentHeadersTest::singleIdentKeepsSeveral()
{
    MessageID mid;
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: more than one msg-id in header allowing only a single one!");
    mid.from7BitString("<a@x> <b@y>");
    // The header is meant for one identifier, but a second one costs only a warning: identifier()
    // gives the first, while the list and the rendering keep both.
    QCOMPARE(mid.identifier(), QByteArray("a@x"));
    QCOMPARE(mid.identifiers(), (Ids {"a@x", "b@y"}));
    QCOMPARE(mid.as7BitString(false), QByteArray("<a@x> <b@y>"));
}

void IdentHeadersTest::setIdentifier_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("identifier");
    QTest::newRow("with brackets") << QByteArray("<a@x>") << QByteArray("a@x");
    QTest::newRow("without brackets") << QByteArray("a@x") << QByteArray("a@x");
    QTest::newRow("opening bracket only") << QByteArray("<a@x") << QByteArray("a@x");
    QTest::newRow("text behind the bracket ignored") << QByteArray("<a@x> junk") << QByteArray("a@x");
    QTest::newRow("no domain") << QByteArray("abc") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void IdentHeadersTest::setIdentifier()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, identifier);
    Supersedes header;
    header.from7BitString("<old@x>");
    // Only the rows that expect no identifier log this warning. Announcing it for the others would
    // make them fail.
    if (identifier.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, "Unable to parse address spec!");
    }
    header.setIdentifier(id);
    QCOMPARE(header.identifier(), identifier);
    // A refused identifier also empties the header, so <old@x> does not survive the call.
    QCOMPARE(header.isEmpty(), identifier.isEmpty());
}

// identifier() caches the first identifier; parsing, clearing and setting must not leave a stale one.
void IdentHeadersTest::identifierFollowsParse()
{
    MessageID mid;
    mid.from7BitString("<a@x>");
    // The reads between the changes matter: each one fills the cache, so that the next change has
    // a stale value to get rid of.
    QCOMPARE(mid.identifier(), QByteArray("a@x"));
    mid.from7BitString("<b@y>");
    QCOMPARE(mid.identifier(), QByteArray("b@y"));
    mid.setIdentifier("c@z");
    QCOMPARE(mid.identifier(), QByteArray("c@z"));
    mid.clear();
    QCOMPARE(mid.identifier(), QByteArray());
    mid.appendIdentifier("d@w");
    QCOMPARE(mid.identifier(), QByteArray("d@w"));
}

void IdentHeadersTest::fromIdent()
{
    References refs;
    // The charset goes in as "utf-8" and the copy below reports it as "UTF-8".
    refs.fromUnicodeString(QStringLiteral("<a@x> <b@y>"), "utf-8");
    InReplyTo copy;
    copy.fromIdent(&refs);
    QCOMPARE(copy.identifiers(), (Ids {"a@x", "b@y"}));
    QCOMPARE(copy.rfc2047Charset(), QByteArray("UTF-8"));
    QCOMPARE(copy.asUnicodeString(), QStringLiteral("<a@x> <b@y>"));
}

void IdentHeadersTest::generate()
{
    MessageID mid;
    mid.generate("example.org");
    const QByteArray wire = mid.as7BitString(false);
    const QRegularExpression form(QStringLiteral("^<(\\d+\\.[0-9a-zA-Z]{10})@example\\.org>$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(wire));
    QVERIFY2(match.hasMatch(), wire.constData());
    QCOMPARE(mid.identifier(), match.captured(1).toLatin1() + "@example.org");

    MessageID other;
    // Same domain and almost the same moment, so the part before the @ has to make the difference.
    other.generate("example.org");
    QVERIFY(other.identifier() != mid.identifier());

    QTest::ignoreMessage(QtWarningMsg, "Unable to parse address spec!");
    // With an empty domain no valid identifier results, and the one generated earlier must not
    // remain.
    mid.generate(QByteArray());
    QVERIFY(mid.isEmpty());
}

void IdentHeadersTest::contentId_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Ids>("identifiers");
    QTest::newRow("msg-id") << QByteArray("<part1.abc@example.org>") << Ids {"part1.abc@example.org"};
    // Content-ID takes a dot-atom without a domain as well as a full msg-id; the rows below mix
    // both forms in either order.
    QTest::newRow("dot-atom without domain") << QByteArray(" <part1.abc> ") << Ids {"part1.abc"};
    QTest::newRow("two dot-atoms") << QByteArray("<a.b>, (c) <c.d>") << Ids {"a.b", "c.d"};
    // As with References, what was read before the junk is kept.
    QTest::newRow("junk after the first") << QByteArray("<a.b> junk") << Ids {"a.b"};
    QTest::newRow("msg-id, then junk") << QByteArray("<a@x> junk") << Ids {"a@x"};
    QTest::newRow("msg-id, then dot-atom") << QByteArray("<a@x> <b.c>") << Ids {"a@x", "b.c"};
    QTest::newRow("dot-atom, then msg-id") << QByteArray("<b.c> <a@x>") << Ids {"b.c", "a@x"};
    QTest::newRow("space inside the brackets") << QByteArray("<a b>") << Ids();
    QTest::newRow("nothing but commas") << QByteArray(", ,") << Ids();
    QTest::newRow("unterminated") << QByteArray("<a.b") << Ids();
}

void IdentHeadersTest::contentId()
{
    QFETCH(QByteArray, input);
    QFETCH(Ids, identifiers);
    ContentID cid;
    cid.from7BitString(input);
    QCOMPARE(cid.identifiers(), identifiers);
    // value(0) gives an empty QByteArray for an empty list, so the rows without identifiers need
    // no case of their own.
    QCOMPARE(cid.identifier(), identifiers.value(0));
}

// Identifiers have no escape for a line break, so one that came in (a non-folding CR LF inside
// quotes or a domain literal) is written as a blank.
void IdentHeadersTest::lineBreaksNeverRendered()
{
    References refs;
    refs.from7BitString("<\"a\r\nb\"@x> <c@[1\r\n2]>");
    QCOMPARE(refs.identifiers().size(), 2);
    // CR and LF each turn into one blank, which is why two blanks stand where the pair was.
    QCOMPARE(refs.as7BitString(false), QByteArray("<\"a  b\"@x> <c@[1  2]>"));

    MessageID mid;
    mid.setIdentifier("\"a\nb\"@x");
    QCOMPARE(mid.as7BitString(false), QByteArray("<\"a b\"@x>"));
    // The getter shows the blank too, so the replacement is not limited to the rendered line.
    QCOMPARE(mid.identifier(), QByteArray("\"a b\"@x"));
}

QTEST_GUILESS_MAIN(IdentHeadersTest)
#include "identheaders_test.moc"
