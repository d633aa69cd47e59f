// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headers.h>

#include <QTest>

using namespace Velmo;
using namespace Velmo::Headers;

// Checks how a Content-Type header is parsed, changed through setters and written out. Parsing and
// setting follow different rules and are tested apart: parsing folds the type to lower case and
// can fall back to text/plain, while setMimeType() keeps the caller's spelling. Both derive the
// category from the type, so a category set by hand lasts only until the next type arrives.
// Parameters are stored beside the type and are rendered only when there is one. The table-driven
// slots build a new header per row; the others reuse one object, and the order of their calls
// matters.
Q_DECLARE_METATYPE(Velmo::Headers::contentCategory)

class ContentTypeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void emptyHeader();
    void predicates_data();
    void predicates();
    void setMimeType();
    void charset();
    void parameters();
    void render();
    void lineBreaksNeverRendered();
};

void ContentTypeTest::parse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<contentCategory>("category");
    // Only the type and sub type are folded to lower case; the charset value keeps its capitals.
    QTest::newRow("case folded, charset value kept")
        << QByteArray("TEXT/Plain; Charset=UTF-8") << QByteArray("text/plain") << QByteArray("UTF-8") << CatStandalone;
    // Without a charset parameter, charset() reports ISO-8859-1, even for a type that is not text.
    QTest::newRow("case folded, a type of its own")
        << QByteArray("Application/X-Velmo.Test+XML") << QByteArray("application/x-velmo.test+xml")
        << QByteArray("ISO-8859-1") << CatStandalone;
    // The category is found regardless of case, and so is the type's lower-case form.
    QTest::newRow("multipart in capitals")
        << QByteArray("MULTIPART/ALTERNATIVE; BOUNDARY=b") << QByteArray("multipart/alternative")
        << QByteArray("ISO-8859-1") << CatMultipart;
    QTest::newRow("comments and blanks around the slash")
        << QByteArray(" text (a) / (b) html ") << QByteArray("text/html") << QByteArray("ISO-8859-1") << CatStandalone;
    QTest::newRow("multipart") << QByteArray("multipart/mixed; boundary=\"abc\"") << QByteArray("multipart/mixed")
                               << QByteArray("ISO-8859-1") << CatMultipart;
    // RFC 2045 5.2: an invalid type is text/plain; the parameters behind it are kept.
    QTest::newRow("no sub type, parameters") << QByteArray("image; charset=utf-8; name=new") << QByteArray("text/plain")
                                             << QByteArray("utf-8") << CatStandalone;
    // The fallback to text/plain also decides the category: the boundary is there, but the result
    // is CatStandalone, not CatMultipart.
    QTest::newRow("no sub type of multipart")
        << QByteArray("multipart; boundary=b") << QByteArray("text/plain") << QByteArray("ISO-8859-1") << CatStandalone;
    // With nothing behind the lone word there is no fallback: the type stays empty, whereas
    // "image; ..." above becomes text/plain.
    QTest::newRow("media type alone fails")
        << QByteArray("text") << QByteArray() << QByteArray("ISO-8859-1") << CatStandalone;
    // A slash without a sub type fails as well, and the media type already read is not kept.
    QTest::newRow("no sub type fails") << QByteArray("text/") << QByteArray() << QByteArray("ISO-8859-1")
                                       << CatStandalone;
    QTest::newRow("no media type fails") << QByteArray("/html") << QByteArray() << QByteArray("ISO-8859-1")
                                         << CatStandalone;
    QTest::newRow("empty fails") << QByteArray() << QByteArray() << QByteArray("ISO-8859-1") << CatStandalone;
    // A failure behind the type keeps the type and the parameters read, but no category.
    QTest::newRow("garbage behind the type")
        << QByteArray("multipart/mixed boundary=x") << QByteArray("multipart/mixed") << QByteArray("ISO-8859-1")
        << CatStandalone;
    QTest::newRow("bad parameter list") << QByteArray("multipart/mixed; =x") << QByteArray("multipart/mixed")
                                        << QByteArray("ISO-8859-1") << CatStandalone;
}

void ContentTypeTest::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, mimeType);
    QFETCH(QByteArray, charset);
    QFETCH(contentCategory, category);
    ContentType ct;
    // Nothing of an earlier value survives, whatever the outcome.
    ct.from7BitString(QByteArray("image/png; name=old; charset=koi8-r"));
    // No row expects this category, so a parse that forgot to reset it would fail in each of them,
    // the failing inputs included.
    ct.setCategory(CatAlternativeChild);
    ct.from7BitString(input);
    QCOMPARE(ct.mimeType(), mimeType);
    QCOMPARE(ct.charset(), charset);
    QCOMPARE(ct.category(), category);
    // Only the old value is excluded, because one row brings a name parameter of its own.
    QVERIFY(ct.parameter(QStringLiteral("name")) != QLatin1String("old"));
}

