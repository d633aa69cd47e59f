// SPDX-License-Identifier: LGPL-2.1-or-later

#include "testsupport.h"

#include "content/content_p.h"

#include <velmo/content.h>
#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QTest>
#include <QTextCodec>

#include <algorithm>
#include <memory>

using namespace Velmo;
using TestSupport::headerNames;
using TestSupport::parsed;

namespace {

// A header whose rendering holds line breaks, as a faulty header class might produce.
class BrokenHeader : public Headers::Base
{
public:
    // Input is ignored, as the rendering of this header is fixed.
    void from7BitString(const QByteArray &) override { }
    QByteArray as7BitString(bool withName) const override
    {
        return (withName ? "X-Broken: " : "") + QByteArray("a\r\nInjected: yes\nBcc: victim@example.org");
    }
    bool fromUnicodeString(const QString &, const QByteArray &) override { return true; }
    QString asUnicodeString() const override { return QString(); }
    void clear() override { }
    // Empty headers are left out of an assembled head, so this one has to claim content to be
    // rendered at all.
    bool isEmpty() const override { return false; }
    const char *type() const override { return "X-Broken"; }
};

} // namespace

// Exercises Content through its whole life: parsing raw bytes, looking up and changing headers,
// assembling heads, and giving the wire form back. Many tests start from TestSupport's
// parsed<T>(raw, frozen), which returns an owning pointer to a parsed object. Two modes recur: a
// frozen content must reproduce the received bytes, while an open one gets its head rendered anew
// by assemble(). Until assemble() runs, changes to header objects do not show in head().
class ContentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // head, raw data and the header list
    void parseHeadAndBody();
    void headerLookup();
    void setHeader();
    void setHeaderOfOwnHeader();
    void nullHeadersRefused();
    void createdHeadersAreLeftOut();
    void assembleHeadersFolds();
    void assembleHeadersBlanksLineBreaks();
    void setHead_data();
    void setHead();
    void clearKeepsFramingAndFlag();

    // MIME structure
    void missingContentType();
    void impliedTypesAreSeparate();
    void readingCreatesNoHeaders();
    void assembledHeadsOfParts();
    void multipartDemoted_data();
    void multipartDemoted();
    void multipartAlternative();
    void nestedMultipartCategories();
    void frozenMultipart();
    void otherTypesStayLeaves();
    void bodyIsMessage_data();
    void bodyIsMessage();
    void deepMultipartNesting();
    void deepMessageNesting();
    void alternatingNestingAtTheBound_data();
    void alternatingNestingAtTheBound();
    void deepCallerBuiltTree();

    // bodies
    void encodedContentSeparator_data();
    void encodedContentSeparator();
    void frozenReproducesInput_data();
    void frozenReproducesInput();
    void assembleFrozen();
    void quotedPrintableText();
    void composedBodyReadsBack_data();
    void composedBodyReadsBack();
    void base64Image();
    void decodedTextTrimming_data();
    void decodedTextTrimming();
    void unknownCharset();
    void fromUnicodeString();
    void changeEncoding();
    void multipartWireForm();
    void sizes();
    void textContent();
};

void ContentTest::parseHeadAndBody()
{
    auto c = parsed<Content>("A: 1\n\nbody");
    // Parsing adds an implied Content-Type object to the list, although the raw data has none;
    // head() below still shows the received bytes alone.
    QCOMPARE(headerNames(*c), (QByteArrayList {"A", "Content-Type"}));
    // A field name without a class of its own is held as Headers::Generic.
    QVERIFY(dynamic_cast<Headers::Generic *>(c->headers().first()));
    QCOMPARE(c->headers().first()->asUnicodeString(), QStringLiteral("1"));
    QCOMPARE(c->head(), QByteArray("A: 1\n"));
    QCOMPARE(c->body(), QByteArray("body"));
    QVERIFY(c->hasContent());
    QVERIFY(!Content().hasContent());
}

void ContentTest::headerLookup()
{
    // Names match in any case but only as a whole: "RECEIVED" finds the field, "Receive" does not.
    // Repeated fields keep their received order.
    auto c = parsed<Content>("content-type: text/html\nReceived: one\nX: y\nReceived: two\n\nx");
    QVERIFY(c->headerByType("Content-Type"));
    QCOMPARE(c->contentType(false)->mimeType(), QByteArray("text/html"));
    QVERIFY(c->hasHeader("RECEIVED"));
    QVERIFY(!c->hasHeader("Receive"));

    const QVector<Headers::Base *> received = c->headersByType("Received");
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(0)->asUnicodeString(), QStringLiteral("one"));
    QCOMPARE(received.at(1)->asUnicodeString(), QStringLiteral("two"));

    // removeHeader() takes out the first match only, so "two" is left. Its result tells whether
    // there was something to remove, which the third call checks.
    QVERIFY(c->removeHeader("received"));
    QCOMPARE(c->headersByType("Received").size(), 1);
    QCOMPARE(c->headerByType("Received")->asUnicodeString(), QStringLiteral("two"));
    QVERIFY(c->removeHeader("Received"));
    QVERIFY(!c->removeHeader("Received"));
}

void ContentTest::setHeader()
{
    // setHeader() removes the first header of the same name and appends the new one at the end.
    // The second Subject therefore survives, and headerByType() would now find it before the new
    // one.
    auto c = parsed<Content>("Subject: old\nTo: a@b.c\nSubject: second\n\nx");
    auto *subject = new Headers::Subject;
    subject->fromUnicodeString(QStringLiteral("new"), "utf-8");
    // The content takes ownership here; the test must not delete the header.
    c->setHeader(subject);
    QCOMPARE(headerNames(*c), (QByteArrayList {"To", "Subject", "Content-Type", "Subject"}));
    QCOMPARE(c->headersByType("Subject").first()->asUnicodeString(), QStringLiteral("second"));
    QCOMPARE(c->headers().last(), subject);
}

