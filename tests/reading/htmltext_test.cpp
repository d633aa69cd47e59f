// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/htmltext.h>
#include <velmo/message.h>

#include <QTest>

using namespace Velmo;

// Checks the conversion of HTML to plain text: block layout, lists, links, quotes, character
// references and malformed markup. One table of markup and exact expected text, down to the final
// line feed, drives the string cases. Another test starts from an encoded message, so transfer
// encoding and charset are undone before the markup is read. The last one walks the part tree of
// each corpus message and converts the HTML parts it finds.
class HtmlTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text_data();
    void text();
    void content();
    void corpus();
};

void HtmlTextTest::text_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    // Line breaks and runs of spaces count as one space, and spaces at the edges of a paragraph
    // vanish. An empty line separates paragraphs, but none follows the last.
    QTest::newRow("paragraphs and white space")
        << QStringLiteral("<html><body><p>Hello,\n   world!</p><p>  Second  </p></body></html>")
        << QStringLiteral("Hello, world!\n\nSecond\n");
    // A div starts a new line without an empty one. The first of two br ends the line "c", the
    // second makes the empty line.
    QTest::newRow("blocks and br") << QStringLiteral("<div>a</div><div>b<br>c<br><br>d</div>e")
                                   << QStringLiteral("a\nb\nc\n\nd\ne\n");
    QTest::newRow("headings") << QStringLiteral("<h1>Title</h1>text") << QStringLiteral("Title\n\ntext\n");
    // The second li closes the first, which has no end tag. Empty lines surround the list but
    // don't separate its items.
    QTest::newRow("unordered list") << QStringLiteral("<p>Items:</p><ul><li>one<li>two</li></ul>after")
                                    << QStringLiteral("Items:\n\n* one\n* two\n\nafter\n");
    // Nested items are indented by the width of the outer marker: three columns for "3. ", and two
    // more for "* " where a br continues the inner item.
    QTest::newRow("ordered list with start, nested")
        << QStringLiteral("<ol start=\"3\"><li>three<ul><li>inner<br>more</li></ul></li><li>four</li></ol>")
        << QStringLiteral("3. three\n   * inner\n     more\n4. four\n");
    // Old names such as &copy work without a semicolon, and &notit; matches only its start, &not.
    // Unknown names stay as written. &#128; is read as Windows-1252, which makes it the euro sign.
    QTest::newRow("entities") << QStringLiteral(
        "&lt;b&gt; &amp; &quot;q&quot; &apos;a&apos; &eacute;&#233;&#xE9; &euro;&#128; &copy 2024 &notit; &bogus; & x")
                              << QString::fromUtf8("<b> & \"q\" 'a' ééé €€ © 2024 ¬it; &bogus; & x\n");
    // Zero, a surrogate and a number beyond Unicode each become U+FFFD, whose UTF-8 bytes are EF
    // BF BD. With no digits there is no reference, so "&#x;" stays text.
    QTest::newRow("numeric references out of range") << QStringLiteral("&#0;&#xD800;&#99999999999;&#x;")
                                                     << QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD&#x;\n");
    // This code point lies above 0xFFFF and takes two UTF-16 units in a QString; a single QChar
    // can't hold it.
    QTest::newRow("astral numeric reference") << QStringLiteral("&#x1F600;") << QString::fromUtf8("😀\n");
    QTest::newRow("link text differs") << QStringLiteral(
        "See <a href=\"https://example.org/a?x=1&amp;y=2\">the page</a>.")
                                       << QStringLiteral("See the page <https://example.org/a?x=1&y=2>.\n");
    // An address is left out if the text already says it, even when the text lacks the scheme and
    // the final slash, or the mailto: prefix.
    QTest::newRow("link text is the address") << QStringLiteral(
        "<a href=\"https://example.org/\">example.org</a> <a href='mailto:joe@example.org'>joe@example.org</a>")
                                              << QStringLiteral("example.org joe@example.org\n");
    // In an attribute, a name without a semicolon that is followed by "=" is no reference, so
    // "&copy=" survives here though "&copy 2024" in text turns into a sign.
    QTest::newRow("attribute reference rule")
        << QStringLiteral("<a href=\"/q?a=1&copy=2&lang=de\">go</a>") << QStringLiteral("go </q?a=1&copy=2&lang=de>\n");
    // The alt text stands in for the image as link text. Targets within the page and javascript:
    // ones are not shown.
    QTest::newRow("image link and anchors") << QStringLiteral(
        "<a href=\"http://x.example/\"><img src=l.png alt=\"Logo\"></a> <a href=\"#top\">top</a> <a "
        "href=\"javascript:go()\">js</a>") << QStringLiteral("Logo <http://x.example/> top js\n");
    // Script content is raw up to its own end tag: neither "a<b" nor the quoted "</p>" may be
    // taken for markup.
    QTest::newRow("scripts, styles, comments, title dropped")
        << QStringLiteral("<head><title>T</title><style>p{color:red}</style></head><!-- note --><script>if (a<b) "
                          "x='</p>';</script>shown<template><p>no</p></template>!")
        << QStringLiteral("shown!\n");
    QTest::newRow("script end tag in other case") << QStringLiteral("a<SCRIPT>x</SCRIPT >b") << QStringLiteral("ab\n");
    // The empty lines around the inner quote carry one mark, the depth of the outer quote, and
    // those outside the quote carry none.
    QTest::newRow("blockquote depths") << QStringLiteral(
        "<p>On Monday:</p><blockquote><p>first</p><blockquote>deeper</blockquote><p>back</p></blockquote>reply")
                                       << QStringLiteral("On Monday:\n\n> first\n>\n>> deeper\n>\n> back\n\nreply\n");
    // The line feed right after the pre tag is dropped; later ones and the leading spaces stay.
    QTest::newRow("pre keeps white space")
        << QStringLiteral("<pre>\n  a  b\n\n c</pre>after") << QStringLiteral("  a  b\n\n c\n\nafter\n");
    QTest::newRow("table cells") << QStringLiteral(
        "<table><tr><th>Name</th><th>Value</th></tr><tr><td>a</td><td>1</td></tr></table>")
                                 << QStringLiteral("Name\tValue\na\t1\n");
    // A paragraph of nothing but a no-break space yields no line at all, and two in a row shrink
    // to one space.
    QTest::newRow("no-break spaces") << QStringLiteral("<p>&nbsp;</p><p>a&nbsp;&nbsp;b</p>") << QStringLiteral("a b\n");
    QTest::newRow("doctype and processing instruction")
        << QStringLiteral("<!DOCTYPE html><?xml version=\"1.0\"?>x") << QStringLiteral("x\n");
    QTest::newRow("empty") << QString() << QString();

    // Malformed markup is read as browsers read it.
    QTest::newRow("stray less-than") << QStringLiteral("1 < 2 and a<3 </ 4") << QStringLiteral("1 < 2 and a<3\n");
    QTest::newRow("tag cut off at the end") << QStringLiteral("text<a href=\"x") << QStringLiteral("text\n");
    QTest::newRow("unclosed comment") << QStringLiteral("a<!-- b <p>c") << QStringLiteral("a\n");
    // Both forms are complete, empty comments. Waiting for a later "-->" would swallow the rest of
    // the text.
    QTest::newRow("short comments") << QStringLiteral("a<!-->b<!--->c") << QStringLiteral("abc\n");
    QTest::newRow("unclosed script") << QStringLiteral("a<script>b<p>c") << QStringLiteral("a\n");
    QTest::newRow("quoted greater-than in a tag")
        << QStringLiteral("<p title=\"a>b\">text</p>") << QStringLiteral("text\n");
    // An end tag for a paragraph that isn't open counts as an empty paragraph, hence the empty
    // line. The quoted ">" doesn't end the tag.
    QTest::newRow("end tag with attributes") << QStringLiteral("a</p class=\"x>y\">b") << QStringLiteral("a\n\nb\n");
    // End tags with nothing open leave no quote marks or indent behind, but the stray </li> still
    // ends the line.
    QTest::newRow("misnested and unmatched")
        << QStringLiteral("</blockquote></ol><b><i>x</b></i></li>y") << QStringLiteral("x\ny\n");
    // Links can't nest, so the second one closes the first, and u1 is written before "two".
    QTest::newRow("nested links close") << QStringLiteral("<a href=u1>one<a href=u2>two</a>")
                                        << QStringLiteral("one <u1>two <u2>\n");
    QTest::newRow("entity at the end") << QStringLiteral("a&am") << QStringLiteral("a&am\n");
    // The lengths are given because a plain C string would end at the NUL.
    QTest::newRow("NUL and controls kept") << QString::fromLatin1("a\0b", 3) << QString::fromLatin1("a\0b\n", 4);
}