void ContentTypeTest::emptyHeader()
{
    ContentType ct;
    QVERIFY(ct.isEmpty());
    // The predicates treat a missing type as text/plain, although isEmpty() is true and nothing is
    // written.
    QVERIFY(ct.isText());
    QVERIFY(ct.isPlainText());
    QVERIFY(!ct.isHTMLText());
    QVERIFY(!ct.isMultipart());
    QCOMPARE(ct.as7BitString(true), QByteArray());
    ct.setBoundary("x");
    QVERIFY(ct.isEmpty()); // parameters alone do not count
    QCOMPARE(ct.as7BitString(true), QByteArray());
}

void ContentTypeTest::predicates_data()
{
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<QByteArray>("media");
    QTest::addColumn<QByteArray>("sub");
    // The two halves are expected separately, so that isPlainText() can be checked as their
    // conjunction.
    QTest::addColumn<bool>("isTextMedia");
    QTest::addColumn<bool>("isPlainSub");
    QTest::newRow("text/plain") << QByteArray("text/plain") << QByteArray("text") << QByteArray("plain") << true
                                << true;
    // setMimeType() keeps the capitals that parsing would fold, so the predicates have to compare
    // without regard to case.
    QTest::newRow("upper case") << QByteArray("TEXT/PLAIN") << QByteArray("TEXT") << QByteArray("PLAIN") << true
                                << true;
    // A prefix must not count as a match: "textual" begins with "text", and "plainer" below begins
    // with "plain".
    QTest::newRow("longer media type") << QByteArray("textual/plain") << QByteArray("textual") << QByteArray("plain")
                                       << false << true;
    QTest::newRow("longer sub type") << QByteArray("text/plainer") << QByteArray("text") << QByteArray("plainer")
                                     << true << false;
    // Without a slash the whole value is the media type and the sub type is empty, so isText()
    // holds but isPlainText() does not.
    QTest::newRow("no slash") << QByteArray("text") << QByteArray("text") << QByteArray() << true << false;
    // The split is at the first slash: "text/plain/x" gives "text" and "plain/x".
    QTest::newRow("two slashes") << QByteArray("text/plain/x") << QByteArray("text") << QByteArray("plain/x") << true
                                 << false;
}

void ContentTypeTest::predicates()
{
    QFETCH(QByteArray, mimeType);
    QFETCH(QByteArray, media);
    QFETCH(QByteArray, sub);
    QFETCH(bool, isTextMedia);
    QFETCH(bool, isPlainSub);
    ContentType ct;
    ct.setMimeType(mimeType);
    QCOMPARE(ct.mediaType(), media);
    QCOMPARE(ct.subType(), sub);
    QCOMPARE(ct.isMediatype("text"), isTextMedia);
    QCOMPARE(ct.isText(), isTextMedia);
    QCOMPARE(ct.isSubtype("plain"), isPlainSub);
    QCOMPARE(ct.isPlainText(), isTextMedia && isPlainSub);
    QCOMPARE(ct.isMimeType("text/plain"), ct.isPlainText());
}

void ContentTypeTest::setMimeType()
{
    ContentType ct;
    ct.setMimeType("Multipart/Mixed");
    QCOMPARE(ct.mimeType(), QByteArray("Multipart/Mixed"));
    QCOMPARE(ct.category(), CatMultipart);
    QVERIFY(ct.isMultipart());
    // A category set by hand does not survive a new type: text/html turns CatMultipartChild into
    // CatStandalone.
    ct.setCategory(CatMultipartChild);
    ct.setMimeType("text/html");
    QCOMPARE(ct.category(), CatStandalone);
    QVERIFY(ct.isHTMLText());
    ct.setMimeType("message/partial");
    QVERIFY(ct.isPartial());
    ct.setMimeType("image/png");
    QVERIFY(ct.isImage());
    // Type, parameter and category are all set before clear(), so that each has something to lose.
    ct.setBoundary("b");
    ct.setCategory(CatMultipart);
    ct.clear();
    QVERIFY(ct.isEmpty());
    QCOMPARE(ct.category(), CatStandalone);
    QVERIFY(!ct.hasParameter(QStringLiteral("boundary")));
}

void ContentTypeTest::charset()
{
    ContentType ct;
    ct.setMimeType("text/plain");
    QCOMPARE(ct.charset(), QByteArray("ISO-8859-1"));
    // The size is passed because a plain C string would end at the NUL: 5 bytes, the NUL and 4
    // more make 10. The setter cuts the value at the NUL.
    ct.setCharset(QByteArray("utf-8\0junk", 10));
    QCOMPARE(ct.parameter(QStringLiteral("charset")), QStringLiteral("utf-8"));
    QCOMPARE(ct.charset(), QByteArray("utf-8"));
    // An empty charset is none: the parameter goes, rather than being written as charset="".
    for (const QByteArray &none : {QByteArray(), QByteArray(""), QByteArray("\0utf-8", 6)}) {
        // A real charset comes first, so that each empty form has a parameter to remove. The third
        // form starts with a NUL and is therefore cut to nothing.
        ct.setCharset("utf-8");
        ct.setCharset(none);
        QVERIFY(!ct.hasParameter(QStringLiteral("charset")));
        QCOMPARE(ct.charset(), QByteArray("ISO-8859-1"));
        QCOMPARE(ct.as7BitString(false), QByteArray("text/plain"));
    }
}