// Handing back a header the content already owns moves it to the end; before, the replacement
// by name deleted it and then appended the dangling pointer (a use after free under ASan).
void ContentTest::setHeaderOfOwnHeader()
{
    auto c = parsed<Content>("Subject: s\nTo: a@b.c\n\nx");
    Headers::Base *subject = c->headerByType("Subject");
    c->setHeader(subject);
    QCOMPARE(headerNames(*c), (QByteArrayList {"To", "Content-Type", "Subject"}));
    QCOMPARE(c->headers().last(), subject);
    QCOMPARE(subject->asUnicodeString(), QStringLiteral("s"));
    // assemble() writes the fields in list order, so the moved Subject becomes the last line of
    // the head.
    c->assemble();
    QVERIFY(c->head().startsWith("To: a@b.c\nContent-Type: "));
    QVERIFY(c->head().endsWith("\nSubject: s\n"));
}

// A null header used to be stored and to crash the next assembly.
void ContentTest::nullHeadersRefused()
{
    auto c = parsed<Content>("Subject: s\n\nx");
    // These are pointers, so the comparison further down proves that the very same objects are
    // still there in the same order.
    const QVector<Headers::Base *> before = c->headers();
    // Has to be announced before the call that warns. QTest also fails the test if the warning
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, "Content::appendHeader: refusing a null header");
    QVERIFY(!c->appendHeader(nullptr));
    QTest::ignoreMessage(QtWarningMsg, "Content::setHeader: refusing a null header");
    QVERIFY(!c->setHeader(nullptr));
    QCOMPARE(c->headers(), before);
    c->assemble();
    QVERIFY(c->head().startsWith("Subject: s\n"));

    QVERIFY(c->appendHeader(new Headers::Generic("X-One")));
    // The second header has the name of the first, so it replaces it and the count stays at one.
    QVERIFY(c->setHeader(new Headers::Generic("X-One")));
    QCOMPARE(c->headersByType("X-One").size(), 1);
}

void ContentTest::createdHeadersAreLeftOut()
{
    Content c;
    // The argument decides whether a missing header is created: with false the call is a pure
    // lookup that returns null and leaves the list alone.
    QVERIFY(!c.contentDescription(false));
    QVERIFY(c.headers().isEmpty());
    Headers::ContentDescription *description = c.contentDescription(true);
    QVERIFY(description);
    QCOMPARE(c.contentDescription(false), description);
    QCOMPARE(c.headers().size(), 1);
    // The created header is in the list but has no value yet, so it adds no line to the head.
    QVERIFY(c.assembleHeaders().isEmpty());
}

void ContentTest::assembleHeadersFolds()
{
    Content c;
    // An empty header in front of the Subject, which must leave no trace in the output.
    c.contentDescription(true);
    auto *subject = new Headers::Subject;
    const QString words = QStringLiteral("word ").repeated(18).trimmed();
    subject->fromUnicodeString(words, "us-ascii");
    c.appendHeader(subject);
    const QByteArray head = c.assembleHeaders();
    // The first line is 8 + 14 * 5 = 78 characters long; a fifteenth word would make it 83. The
    // other four words follow on a line whose leading blank marks it as a continuation.
    QCOMPARE(head, "Subject:" + QByteArray(" word").repeated(14) + '\n' + QByteArray(" word").repeated(4) + '\n');
    // The final LF ends the field and is no fold, so it is cut off before unfolding.
    QCOMPARE(unfoldHeader(head.chopped(1)), QByteArray("Subject: " + words.toLatin1()));
}

// The second line of defence against header injection: whatever a header renders, the
// assembled head has no line that the header did not fold itself.
void ContentTest::assembleHeadersBlanksLineBreaks()
{
    Content c;
    c.appendHeader(new BrokenHeader);
    const QByteArray head = c.assembleHeaders();
    // CR and LF are replaced one by one: "\r\n" leaves two blanks after "a", the lone "\n" leaves
    // one before "Bcc".
    QCOMPARE(head, QByteArray("X-Broken: a  Injected: yes Bcc: victim@example.org\n"));
}

void ContentTest::setHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("final LF added") << QByteArray("A: 1") << QByteArray("A: 1\n");
    QTest::newRow("final LF kept") << QByteArray("A: 1\n") << QByteArray("A: 1\n");
    QTest::newRow("empty head is one LF") << QByteArray() << QByteArray("\n");
}

void ContentTest::setHead()
{
    QFETCH(QByteArray, head);
    Content c;
    c.setHead(head);
    // QTEST compares with the named column of the current row, so "stored" needs no QFETCH.
    QTEST(c.head(), "stored");
}

// clear() drops headers, parts, head and body, but the texts around the parts and the frozen flag
// stay. Code that reuses a cleared object has to reset those itself.
void ContentTest::clearKeepsFramingAndFlag()
{
    auto c = parsed<Content>("Content-Type: multipart/mixed; boundary=b\n\npre\n--b\nx\n--b--\nepi", true);
    QCOMPARE(c->contents().size(), 1);
    c->clear();
    QVERIFY(c->headers().isEmpty());
    QVERIFY(c->contents().isEmpty());
    QVERIFY(c->head().isEmpty());
    QVERIFY(c->body().isEmpty());
    QCOMPARE(c->preamble(), QByteArray("pre"));
    QCOMPARE(c->epilogue(), QByteArray("epi"));
    QVERIFY(c->isFrozen());
}

// Without a Content-Type the part is taken as text/plain in us-ascii. The implied type is only an
// object in the list; the head stays as received until assembled.
void ContentTest::missingContentType()
{
    auto c = parsed<Content>("Subject: s\n\nhello\n");
    QCOMPARE(headerNames(*c), (QByteArrayList {"Subject", "Content-Type"}));
    QCOMPARE(c->contentType(false)->mimeType(), QByteArray("text/plain"));
    QCOMPARE(c->contentType(false)->charset(), QByteArray("us-ascii"));
    QCOMPARE(c->head(), QByteArray("Subject: s\n"));
}

