// SPDX-License-Identifier: LGPL-2.1-or-later

#include "testsupport.h"

#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/newsarticle.h>
#include <velmo/types.h>
#include <velmo/util.h>

#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace Velmo;
using TestSupport::headerNames;
using TestSupport::parsed;

namespace {

// text/plain in multipart/alternative (with text/html) inside multipart/mixed, then an image.
const char mixedWithAlternative[] = "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n"
                                    "Content-Type: multipart/alternative; boundary=alt\n\n"
                                    "--alt\nContent-Type: text/plain\n\nplain\n"
                                    "--alt\nContent-Type: text/html\n\n<p>html</p>\n--alt--\n"
                                    "--outer\nContent-Type: image/png\n\nx\n--outer--\n";

} // namespace

// The tests work in two ways: values are set on an empty message that is then assembled, or raw
// text is parsed and then queried or assembled. assemble() comes before any look at head(), since
// it adds the required headers.
class MessageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void assembleAddsRequiredHeaders();
    void mimeVersionKeepsItsPlace();
    void newsArticleAddsLines();
    void mainBodyPart_data();
    void mainBodyPart();
    void builtMessageReadsBack();
};

void MessageTest::assembleAddsRequiredHeaders()
{
    QCOMPARE(Message::mimeType(), QByteArray("message/rfc822"));
    Message m;
    m.subject()->fromUnicodeString(QStringLiteral("Hello"), "us-ascii");
    m.assemble();
    QCOMPARE(m.head(), QByteArray("Subject: Hello\nMIME-Version: 1.0\n"));
    // Date and From have been added but hold no value. An empty header is in the list and is left
    // out of the head, which is why the head above has two lines and this list four names.
    QCOMPARE(headerNames(m), (QByteArrayList {"Subject", "Date", "From", "MIME-Version"}));
    QVERIFY(m.date(false) && m.date(false)->isEmpty());
    QCOMPARE(m.encodedContent(), QByteArray("Subject: Hello\nMIME-Version: 1.0\n\n"));
}

void MessageTest::mimeVersionKeepsItsPlace()
{
    auto m = parsed<Message>("MIME-Version: 2.0\nSubject: s\nFrom: a@example.org\n\nbody\n");
    m->assemble();
    // The header is corrected from 2.0 to 1.0 where it stands instead of being removed and added
    // again at the end. Content-Type and Date were not in the input and come after the headers
    // that were.
    QCOMPARE(headerNames(*m), (QByteArrayList {"MIME-Version", "Subject", "From", "Content-Type", "Date"}));
    QVERIFY(m->head().startsWith("MIME-Version: 1.0\nSubject: s\nFrom: a@example.org\nContent-Type: text/plain"));
}

void MessageTest::newsArticleAddsLines()
{
    NewsArticle article;
    article.newsgroups()->fromUnicodeString(QStringLiteral("comp.lang.c++"), "us-ascii");
    article.assemble();
    QVERIFY(article.lines(false));
    QVERIFY(!article.head().contains("Lines"));
    // Lines goes in ahead of Date, From and MIME-Version, and being without a number it does not
    // show in the head.
    QCOMPARE(headerNames(article), (QByteArrayList {"Newsgroups", "Lines", "Date", "From", "MIME-Version"}));
    // The article has no body, so the 3 can only come from this call: a number set by the caller
    // is not replaced by a count when the article is assembled again.
    article.lines()->setNumberOfLines(3);
    article.assemble();
    QVERIFY(article.head().contains("\nLines: 3\n"));
}