void HtmlTextTest::text()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(htmlToText(html), expected);
}

void HtmlTextTest::content()
{
    Message m;
    // FC and DF are "ü" and "ß" in ISO-8859-1, so the result is right only if quoted-printable and
    // then the charset are decoded.
    m.setContent("Content-Type: text/html; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
                 "<p>Gr=FC=DFe</p>\n");
    m.parse();
    QCOMPARE(htmlToText(&m), QString::fromUtf8("Grüße\n"));
    // The cast gives the null pointer a type, which picks the overload for contents over the one
    // for strings.
    QCOMPARE(htmlToText(static_cast<Content *>(nullptr)), QString());
}

// Every HTML part of the corpus converts, and no tag or script text shows in the result.
void HtmlTextTest::corpus()
{
    REQUIRE_CORPUS();
    int converted = 0;
    for (const QString &name : TestSupport::corpusMessageFiles()) {
        Message m;
        m.setContent(TestSupport::corpusMessage(name));
        m.parse();
        // Works as a stack: each part taken off the end puts its children on, so nested parts at
        // any depth are reached without recursion.
        QVector<Content *> pending {&m};
        while (!pending.isEmpty()) {
            Content *c = pending.takeLast();
            pending += c->contents();
            const Headers::ContentType *ct = c->contentType(false);
            if (ct && ct->isHTMLText()) {
                const QString text = htmlToText(c);
                QVERIFY2(
                    !text.contains(QLatin1String("<html")) && !text.contains(QLatin1String("<p>")), qPrintable(name));
                ++converted;
            }
        }
    }
    // Without a lower bound the test would pass even if no HTML part were ever found.
    QVERIFY2(converted >= 12, qPrintable(QString::number(converted)));
}

QTEST_GUILESS_MAIN(HtmlTextTest)
#include "htmltext_test.moc"