// The parts without Content-Type share the data of their implied type until one is changed.
void ContentTest::impliedTypesAreSeparate()
{
    auto m = parsed<Content>("Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n\ntwo\n--b--\n");
    Content *first = m->contents().at(0);
    Content *second = m->contents().at(1);
    // The charset is set before the MIME type on purpose of the check below: changing the type
    // must not lose the parameter.
    first->contentType()->setCharset("utf-8");
    first->contentType()->setMimeType("text/html");
    QCOMPARE(second->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(second->contentType()->charset(), QByteArray("us-ascii"));
    QCOMPARE(first->contentType()->charset(), QByteArray("utf-8"));
    m->assemble();
    QCOMPARE(first->head(), QByteArray("Content-Type: text/html; charset=\"utf-8\"\n"));
    QCOMPARE(second->head(), QByteArray("Content-Type: text/plain; charset=\"us-ascii\"\n"));
}

// Reading bodies and walking the tree leave the header lists as parsed: a part without a
// Content-Transfer-Encoding is read as 7bit without getting one.
void ContentTest::readingCreatesNoHeaders()
{
    auto m = parsed<Content>("Content-Type: multipart/mixed; boundary=b\n\n"
                             "--b\n\ntext\n"
                             "--b\nContent-Type: application/octet-stream\n\nbytes\n"
                             "--b--\n");
    Content *text = m->contents().at(0);
    Content *bytes = m->contents().at(1);
    // The LF in front of the next delimiter belongs to the delimiter, so the text is "text" and
    // its size is 4.
    QCOMPARE(text->decodedText(), QStringLiteral("text"));
    QCOMPARE(bytes->decodedContent(), QByteArray("bytes"));
    QCOMPARE(text->size(), 4);
    m->assemble();
    QVERIFY(m->encodedContent().contains("\n\nbytes\n--b--"));
    // Checked last, after reading, measuring, assembling and encoding, so that a header created by
    // one of those steps would show up.
    QCOMPARE(headerNames(*text), QByteArrayList {"Content-Type"});
    QCOMPARE(headerNames(*bytes), QByteArrayList {"Content-Type"});
}

// Parts whose heads render alike share one array; changing one part's head later changes none
// of the others.
void ContentTest::assembledHeadsOfParts()
{
    // The third head differs and the fourth equals the first two, so sharing has to give the right
    // head even when equal ones are not neighbours.
    auto m
        = parsed<Content>("Content-Type: multipart/mixed; boundary=b\n\n"
                          "--b\nX-A: 1\n\none\n--b\nX-A: 1\n\ntwo\n--b\nX-A: 2\n\nthree\n--b\nX-A: 1\n\nfour\n--b--\n");
    m->assemble();
    const QVector<Content *> parts = m->contents();
    const QByteArray one("X-A: 1\nContent-Type: text/plain; charset=\"us-ascii\"\n");
    QCOMPARE(parts.at(0)->head(), one);
    QCOMPARE(parts.at(1)->head(), one);
    QCOMPARE(parts.at(2)->head(), QByteArray("X-A: 2\nContent-Type: text/plain; charset=\"us-ascii\"\n"));
    QCOMPARE(parts.at(3)->head(), one);
    // Changes the header object only; head() follows with the next assemble(). The heads of the
    // first and fourth parts, equal until now, must stay as they were.
    parts.at(1)->headerByType("X-A")->from7BitString(QByteArray("3"));
    m->assemble();
    QCOMPARE(parts.at(0)->head(), one);
    QVERIFY(parts.at(1)->head().startsWith("X-A: 3\n"));
    QCOMPARE(parts.at(3)->head(), one);
}

// Three ways in which a declared multipart yields no part: no boundary to look for, a boundary
// that never occurs, and a closing delimiter with nothing opened before it.
void ContentTest::multipartDemoted_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("no boundary") << QByteArray("Content-Type: multipart/mixed\n\n--b\nx\n--b--\n");
    QTest::newRow("no delimiter line") << QByteArray("Content-Type: multipart/mixed; boundary=b\n\njust text\n");
    QTest::newRow("closing delimiter first") << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b--\n");
}

void ContentTest::multipartDemoted()
{
    QFETCH(QByteArray, raw);
    auto c = parsed<Content>(raw);
    const QByteArray body = c->body();
    // The body is everything after the first empty line, delimiter-like lines included, so
    // demoting a multipart loses no text.
    QCOMPARE(body, raw.mid(raw.indexOf("\n\n") + 2));
    // Only the Content-Type object changes to text/plain. As assemble() is not called, the wire
    // form below still has the received multipart head.
    QCOMPARE(c->contentType(false)->mimeType(), QByteArray("text/plain"));
    QCOMPARE(c->contentType(false)->charset(), QByteArray("US-ASCII"));
    QVERIFY(c->contents().isEmpty());
    QCOMPARE(c->encodedContent(), raw);
}

void ContentTest::multipartAlternative()
{
    auto c = parsed<Content>(
        "Content-Type: multipart/alternative; boundary=\"b\"\n\npre\n--b\n"
        "Content-Type: text/plain\n\nplain\n--b\nContent-Type: text/html\n\n<p>html</p>\n--b--\nepi\n");
    QCOMPARE(c->contentType()->category(), Headers::CatMultipart);
    // Once split, the text lives in the preamble, the parts and the epilogue, and the body itself
    // is empty.
    QVERIFY(c->body().isEmpty());
    // The LF before a delimiter is the delimiter's, so the preamble is "pre" without one. Nothing
    // follows the epilogue, which keeps its own.
    QCOMPARE(c->preamble(), QByteArray("pre"));
    QCOMPARE(c->epilogue(), QByteArray("epi\n"));
    const QVector<Content *> parts = c->contents();
    QCOMPARE(parts.size(), 2);
    for (Content *part : parts) {
        QCOMPARE(part->parent(), c.get());
        // The category of a part comes from its parent's type: children of multipart/alternative
        // are alternatives, those of other multiparts are plain multipart children.
        QCOMPARE(part->contentType()->category(), Headers::CatAlternativeChild);
    }
    QCOMPARE(parts.at(0)->body(), QByteArray("plain"));
    QCOMPARE(parts.at(1)->contentType()->mimeType(), QByteArray("text/html"));
}

