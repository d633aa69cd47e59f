// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headers.h>

#include <QTest>

using namespace Velmo;
using namespace Velmo::Headers;

// Checks how a Content-Disposition value is parsed, changed through its setters and written out
// again. The parse rows give the expected type, file name and rendered text for one input, and
// each is read into a header that already holds an older value. The last test sends file names
// with line breaks through rendering and parsing and expects them back unchanged.
Q_DECLARE_METATYPE(Velmo::Headers::contentDisposition)

class ContentDispositionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void render();
    void fileNameLineBreaks_data();
    void fileNameLineBreaks();
};

void ContentDispositionTest::parse_data()
{
    QTest::addColumn<QByteArray>("input");
    // A column of this enum type works because the enum is declared as a metatype above, at global
    // scope.
    QTest::addColumn<contentDisposition>("disposition");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QByteArray>("written");
    // The type is matched without regard to case and written in lower case. The file name keeps
    // its own case.
    QTest::newRow("upper-case attachment") << QByteArray("ATTACHMENT; filename=\"a.txt\"") << DispAttachment
                                           << QStringLiteral("a.txt") << QByteArray("attachment; filename=\"a.txt\"");
    QTest::newRow("inline alone") << QByteArray(" inline ") << DispInline << QString() << QByteArray("inline");
    QTest::newRow("rfc 2231 file name") << QByteArray("attachment; filename*=utf-8''J%C3%B6rg.txt") << DispAttachment
                                        << QStringLiteral("J\u00f6rg.txt")
                                        << QByteArray("attachment; filename*=utf-8''J%C3%B6rg.txt");
    // RFC 2183 2.8: an unrecognised type is treated as "attachment"; it is written back as read.
    QTest::newRow("unknown type is an attachment") << QByteArray("foo; filename=a.txt") << DispAttachment
                                                   << QStringLiteral("a.txt") << QByteArray("foo; filename=\"a.txt\"");
    // An extension type counts as an attachment too, but its own name is what gets written, in
    // lower case. The name parameter is no file name, so filename() stays empty.
    QTest::newRow("extension token") << QByteArray("Form-Data; name=\"x\"") << DispAttachment << QString()
                                     << QByteArray("form-data; name=\"x\"");
    QTest::newRow("empty fails") << QByteArray() << DispNone << QString() << QByteArray();
    // The type has to be a bare token, so a quoted one fails the whole parse.
    QTest::newRow("quoted type fails") << QByteArray("\"inline\"") << DispNone << QString() << QByteArray();
    // Failures behind the type keep the type and whatever parameters were read.
    QTest::newRow("garbage behind the type")
        << QByteArray("attachment filename=a") << DispAttachment << QString() << QByteArray("attachment");
    // The parameter has no name before the equals sign. The type was read by then and stays.
    QTest::newRow("bad parameter list") << QByteArray("inline; =x") << DispInline << QString() << QByteArray("inline");
}

void ContentDispositionTest::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(contentDisposition, disposition);
    QFETCH(QString, filename);
    QFETCH(QByteArray, written);
    ContentDisposition cd;
    // The old value holds a type, a file name and a size, so anything a parse fails to reset shows
    // up below. Unlike a Return-Path, this header does not keep its old value when parsing fails.
    cd.from7BitString(QByteArray("x-old; filename=old; size=3"));
    cd.from7BitString(input);
    QCOMPARE(cd.disposition(), disposition);
    QCOMPARE(cd.filename(), filename);
    QVERIFY(!cd.hasParameter(QStringLiteral("size")));
    QCOMPARE(cd.isEmpty(), disposition == DispNone);
    QCOMPARE(cd.as7BitString(false), written);
}

void ContentDispositionTest::render()
{
    ContentDisposition cd;
    QCOMPARE(cd.as7BitString(true), QByteArray());
    cd.setFilename(QStringLiteral("a.txt"));
    QVERIFY(cd.isEmpty()); // parameters alone make no value
    QCOMPARE(cd.as7BitString(true), QByteArray());
    cd.setDisposition(DispAttachment);
    QCOMPARE(cd.as7BitString(true), QByteArray("Content-Disposition: attachment; filename=\"a.txt\""));
    cd.clear();
    cd.setDisposition(DispInline);
    QCOMPARE(cd.as7BitString(true), QByteArray("Content-Disposition: inline"));
    // The value 3 stands for no known type. The header then does not count as empty, yet it writes
    // nothing, so isEmpty() alone does not tell whether there will be output.
    cd.setDisposition(static_cast<contentDisposition>(3));
    QVERIFY(!cd.isEmpty());
    QCOMPARE(cd.as7BitString(true), QByteArray());
    // A disposition that is set replaces an extension type that was read.
    cd.from7BitString(QByteArray("form-data; name=x"));
    cd.setDisposition(DispInline);
    // Only the type is replaced; the name parameter that was read along with form-data stays.
    QCOMPARE(cd.as7BitString(false), QByteArray("inline; name=\"x\""));
}

void ContentDispositionTest::fileNameLineBreaks_data()
{
    QTest::addColumn<QString>("filename");
    QTest::newRow("CRLF") << QStringLiteral("a\r\nBcc: x.txt");
    QTest::newRow("lone LF") << QStringLiteral("a\nb.txt");
    QTest::newRow("CRLF beside non-latin-1") << QStringLiteral("\u65e5\r\nBcc: x.txt");
}

// A caller's file name cannot end the header line, and it reads back as it was set.
void ContentDispositionTest::fileNameLineBreaks()
{
    QFETCH(QString, filename);
    ContentDisposition cd;
    cd.setDisposition(DispAttachment);
    // This charset is the one named at the start of the extended parameter, filename*=UTF-8''.
    cd.setRFC2047Charset("UTF-8");
    cd.setFilename(filename);
    const QByteArray wire = cd.as7BitString(false);
    QVERIFY2(!wire.contains('\r') && !wire.contains('\n'), wire.constData());
    // A line break forces the extended form even for a name that is otherwise plain ASCII, such as
    // a\nb.txt. That form can carry the break in encoded shape, so the name is not altered as a
    // display name would be.
    QVERIFY2(wire.startsWith("attachment; filename*=UTF-8''"), wire.constData());
    ContentDisposition back;
    back.from7BitString(wire);
    QCOMPARE(back.filename(), filename);
}

QTEST_GUILESS_MAIN(ContentDispositionTest)
#include "contentdisposition_test.moc"