void ContentTypeTest::parameters()
{
    ContentType ct;
    ct.setMimeType("message/partial");
    // -1 means that the parameter is absent. A parameter that is present but not a number gives 0,
    // as further down.
    QCOMPARE(ct.partialNumber(), -1);
    QCOMPARE(ct.partialCount(), -1);
    // The total comes first and the number second: (3, 1) is part 1 of 3.
    ct.setPartialParams(3, 1);
    QCOMPARE(ct.parameter(QStringLiteral("number")), QStringLiteral("1"));
    QCOMPARE(ct.parameter(QStringLiteral("total")), QStringLiteral("3"));
    QCOMPARE(ct.partialNumber(), 1);
    QCOMPARE(ct.partialCount(), 3);
    ct.setParameter(QStringLiteral("number"), QStringLiteral("x"));
    QCOMPARE(ct.partialNumber(), 0);
    // Setting a null string removes the parameter, which brings back -1 instead of 0.
    ct.setParameter(QStringLiteral("number"), QString());
    QCOMPARE(ct.partialNumber(), -1);

    ct.setId("abc@host");
    QCOMPARE(ct.id(), QByteArray("abc@host"));
    ct.setBoundary("=_.x");
    QCOMPARE(ct.boundary(), QByteArray("=_.x"));
    ct.setName(QStringLiteral("\u65e5.txt"), "utf-8");
    QCOMPARE(ct.name(), QStringLiteral("\u65e5.txt"));
    // The name's charset is stored as setRFC2047Charset() stores it, and written as reported.
    QCOMPARE(ct.rfc2047Charset(), QByteArray("UTF-8"));
    // U+65E5 is E6 97 A5 in UTF-8; the extended form name*= writes each of these bytes as a
    // percent escape.
    QVERIFY(ct.as7BitString(false).contains("name*=UTF-8''%E6%97%A5.txt"));
}

void ContentTypeTest::render()
{
    ContentType ct;
    ct.setMimeType("multipart/mixed");
    QCOMPARE(ct.as7BitString(true), QByteArray("Content-Type: multipart/mixed"));
    ct.setBoundary("abc");
    // The boundary is written in quotes even where, as with abc, a bare token would do.
    QCOMPARE(ct.as7BitString(true), QByteArray("Content-Type: multipart/mixed; boundary=\"abc\""));
    QCOMPARE(ct.as7BitString(false), QByteArray("multipart/mixed; boundary=\"abc\""));
    QCOMPARE(ct.asUnicodeString(), QStringLiteral("multipart/mixed; boundary=\"abc\""));
}

void ContentTypeTest::lineBreaksNeverRendered()
{
    ContentType ct;
    // Type and name handle a line break differently. In the type, CR and LF each become a blank
    // and are lost; in the name they become %0D%0A, so the reader gets them back.
    ct.setMimeType("text/plain\r\nBcc: x");
    ct.setName(QStringLiteral("a\r\nBcc: x.txt"), "UTF-8");
    const QByteArray wire = ct.as7BitString(true);
    QCOMPARE(wire, QByteArray("Content-Type: text/plain  Bcc: x; name*=UTF-8''a%0D%0ABcc%3A%20x.txt"));

    ContentType back;
    // The dot is escaped here as %2E, which the writer above leaves as it is; both spellings
    // decode to the same name.
    back.from7BitString(QByteArray("application/octet-stream; name*=UTF-8''a%0D%0ABcc%3A%20x%2Etxt"));
    QCOMPARE(back.name(), QStringLiteral("a\r\nBcc: x.txt"));

    // The charset is a caller's value too; the name of the codec used takes its place.
    ct.setMimeType("text/plain");
    ct.setName(QStringLiteral("\u65e5"), "utf-8\r\nBcc: x");
    const QByteArray withCharset = ct.as7BitString(true);
    QVERIFY2(!withCharset.contains('\r') && !withCharset.contains('\n'), withCharset.constData());
    // from7BitString() takes the value without the field name, so the prefix is cut off first.
    // Reading the name back shows that the replaced charset still matches the encoded bytes.
    back.from7BitString(withCharset.mid(int(qstrlen("Content-Type: "))));
    QCOMPARE(back.name(), QStringLiteral("\u65e5"));
}

QTEST_GUILESS_MAIN(ContentTypeTest)
#include "contenttype_test.moc"