void ContentTest::nestedMultipartCategories()
{
    auto c = parsed<Content>(
        "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n"
        "Content-Type: multipart/related; boundary=inner\n\n--inner\n\none\n--inner\n\ntwo\n--inner--\n"
        "--outer\n\nlast\n--outer--\n");
    const QVector<Content *> parts = c->contents();
    QCOMPARE(parts.size(), 2);
    Content *related = parts.at(0);
    QCOMPARE(related->contentType()->mimeType(), QByteArray("multipart/related"));
    // For a multipart inside another one the place in the parent wins, so this is a child category
    // and not CatMultipart.
    QCOMPARE(related->contentType()->category(), Headers::CatMultipartChild);
    QCOMPARE(related->contents().size(), 2);
    for (Content *inner : related->contents()) {
        QCOMPARE(inner->contentType()->category(), Headers::CatMultipartChild);
        QCOMPARE(inner->parent(), related);
    }
    QCOMPARE(related->contents().at(1)->body(), QByteArray("two"));
    QCOMPARE(parts.at(1)->body(), QByteArray("last"));
}

void ContentTest::frozenMultipart()
{
    // Blanks after the delimiters, extra empty lines and a folded field are details that rendering
    // from the parsed form would lose; a frozen content has to keep them.
    const QByteArray raw("Content-Type: multipart/mixed;\n boundary=b\n\n\n\npre\n--b  \nA:  spaced\n\n x\n"
                         "--b\n\n\n\nbody with empty lines\n--b--  \n\nepi");
    auto c = parsed<Content>(raw, true);
    QCOMPARE(c->contents().size(), 2);
    for (Content *part : c->contents()) {
        QVERIFY(part->isFrozen());
    }
    // Must have no effect on a frozen tree, neither at the top nor in the parts.
    c->assemble();
    QCOMPARE(c->encodedContent(), raw);
    QCOMPARE(c->encodedBody(), raw.mid(raw.indexOf("\n\n") + 2));
    // A child's wire form is its own received bytes too.
    QCOMPARE(c->contents().at(0)->encodedContent(), QByteArray("A:  spaced\n\n x"));
}

void ContentTest::otherTypesStayLeaves()
{
    // The MIME type alone decides about splitting, so a line that looks like a delimiter is
    // ordinary data here.
    auto c = parsed<Content>("Content-Type: application/octet-stream\n\n--b\nx\n");
    QVERIFY(c->contents().isEmpty());
    QCOMPARE(c->body(), QByteArray("--b\nx\n"));
}

void ContentTest::bodyIsMessage_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("isMessage");
    QTest::newRow("mixed case") << QByteArray("Content-Type: Message/RFC822\n") << true;
    QTest::newRow("message/partial") << QByteArray("Content-Type: message/partial; id=x\n") << false;
    QTest::newRow("no Content-Type") << QByteArray("Subject: x\n") << false;
}

void ContentTest::bodyIsMessage()
{
    QFETCH(QByteArray, head);
    Content c;
    c.setHead(head);
    c.setBody("Subject: inner\n\nbody\n");
    // Before parse() the header list is empty; the question is about header objects.
    QVERIFY(!c.bodyIsMessage());
    c.parse();
    // Only message/rfc822 counts, in any case of letters; other message types such as
    // message/partial do not.
    QTEST(c.bodyIsMessage(), "isMessage");
    QFETCH(bool, isMessage);
    // bodyAsMessage() has to agree with bodyIsMessage(): it is null for exactly the rows that hold
    // no message.
    QCOMPARE(!c.bodyAsMessage().isNull(), isMessage);
}

namespace {

// Multipart levels nested inside each other, @p levels deep, with a text at the bottom.
QByteArray nestedMultiparts(int levels)
{
    QByteArray raw;
    for (int i = 0; i < levels; ++i) {
        // No boundary is a prefix of another: delimiters match as line prefixes.
        const QByteArray boundary = "=_" + QByteArray::number(i) + "_=";
        raw += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n--" + boundary + '\n';
    }
    // The text ends with the LF that the innermost closing delimiter claims, so its parsed body is
    // "bottom" without one.
    raw += "Content-Type: text/plain\n\nbottom\n";
    // Closing lines go from the innermost level outwards: for two levels "--=_1_=--" comes before
    // "--=_0_=--".
    for (int i = levels - 1; i >= 0; --i) {
        raw += "--=_" + QByteArray::number(i) + "_=--\n";
    }
    return raw;
}

// Messages nested inside each other, levels deep, around a final one with plain text. No closing
// lines are needed, as the body of a message/rfc822 runs to the end of its container.
QByteArray nestedMessages(int levels)
{
    QByteArray raw;
    for (int i = 0; i < levels; ++i) {
        raw += "Subject: level " + QByteArray::number(i) + "\nContent-Type: message/rfc822\n\n";
    }
    raw += "Subject: bottom\n\nbottom\n";
    return raw;
}

// Levels alternating between multipart/mixed (even) and message/rfc822 (odd), @p levels deep,
// with a text at the bottom.
QByteArray alternatingLevels(int levels)
{
    QByteArray raw = "Content-Type: text/plain\n\nbottom\n";
    // Wraps from the inside out, since a multipart needs its closing line after everything it
    // contains. Level 0 is added last and is always a multipart, so three levels give multipart,
    // message, multipart and then the text.
    for (int i = levels - 1; i >= 0; --i) {
        if (i % 2 == 0) {
            const QByteArray boundary = "=_" + QByteArray::number(i) + "_=";
            raw = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n--" + boundary + '\n' + raw + "--"
                + boundary + "--\n";
        } else {
            raw = "Content-Type: message/rfc822\n\n" + raw;
        }
    }
    return raw;
}

// The levels of contents() below @p c, and its deepest entity.
int treeDepth(Content *c, Content **deepest)
{
    // Follows the first child only, which is enough for trees with one child per level. An object
    // without contents gives 0 and is its own deepest entity. The loop keeps the helper free of
    // recursion.
    int levels = 0;
    for (QVector<Content *> contents = c->contents(); !contents.isEmpty(); contents = c->contents()) {
        c = contents.first();
        ++levels;
    }
    *deepest = c;
    return levels;
}

} // namespace

