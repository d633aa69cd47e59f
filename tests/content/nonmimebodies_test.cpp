// SPDX-License-Identifier: LGPL-2.1-or-later
// uuencoded and yEnc files inside plain text bodies become attachments or "message/partial".
#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/newsarticle.h>
#include <velmo/util.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::parsed;
using TestSupport::uuencodeLines;
using TestSupport::yencCorpusFile;
using TestSupport::yencEncode;

namespace {

// Test data without random parts: since 31 is odd, any 256 bytes in a row hold each byte value
// once, NUL, LF and 8-bit bytes included. Seed 5 starts with 5, 36, 67.
QByteArray binaryFile(int size, int seed)
{
    QByteArray data;
    for (int i = 0; i < size; ++i) {
        data += char((i * 31 + seed) & 0xff);
    }
    return data;
}

// A complete uuencoded file. The grave accent is the line of length zero that ends the data, and
// it needs uuencodeLines() to finish with an LF so that it starts a line of its own.
QByteArray uuFile(const QByteArray &name, const QByteArray &data)
{
    return "begin 644 " + name + "\n" + uuencodeLines(data) + "`\nend\n";
}

// CRC-32 of ISO 3309, as the yEnc trailer states it.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        // Without the cast a char of 0xff could be signed and widen to 0xffffffff, which would
        // flip the upper 24 bits as well.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) {
            // 0u - 1u is a mask of all ones and 0u - 0u one of zeros, so the polynomial is applied
            // only if the bit shifted out was 1.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Expectations shared by uuencoded and yEnc files: the decoded bytes are held as a base64
// attachment whose name is in both headers. A failing QCOMPARE leaves just this function, so the
// calling test goes on.
void verifyFileChild(Content *child, const QByteArray &type, const QString &name, const QByteArray &data)
{
    QCOMPARE(child->contentType()->mimeType(), type);
    QCOMPARE(child->contentType()->name(), name);
    QCOMPARE(child->contentDisposition()->disposition(), Headers::DispAttachment);
    QCOMPARE(child->contentDisposition()->filename(), name);
    QCOMPARE(child->contentTransferEncoding()->encoding(), Headers::EncBase64);
    QCOMPARE(child->contentType()->category(), Headers::CatStandalone);
    QVERIFY(child->decodedContent() == data);
    QVERIFY(child->contents().isEmpty());
}

} // namespace

// Raw text goes through parse(), which may turn a text body into multipart/mixed, with the
// remaining text as part 0 and the files behind it, or into message/partial when the file is only
// a piece. The tests then look at the changed tree.
class NonMimeBodiesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void uuencodedFile();
    void uuencodedFiles_data();
    void uuencodedFiles();
    void uuencodedNameWithNul();
    void uuencodedPartial();
    void uuencodeOnlyInText();
    void yencFile();
    void yencCorpusSimple();
    void yencCorpusJoystick();
};

void NonMimeBodiesTest::uuencodedFile()
{
    const QByteArray image = binaryFile(2000, 5);
    auto m = parsed<Message>("Subject: picture\n"
                             "\n"
                             "Here it is:\n"
        + uuFile("a.jpg", image) + "Bye\n");
    QVERIFY(m->contentType()->isMimeType("multipart/mixed"));
    QCOMPARE(m->contentType()->category(), Headers::CatMultipart);
    QVERIFY(!m->contentType()->boundary().isEmpty());
    QCOMPARE(m->contentTransferEncoding()->encoding(), Headers::Enc7Bit);
    QVERIFY(m->body().isEmpty());

    const QVector<Content *> parts = m->contents();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0)->parent(), m.get());
    QCOMPARE(parts.at(0)->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(parts.at(0)->contentTransferEncoding()->encoding(), Headers::Enc7Bit);
    QCOMPARE(parts.at(0)->body(), QByteArray("Here it is:\nBye\n"));
    QCOMPARE(parts.at(1)->parent(), m.get());
    verifyFileChild(parts.at(1), "image/jpeg", QStringLiteral("a.jpg"), image);
    QVERIFY(hasAttachment(m.get()));

    // The wire form reads back as the same files.
    m->assemble();
    // Now a real multipart is parsed, not a text body searched for files, and the image has to
    // come out of base64 unchanged.
    auto reread = parsed<Message>(m->encodedContent());
    QCOMPARE(reread->contents().size(), 2);
    QVERIFY(reread->contents().at(1)->decodedContent() == image);
    QCOMPARE(reread->contents().at(1)->contentType()->name(), QStringLiteral("a.jpg"));
}