void MessageTest::mainBodyPart_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("found"); // ContentIndex of the result, "-" for none

    const QByteArray plain("Content-Type: text/plain\n\nx\n");
    QTest::newRow("single part of the type") << plain << QByteArray("text/plain") << QStringLiteral("");
    QTest::newRow("single part of another type") << plain << QByteArray("text/html") << QStringLiteral("-");
    QTest::newRow("single part, any type") << plain << QByteArray() << QStringLiteral("");
    // Indexes count from 1 within a multipart: the alternative is part 1 of mixed, the HTML part 2
    // of the alternative.
    QTest::newRow("html inside alternative")
        << QByteArray(mixedWithAlternative) << QByteArray("text/html") << QStringLiteral("1.2");
    QTest::newRow("any type: the alternative's first part")
        << QByteArray(mixedWithAlternative) << QByteArray() << QStringLiteral("1.1");
    // The message does hold an image/png, as part 2 of mixed. The search goes into part 1 only and
    // does not come back for it.
    QTest::newRow("a type the alternative lacks")
        << QByteArray(mixedWithAlternative) << QByteArray("image/png") << QStringLiteral("-");
    QTest::newRow("only the first part of mixed is followed")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/png\n\nx\n"
                      "--b\nContent-Type: text/plain\n\nt\n--b--\n")
        << QByteArray("text/plain") << QStringLiteral("-");
    // HTML with inline images: alternative { plain, related { html, png } }.
    const QByteArray htmlWithImages("Content-Type: multipart/alternative; boundary=a\n\n--a\n"
                                    "Content-Type: text/plain\n\nt\n--a\n"
                                    "Content-Type: multipart/related; boundary=r\n\n--r\n"
                                    "Content-Type: text/html\n\n<img src=cid:i>\n--r\n"
                                    "Content-Type: image/png\nContent-ID: <i>\n\nx\n--r--\n--a--\n");
    QTest::newRow("html as the root of related inside alternative")
        << htmlWithImages << QByteArray("text/html") << QStringLiteral("2.1");
    QTest::newRow("the plain alternative beside it")
        << htmlWithImages << QByteArray("text/plain") << QStringLiteral("1");
    // A container that has the wanted type is itself the answer; the search does not go on to its
    // root.
    QTest::newRow("the related part itself")
        << htmlWithImages << QByteArray("multipart/related") << QStringLiteral("2");
    // The image is part 2.2, beside the root of related, and only the root is a candidate.
    QTest::newRow("no image is a main body") << htmlWithImages << QByteArray("image/png") << QStringLiteral("-");
    const QByteArray rootByStart("Content-Type: multipart/related; boundary=r; start=\"<h@x>\"\n\n--r\n"
                                 "Content-Type: image/png\nContent-ID: <i@x>\n\nx\n--r\n"
                                 "Content-Type: text/html\nContent-ID: <h@x>\n\n<p>\n--r--\n");
    QTest::newRow("the root that start names") << rootByStart << QByteArray("text/html") << QStringLiteral("2");
    QTest::newRow("the first part is no root when start names another")
        << rootByStart << QByteArray("image/png") << QStringLiteral("-");
    // The characters <, @ and > are not allowed in an unquoted parameter value, yet the value must
    // still be read whole. replace() works in place, so it gets a copy of the constant.
    QTest::newRow("start unquoted, as mailers write it")
        << QByteArray(rootByStart).replace("start=\"<h@x>\"", "start=<h@x>") << QByteArray("text/html")
        << QStringLiteral("2");
    QTest::newRow("start naming no part: the first")
        << QByteArray(rootByStart).replace("start=\"<h@x>\"", "start=\"<none>\"") << QByteArray("image/png")
        << QStringLiteral("1");
    // MHTML with the page behind its image and no "start": the "type" parameter names the root.
    const QByteArray rootByType("Content-Type: multipart/related; boundary=r; type=\"text/html\"\n\n--r\n"
                                "Content-Type: image/png\n\nx\n--r\n"
                                "Content-Type: text/html\n\n<p>\n--r--\n");
    QTest::newRow("the first part of the root's type") << rootByType << QByteArray("text/html") << QStringLiteral("2");
    // After the two replacements start names part 1, the image, and type still says text/html,
    // which is part 2. The image is found, so start wins over type.
    QTest::newRow("start before type") << QByteArray(rootByType)
                                              .replace("type=", "start=\"<i@x>\"; type=")
                                              .replace("image/png\n", "image/png\nContent-ID: <i@x>\n")
                                       << QByteArray("image/png") << QStringLiteral("1");
    QTest::newRow("a type no part has: the first")
        << QByteArray(rootByType).replace("type=\"text/html\"", "type=\"text/plain\"") << QByteArray("image/png")
        << QStringLiteral("1");
    // Request and header are spelled alike and still nothing is found, so the requested type is
    // not held against the header's raw text.
    QTest::newRow("types compare byte for byte")
        << QByteArray("Content-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: TEXT/Plain\n\nx\n--b--\n")
        << QByteArray("TEXT/Plain") << QStringLiteral("-");
}