// Structure stops at a fixed depth, where the rest stays the body of a leaf: before, each level
// recursed once more, and a few megabytes of nested delimiters exhausted the stack.
void ContentTest::deepMultipartNesting()
{
    const QByteArray raw = nestedMultiparts(10000);
    for (bool frozen : {false, true}) {
        const std::unique_ptr<Message> m = parsed<Message>(raw, frozen);
        Content *deepest = nullptr;
        QCOMPARE(treeDepth(m.get(), &deepest), ContentData::maxNestingDepth);
        // The entity at the bound keeps its multipart type although its body was not split. That
        // is the state in which callers meet it.
        QCOMPARE(deepest->contentType()->mimeType(), QByteArray("multipart/mixed"));
        // The top has boundary number 0, so the entity 100 levels down has number 100. The LF
        // after its closing line went to the next outer delimiter.
        QVERIFY(deepest->body().endsWith("--=_100_=--"));
        // Only frozen trees promise the exact bytes here.
        if (frozen) {
            QCOMPARE(m->encodedContent(), raw);
        }
        QVERIFY(m->lineCount() > 0);
        QVERIFY(m->storageSize() > 0);
        // The text at the bottom is buried in the unsplit body of the leaf, so there is no text
        // part to be found.
        QCOMPARE(m->textContent(), nullptr);
        m->assemble();
        // Assembling and writing must neither add nor lose a level, so the output parses to the
        // same depth.
        const std::unique_ptr<Message> again = parsed<Message>(m->encodedContent(), false);
        QCOMPARE(treeDepth(again.get(), &deepest), ContentData::maxNestingDepth);
    }
}

void ContentTest::deepMessageNesting()
{
    const QByteArray raw = nestedMessages(10000);
    for (bool frozen : {false, true}) {
        const std::unique_ptr<Message> m = parsed<Message>(raw, frozen);
        Content *deepest = nullptr;
        QCOMPARE(treeDepth(m.get(), &deepest), ContentData::maxNestingDepth);
        // The leaf at the bound still says that its body is a message, although that message was
        // not parsed into a child.
        QVERIFY(deepest->bodyIsMessage());
        QVERIFY(deepest->body().endsWith("\n\nbottom\n"));
        // No assemble() has run, so the open tree gives its received bytes back as well.
        QCOMPARE(m->encodedContent(), raw);
    }
}

// Just above, at and below the bound, with both kinds of container: the entity 100 levels down is
// still parsed when it is a text, and stays a leaf holding the rest when it is a container.
void ContentTest::alternatingNestingAtTheBound_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<QByteArray>("deepestType");
    QTest::addColumn<QByteArray>("deepestBody");
    QTest::newRow("99 levels") << 99 << QByteArray("text/plain") << QByteArray("bottom");
    QTest::newRow("100 levels") << 100 << QByteArray("text/plain") << QByteArray("bottom");
    // With 101 levels the containers are numbered 0 to 100. Number 100 is even, thus a multipart,
    // and it sits just where splitting stops, so its body is the raw text with its own delimiters.
    QTest::newRow("101 levels") << 101 << QByteArray("multipart/mixed")
                                << QByteArray("--=_100_=\nContent-Type: text/plain\n\nbottom\n--=_100_=--");
}

void ContentTest::alternatingNestingAtTheBound()
{
    QFETCH(int, levels);
    QFETCH(QByteArray, deepestType);
    QFETCH(QByteArray, deepestBody);
    const QByteArray raw = alternatingLevels(levels);
    // 99 levels give depth 99, 100 and 101 both give 100. This number and the rows above depend on
    // ContentData::maxNestingDepth and have to change along with it.
    const int depth = std::min(levels, 100);
    for (bool frozen : {false, true}) {
        const std::unique_ptr<Message> m = parsed<Message>(raw, frozen);
        Content *deepest = nullptr;
        QCOMPARE(treeDepth(m.get(), &deepest), depth);
        QCOMPARE(deepest->contentType()->mimeType(), deepestType);
        QCOMPARE(deepest->body(), deepestBody);
        // An index names the position in each parent, counted from 1. Every step goes to a first
        // child, so depth 3 would read "1.1.1": the repeated "1." without its final dot.
        QCOMPARE(deepest->index().toString(), QStringLiteral("1.").repeated(depth).chopped(1));
        if (frozen) {
            QCOMPARE(m->encodedContent(), raw);
            // The assembled round trip below is for open trees, whose heads are rendered anew.
            continue;
        }
        m->assemble();
        const std::unique_ptr<Message> again = parsed<Message>(m->encodedContent(), false);
        QCOMPARE(treeDepth(again.get(), &deepest), depth);
        QCOMPARE(deepest->contentType()->mimeType(), deepestType);
        QCOMPARE(deepest->body(), deepestBody);
    }
}