void NonMimeBodiesTest::uuencodedFiles_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("type");

    // A text file must not gain a line end on its way through the decoded text body.
    const QByteArray lines = QByteArray("a line of text\n").repeated(20);
    // 304 bytes, ending in the middle of a line: 20 lines of 15 bytes and four more.
    QTest::newRow("text file without final line end")
        << QByteArray("notes.txt") << lines + "last" << QByteArray("text/plain");
    QTest::newRow("text file with final line end") << QByteArray("notes.txt") << lines << QByteArray("text/plain");
    QTest::newRow("html file") << QByteArray("page.htm") << "<p>" + lines + "</p>" << QByteArray("text/html");
    QTest::newRow("binary file") << QByteArray("data") << binaryFile(500, 7) << QByteArray("application/octet-stream");
}

void NonMimeBodiesTest::uuencodedFiles()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, type);

    const QByteArray second = binaryFile(1000, 9);
    auto m = parsed<Message>("Subject: files\n\nintro\n" + uuFile(name, data) + "middle\n" + uuFile("b.png", second));
    const QVector<Content *> parts = m->contents();
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0)->body(), QByteArray("intro\nmiddle\n"));
    verifyFileChild(parts.at(1), type, QString::fromLatin1(name), data);
    verifyFileChild(parts.at(2), "image/png", QStringLiteral("b.png"), second);
}

void NonMimeBodiesTest::uuencodedNameWithNul()
{
    const QByteArray data = binaryFile(500, 4);
    // The length is given so that the array keeps the NUL and the four letters behind it: 5 + 1 +
    // 4 bytes.
    auto m = parsed<Message>("Subject: x\n\n" + uuFile(QByteArray("a.gif\0junk", 10), data));
    // No text surrounds the file, yet there are two parts: the text part is made anyway, so the
    // file stays at index 1.
    QCOMPARE(m->contents().size(), 2);
    // The type comes from the whole name, whose extension is then "gif", NUL and "junk".
    verifyFileChild(m->contents().at(1), "application/octet-stream", QStringLiteral("a.gif"), data);
}

void NonMimeBodiesTest::uuencodedPartial()
{
    // The second of three articles: data without begin or end line.
    const QByteArray body = uuencodeLines(binaryFile(45 * 30, 3)) + "`\n";
    // The numbers in the subject and 30 full lines of 45 bytes in the body are all that mark this
    // as a part.
    const QByteArray raw = "Subject: big.jpg [2/3]\n\n" + body;
    auto m = parsed<Message>(raw);
    QVERIFY(m->contentType()->isMimeType("message/partial"));
    QCOMPARE(m->contentType()->partialNumber(), 2);
    QCOMPARE(m->contentType()->partialCount(), 3);
    QCOMPARE(m->contentTransferEncoding()->encoding(), Headers::Enc7Bit);
    QCOMPARE(m->contentTransferEncoding()->as7BitString(false), QByteArray("7Bit"));
    QCOMPARE(m->body(), body);
    QVERIFY(m->contents().isEmpty());

    // Without part numbers in the subject the same body stays text.
    auto plain = parsed<Message>("Subject: big.jpg\n\n" + body);
    QVERIFY(plain->contentType()->isMimeType("text/plain"));
    QCOMPARE(plain->body(), body);
}