void MessageTest::mainBodyPart()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, type);
    QFETCH(QString, found);
    auto m = parsed<Message>(raw);
    Content *part = m->mainBodyPart(type);
    if (found == QLatin1String("-")) {
        QCOMPARE(part, nullptr);
    } else {
        // Checked first, because a null part has no index to compare. The part belongs to the tree
        // under m, so m has to stay alive here.
        QVERIFY(part);
        QCOMPARE(m->indexForContent(part).toString(), found);
    }
}

// A message made from nothing, assembled and parsed again, gives back every value that was set.
void MessageTest::builtMessageReadsBack()
{
    const QString displayName = QString::fromUtf8("J\xC3\xBCrgen M\xC3\xBCller");
    const QString subject
        = QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D");
    const QString text = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                           "e, \xE4\xB8\x96\xE7\x95\x8C!\nSecond line\n");
    // The offset is in seconds east of UTC, so this is 13:30:05 UTC. Mail dates carry no fraction
    // of a second, and none is set, so the value can come back equal.
    const QDateTime date(QDate(2024, 3, 9), QTime(14, 30, 5), QTimeZone(3600));

    Message m;
    m.from()->addAddress("juergen@example.org", displayName);
    // A group of two addresses and a single one. On the way back addresses() lists all three in
    // order, without the group.
    m.to()->fromUnicodeString(
        QStringLiteral("Friends: anna@example.org, bob@example.net;, carol@example.com"), "utf-8");
    m.subject()->fromUnicodeString(subject, "utf-8");
    m.date()->setDateTime(date);
    m.messageID()->generate("example.org");
    m.references()->appendIdentifier("<first@example.org>");
    m.references()->appendIdentifier("<second@example.net>");
    m.contentType()->setMimeType("text/plain");
    m.contentType()->setCharset("utf-8");
    m.contentTransferEncoding()->setEncoding(Headers::EncQuotedPrintable);
    m.fromUnicodeString(text);
    // The identifier is generated, so it is kept here as the value to compare with later. It has
    // no angle brackets: it ends in the domain.
    const QByteArray messageId = m.messageID()->identifier();
    QVERIFY(messageId.endsWith("@example.org"));

    m.assemble();
    const QByteArray wire = m.encodedContent(true);
    for (const QByteArray &line : wire.split('\n')) {
        QVERIFY2(line.size() <= 79, line.constData()); // 78 and the CR
    }

    auto back = parsed<Message>(CRLFtoLF(wire));
    QCOMPARE(back->from()->displayNames(), QStringList {displayName});
    QCOMPARE(back->from()->addresses(), QVector<QByteArray> {"juergen@example.org"});
    QCOMPARE(
        back->to()->addresses(), (QVector<QByteArray> {"anna@example.org", "bob@example.net", "carol@example.com"}));
    QCOMPARE(back->subject()->asUnicodeString(), subject);
    QCOMPARE(back->date()->dateTime(), date);
    // QDateTime compares points in time, so 14:30:05 at +1 hour equals 13:30:05 UTC; the offset
    // needs a check of its own.
    QCOMPARE(back->date()->dateTime().offsetFromUtc(), 3600);
    QCOMPARE(back->messageID()->identifier(), messageId);
    // Appended with angle brackets, returned without.
    QCOMPARE(back->references()->identifiers(), (QVector<QByteArray> {"first@example.org", "second@example.net"}));
    QCOMPARE(back->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(back->contentTransferEncoding()->encoding(), Headers::EncQuotedPrintable);
    // decodedText() gives the text without its last LF; the one after the first line stays.
    QCOMPARE(back->decodedText(), text.chopped(1));
    QVERIFY(back->headerByType("MIME-Version"));
}

QTEST_GUILESS_MAIN(MessageTest)
#include "message_test.moc"