// Trees that callers build have no depth bound: destroying, assembling and writing them walk
// the tree without recursion.
void ContentTest::deepCallerBuiltTree()
{
    const int levels = 100000;
    // Built from the bottom up: each addContent() then looks at a new top level only.
    Content *sub = new Content;
    sub->setBody("bottom\n");
    for (int i = 0; i < levels; ++i) {
        auto *container = new Content;
        container->contentType()->setMimeType("multipart/mixed");
        container->contentType()->setBoundary("b" + QByteArray::number(i));
        // The container takes over the subtree, so after the loop sub is the sole pointer the test
        // has to care for.
        container->addContent(sub);
        sub = container;
    }
    // Owns the whole chain; leaving the function destroys 100000 nested objects, which is part of
    // the test.
    std::unique_ptr<Content> top(sub);
    top->assemble();
    const QByteArray wire = top->encodedContent();
    QVERIFY(wire.contains("bottom\n"));
    // The containers below the top count at least their own head line, so a walk that stopped
    // early would fall short of this.
    QVERIFY(top->lineCount() >= levels);
    QVERIFY(top->storageSize() > levels);
    // The only text sits at the very bottom, so finding it means that the search went through all
    // levels.
    QVERIFY(top->textContent());
}

void ContentTest::encodedContentSeparator_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    // A lone LF stands for the end of an empty head, so that the body cannot be taken for header
    // fields.
    QTest::newRow("empty head") << QByteArray() << QByteArray("x") << QByteArray("\nx");
    QTest::newRow("head and body") << QByteArray("A: 1\n") << QByteArray("x") << QByteArray("A: 1\n\nx");
    // The added LF only ends the last field here; no empty line appears, because the head came
    // without its line end.
    QTest::newRow("head without final LF") << QByteArray("A: 1") << QByteArray("x") << QByteArray("A: 1\nx");
    // The separator is added regardless of how the body starts: one LF ends the field, one is the
    // separator, the third is the body's own.
    QTest::newRow("body begins with LF") << QByteArray("A: 1\n") << QByteArray("\nx") << QByteArray("A: 1\n\n\nx");
    QTest::newRow("body begins with two LFs")
        << QByteArray("A: 1\n") << QByteArray("\n\nx") << QByteArray("A: 1\n\n\n\nx");
    // This head already brings the empty line, so no further LF is put in.
    QTest::newRow("head ends with an empty line")
        << QByteArray("A: 1\n\n") << QByteArray("x") << QByteArray("A: 1\n\nx");
    QTest::newRow("empty head, body begins with two LFs")
        << QByteArray() << QByteArray("\n\nx") << QByteArray("\n\n\nx");
}

void ContentTest::encodedContentSeparator()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    Content c;
    // setHead() would add the missing LF, so heads without one, the empty head among them, go in
    // through setContent() instead.
    if (head.endsWith('\n')) {
        c.setHead(head);
    } else {
        c.setContent(head); // all head, kept without final LF
    }
    c.setBody(body);
    QCOMPARE(c.encodedContent(), expected);
    // The argument asks for CRLF line ends; apart from that both forms must be the same.
    QCOMPARE(c.encodedContent(true), QByteArray(expected).replace("\n", "\r\n"));
}

// Whether an empty line follows the head is kept even when no body follows it; before, a head
// without empty line came back with one.
void ContentTest::frozenReproducesInput_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("head only") << QByteArray("A: 1\n");
    QTest::newRow("head only, no final LF") << QByteArray("A: 1");
    QTest::newRow("head and empty line") << QByteArray("A: 1\n\n");
    QTest::newRow("head and two empty lines") << QByteArray("A: 1\n\n\n");
    QTest::newRow("head, empty lines, body") << QByteArray("A: 1\n\n\n\nx\n");
    QTest::newRow("only an empty line") << QByteArray("\n");
    QTest::newRow("two empty lines") << QByteArray("\n\n");
    QTest::newRow("empty lines and body") << QByteArray("\n\n\nx");
    QTest::newRow("nothing") << QByteArray();
}

void ContentTest::frozenReproducesInput()
{
    QFETCH(QByteArray, raw);
    // Written straight after parsing, so the result depends on what parse() remembers about the
    // separator and not on assembly.
    QCOMPARE(parsed<Content>(raw, true)->encodedContent(), raw);
}

// assemble() leaves the spacing of a frozen head alone, while an open head is rendered from its
// header objects and thereby gains the implied Content-Type.
void ContentTest::assembleFrozen()
{
    auto c = parsed<Content>("Subject:   spaced   \n\nx", true);
    c->assemble();
    QCOMPARE(c->head(), QByteArray("Subject:   spaced   \n"));
    auto open = parsed<Content>("Subject:   spaced   \n\nx");
    open->assemble();
    QVERIFY(open->head().contains("\nContent-Type: text/plain"));
}

void ContentTest::quotedPrintableText()
{
    auto c = parsed<Content>("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
                             "caf=C3=A9 =3D ok\n");
    // decodedContent() returns a decoded copy. The stored body stays encoded, as the flag on the
    // next line shows.
    QCOMPARE(c->decodedContent(), QByteArray("caf\xC3\xA9 = ok\n"));
    QVERIFY(!c->contentTransferEncoding()->isDecoded());
    // Reading the text, unlike reading the content, replaces the stored body by its decoded form
    // and sets the flag. The order of these checks therefore matters.
    QCOMPARE(c->decodedText(), QString::fromUtf8("caf\xC3\xA9 = ok"));
    QCOMPARE(c->body(), QByteArray("caf\xC3\xA9 = ok\n"));
    QVERIFY(c->contentTransferEncoding()->isDecoded());
    // The body is held decoded now, and given as stored: with the line end of its last line.
    QCOMPARE(c->decodedContent(), QByteArray("caf\xC3\xA9 = ok\n"));
    // Output encodes the decoded body again, including the literal "=" as "=3D".
    QCOMPARE(c->encodedBody(), QByteArray("caf=C3=A9 =3D ok\n"));
}