void NonMimeBodiesTest::uuencodeOnlyInText()
{
    const QByteArray file = uuFile("a.jpg", binaryFile(2000, 2));
    auto html = parsed<Message>("Content-Type: text/html\n\n" + file);
    QCOMPARE(html->contents().size(), 2);

    // Declared as data, the body is left alone even though it holds a full begin and end.
    auto binary = parsed<Message>("Content-Type: application/octet-stream\n\n" + file);
    QVERIFY(binary->contents().isEmpty());
    QVERIFY(binary->contentType()->isMimeType("application/octet-stream"));
    QCOMPARE(binary->body(), file);

    // A multipart's text part is searched as well.
    auto mixed = parsed<Message>("Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n\n" + file + "--b--\n");
    // The outer multipart still has one child; the file is split off inside it, which makes that
    // child a multipart/mixed with text and file.
    QCOMPARE(mixed->contents().size(), 1);
    Content *part = mixed->contents().at(0);
    QVERIFY(part->contentType()->isMimeType("multipart/mixed"));
    QCOMPARE(part->contentType()->category(), Headers::CatMultipartChild);
    QCOMPARE(part->contents().size(), 2);
}

void NonMimeBodiesTest::yencFile()
{
    // NUL, LF, CR and the escape sign = are bytes yEnc treats specially; 0xff wraps round when 42
    // is added and becomes 0x29. The length is needed because the first byte is NUL.
    const QByteArray data("\x00\x0a\x0d=abc\xff", 8);
    auto m = parsed<Message>(
        "Subject: yenc\n\nhello\n=ybegin line=128 size=8 name=d.bin\n" + yencEncode(data) + "\n=yend size=8\nbye\n");
    QVERIFY(m->contentType()->isMimeType("multipart/mixed"));
    const QVector<Content *> parts = m->contents();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0)->body(), QByteArray("hello\nbye\n"));
    verifyFileChild(parts.at(1), "application/octet-stream", QStringLiteral("d.bin"), data);
}

void NonMimeBodiesTest::yencCorpusSimple()
{
    REQUIRE_CORPUS();
    const QByteArray raw = yencCorpusFile(QStringLiteral("simple.msg"));
    QVERIFY(!raw.isEmpty());
    NewsArticle article;
    article.setContent(CRLFtoLF(raw));
    article.parse();
    QVERIFY(article.contentType()->isMimeType("multipart/mixed"));
    const QVector<Content *> parts = article.contents();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0)->body(), QByteArray("-- \n"));
    Content *file = parts.at(1);
    QCOMPARE(file->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(file->contentDisposition()->filename(), QStringLiteral("testfile.txt"));
    const QByteArray decoded = file->decodedContent();
    QCOMPARE(decoded.size(), 584);
    // The size alone would miss a wrongly decoded byte, so the checksum is taken over the result
    // as well.
    QCOMPARE(crc32(decoded), 0xded29f4fu);
}

void NonMimeBodiesTest::yencCorpusJoystick()
{
    REQUIRE_CORPUS();
    const QByteArray first = yencCorpusFile(QStringLiteral("00000020.ntx"));
    const QByteArray second = yencCorpusFile(QStringLiteral("00000021.ntx"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    int part = 0;
    // The order matters: part goes from 1 to 2 and has to match the number found in the article.
    for (const QByteArray &raw : {first, second}) {
        ++part;
        NewsArticle article;
        article.setContent(CRLFtoLF(raw));
        // Taken before parse(), since afterwards the article is a message/partial in base64 and
        // the received form is needed for the comparison at the end.
        const QByteArray body = article.body();
        article.parse();
        QVERIFY(article.contentType()->isMimeType("message/partial"));
        QCOMPARE(article.contentType()->partialNumber(), part);
        QCOMPARE(article.contentType()->partialCount(), 2);
        // Unlike the uuencoded piece, which is plain 7-bit text, yEnc data has 8-bit bytes and is
        // given base64.
        QCOMPARE(article.contentTransferEncoding()->encoding(), Headers::EncBase64);
        QVERIFY(article.contents().isEmpty());
        // The article is kept as received, base64-encoded.
        QVERIFY(article.decodedContent() == body);
    }
}

QTEST_GUILESS_MAIN(NonMimeBodiesTest)
#include "nonmimebodies_test.moc"