// What a caller puts in comes back from decodedContent() after assembly and a new parse, in
// every transfer encoding, as the only body and as a part, as other readers read it: the LF in
// front of a delimiter is the delimiter's, the last line end of a body is the body's.
void ContentTest::composedBodyReadsBack_data()
{
    // The enum travels as an int, a type that QTest columns know without registration, and is cast
    // back when the content is filled.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("body");
    // Longer than the 998 characters that a mail line may have, so 7bit and 8bit cannot carry it
    // as they are. The rows called relabelled use it to make the assembly choose another encoding.
    const QByteArray longLine = QByteArray(1200, 'x');
    const struct
    {
        const char *name;
        Headers::contentEncoding encoding;
        QByteArray body;
    } rows[] = {
        {"7bit, final LF", Headers::Enc7Bit, "one\ntwo\n"},
        {"7bit, two final LFs", Headers::Enc7Bit, "one\n\n"},
        {"7bit, no final LF", Headers::Enc7Bit, "one\ntwo"},
        {"7bit relabelled, final LF", Headers::Enc7Bit, "a\n" + longLine + '\n'},
        {"7bit relabelled, no final LF", Headers::Enc7Bit, longLine},
        {"8bit relabelled, final LF", Headers::Enc8Bit, "Gr\xC3\xBC\xC3\x9F" + longLine + '\n'},
        {"quoted-printable, final LF", Headers::EncQuotedPrintable, "caf\xC3\xA9\n"},
        {"quoted-printable, two final LFs", Headers::EncQuotedPrintable, "caf\xC3\xA9\n\n"},
        {"quoted-printable, no final LF", Headers::EncQuotedPrintable, "caf\xC3\xA9"},
        {"quoted-printable, blank before the final LF", Headers::EncQuotedPrintable, "end \n"},
        {"base64, final LF", Headers::EncBase64, "caf\xC3\xA9\n"},
        {"base64, no final LF", Headers::EncBase64, "caf\xC3\xA9"},
    };
    for (const auto &row : rows) {
        QTest::newRow(row.name) << int(row.encoding) << row.body;
    }
}

void ContentTest::composedBodyReadsBack()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, body);
    // Builds the same text content for both messages. The body is plain, not yet encoded data, and
    // setDecoded(true) says so; otherwise it would be taken as already encoded and, for base64,
    // decoded wrongly later.
    const auto fill = [&](Content *c) {
        c->contentType()->setMimeType("text/plain");
        c->contentType()->setCharset("utf-8");
        c->contentTransferEncoding()->setEncoding(Headers::contentEncoding(encoding));
        c->setBody(body);
        c->contentTransferEncoding()->setDecoded(true);
    };
    Message single;
    fill(&single);
    Message multipart;
    multipart.contentType()->setMimeType("multipart/mixed");
    multipart.contentType()->setBoundary("b");
    auto *part = new Content;
    fill(part);
    multipart.addContent(part);
    // A second part puts an ordinary delimiter behind the first one, and so tests whose LF is
    // whose at the end of the body.
    auto *second = new Content;
    second->setBody("second\n");
    multipart.addContent(second);

    for (Message *message : {&single, &multipart}) {
        message->assemble();
        Message back;
        // Written with bare LFs, so that the bytes can be compared with the row's body directly.
        back.setContent(message->encodedContent(false));
        back.parse();
        // The single message has no parts and is itself the leaf; in the multipart it is the first
        // part.
        Content *leaf = back.contents().isEmpty() ? &back : back.contents().constFirst();
        QCOMPARE(leaf->decodedContent(), body);
    }
}

void ContentTest::base64Image()
{
    // The length is given because the data holds zero bytes, at which a conversion from a plain
    // literal would stop.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\n", 11);
    auto c = parsed<Content>("Content-Type: image/png\nContent-Transfer-Encoding: base64\n\n" + png.toBase64() + "\n");
    QCOMPARE(c->decodedContent(), png);
    // An image has no text, so the call returns an empty string and, unlike for text, leaves the
    // body encoded.
    QVERIFY(c->decodedText().isEmpty());
    QCOMPARE(c->body(), png.toBase64() + "\n");
    QVERIFY(!c->contentTransferEncoding()->isDecoded());
}

void ContentTest::decodedTextTrimming_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QString>("expected");
    // By default one line end goes and "a\n\n" becomes "a\n". Strip removes all trailing line
    // ends, trim all trailing white space.
    QTest::newRow("one trailing LF removed") << QByteArray("a\n\n") << false << false << QStringLiteral("a\n");
    QTest::newRow("all trailing LFs removed") << QByteArray("a\n\n") << false << true << QStringLiteral("a");
    QTest::newRow("trailing white space trimmed") << QByteArray("a \t\n") << true << false << QStringLiteral("a");
    // Trimming works at the end only, so the leading blank stays.
    QTest::newRow("trim wins over strip") << QByteArray(" a \n\n") << true << true << QStringLiteral(" a");
    // The LF added first is the one removed afterwards, so a body without a line end loses no
    // character of its own.
    QTest::newRow("a final LF is added first") << QByteArray("a") << false << false << QStringLiteral("a");
}

void ContentTest::decodedTextTrimming()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, trim);
    QFETCH(bool, strip);
    auto c = parsed<Content>("Content-Type: text/plain\n\n" + body);
    QTEST(c->decodedText(trim, strip), "expected");
}

void ContentTest::unknownCharset()
{
    auto c = parsed<Content>("Content-Type: text/plain; charset=x-no-such-charset\n\nabc\n");
    // The text is read in the locale's charset, and the Content-Type object is changed to name
    // that charset. Reading thus has a lasting effect on the header.
    QCOMPARE(c->decodedText(), QStringLiteral("abc"));
    QCOMPARE(c->contentType()->charset(), QTextCodec::codecForLocale()->name());
}

void ContentTest::fromUnicodeString()
{
    auto c = parsed<Content>("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\nYQ==\n");
    // The text is stored in the charset of the content, UTF-8 here, so the euro sign takes three
    // bytes. The transfer encoding stays base64, but the body counts as decoded and is encoded
    // only on output.
    c->fromUnicodeString(QString::fromUtf8("\xE2\x82\xAC 5"));
    QCOMPARE(c->body(), QByteArray("\xE2\x82\xAC 5"));
    QCOMPARE(c->contentTransferEncoding()->encoding(), Headers::EncBase64);
    QVERIFY(c->contentTransferEncoding()->isDecoded());
    QCOMPARE(c->encodedBody(), QByteArray("4oKsIDU=\n"));
}

void ContentTest::changeEncoding()
{
    const QByteArray qp("Content-Type: application/x-data\nContent-Transfer-Encoding: quoted-printable\n\nab=3Dc\n");
    auto data = parsed<Content>(qp);
    data->changeEncoding(Headers::EncQuotedPrintable);
    QCOMPARE(data->body(), QByteArray("ab=3Dc\n"));
    // For data that is not text, a request for 8bit changes neither the body nor the label, so the
    // two still fit each other.
    data->changeEncoding(Headers::Enc8Bit);
    QCOMPARE(data->body(), QByteArray("ab=3Dc\n"));
    QCOMPARE(data->contentTransferEncoding()->encoding(), Headers::EncQuotedPrintable);
    // Changing data to base64 encodes the body at once: the flag says encoded, and decoding still
    // gives the original "ab=c".
    data->changeEncoding(Headers::EncBase64);
    QCOMPARE(data->contentTransferEncoding()->encoding(), Headers::EncBase64);
    QVERIFY(!data->contentTransferEncoding()->isDecoded());
    QCOMPARE(data->decodedContent(), QByteArray("ab=c\n"));

    // Text is decoded and encoded again on output; to the same encoding nothing happens.
    auto text = parsed<Content>("Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nab=3Dc\n");
    text->changeEncoding(Headers::EncQuotedPrintable);
    QCOMPARE(text->body(), QByteArray("ab=3Dc\n"));
    QVERIFY(!text->contentTransferEncoding()->isDecoded());
    // The body now holds the decoded bytes under the new label, and encodedBody() produces the
    // base64 when asked.
    text->changeEncoding(Headers::EncBase64);
    QCOMPARE(text->body(), QByteArray("ab=c\n"));
    QVERIFY(text->contentTransferEncoding()->isDecoded());
    QCOMPARE(text->encodedBody(), QByteArray("YWI9Ywo=\n"));
}

void ContentTest::multipartWireForm()
{
    Content c;
    c.setHead("Content-Type: multipart/mixed; boundary=\"b\"\n");
    c.setBody("--b\nA: 1\n\nc1\n--b\nA: 2\n\nc2\n--b--\nepi");
    c.parse();
    // Set without a line end, as the LF in front of the first delimiter is written with the
    // delimiter.
    c.setPreamble("P");
    // Drops the parsed "epi"; the output then ends with the line end of the closing delimiter.
    c.setEpilogue(QByteArray());
    QCOMPARE(c.contents().at(0)->encodedContent(), QByteArray("A: 1\n\nc1"));
    QCOMPARE(c.encodedBody(), QByteArray("P\n--b\nA: 1\n\nc1\n--b\nA: 2\n\nc2\n--b--\n"));
    QCOMPARE(c.encodedContent(),
        QByteArray("Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                   "P\n--b\nA: 1\n\nc1\n--b\nA: 2\n\nc2\n--b--\n"));
    // Without preamble the first delimiter's own LF makes the empty line after the head.
    c.setPreamble(QByteArray());
    QVERIFY(c.encodedContent().startsWith("Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nA: 1\n"));
}

void ContentTest::sizes()
{
    auto m = parsed<Content>("Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
                             "Content-Transfer-Encoding: base64\nContent-Type: image/png\n\nAAAA\nAAAA\n"
                             "--b\nContent-Type: text/plain\n\nline\n\n--b--\n");
    const QVector<Content *> parts = m->contents();
    Content *image = parts.at(0);
    Content *text = parts.at(1);
    // For a base64 body size() comes out above the number of stored bytes, while for the unencoded
    // text both agree.
    QVERIFY(image->size() > image->body().size());
    QCOMPARE(text->size(), text->body().size());
    // A child counts its head's lines, the top level does not.
    QCOMPARE(text->lineCount(), 1 + 1);
    // Line ends are what is counted: one in "AAAA\nAAAA", whose last LF belongs to the delimiter,
    // and two in the head.
    QCOMPARE(image->lineCount(), 1 + 2);
    // 3 + 2 = 5 lines; neither the delimiters nor the head of the top level are included.
    QCOMPARE(m->lineCount(), image->lineCount() + text->lineCount());
    // Here the top's own head does count, but the delimiter lines between the parts do not.
    QCOMPARE(m->storageSize(), m->head().size() + image->storageSize() + text->storageSize());
    QCOMPARE(text->storageSize(), text->head().size() + text->body().size());
}

void ContentTest::textContent()
{
    auto m
        = parsed<Content>("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/png\n\nx\n"
                          "--b\nContent-Type: multipart/alternative; boundary=c\n\n--c\nContent-Type: text/html\n\nh\n"
                          "--c--\n--b\nContent-Type: text/plain\n\nt\n--b--\n");
    // The search goes depth first: it passes over the image, enters the nested multipart and finds
    // the text/html there before the later text/plain. Any text type will do.
    Content *found = m->textContent();
    QVERIFY(found);
    QCOMPARE(found->contentType()->mimeType(), QByteArray("text/html"));
    auto plain = parsed<Content>("\nno type at all");
    // A content without a type counts as text and is returned itself, not a child or a copy.
    QCOMPARE(plain->textContent(), plain.get());
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc output has to follow
// the class, since Q_OBJECT is used in a source file here.
QTEST_GUILESS_MAIN(ContentTest)
#include "content_test.moc"
