// SPDX-License-Identifier: LGPL-2.1-or-later
// What assembly does so that the wire form keeps to the line rules of RFC 5322 2.1.1 and RFC 2045
// 2.7-2.8, whatever the caller put in.
#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

#include "util/linelimits.h"

#include <QRegularExpression>
#include <QTest>

using namespace Velmo;

namespace {

// Length in bytes of the longest piece between LFs, 0 for empty input. Only the LF is split off,
// so in CRLF form the CR counts too: a line of 998 bytes gives 999.
int longestLine(const QByteArray &wire)
{
    int longest = 0;
    for (const QByteArray &line : wire.split('\n')) {
        longest = qMax(longest, int(line.size()));
    }
    return longest;
}

} // namespace

// bodyEncoding() takes a whole message through assembly to the wire and back, while
// limitsBelowAStep() calls checkLineLimits() directly with limits of its own. Qt Test runs both
// once per row of their _data slots.
class LineLimitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bodyEncoding_data();
    void bodyEncoding();
    void headerThatRendersNothingIsLeftOut();
    void limitsBelowAStep_data();
    void limitsBelowAStep();
};

void LineLimitsTest::bodyEncoding_data()
{
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("body");
    // The transfer encoding the wire must name. An empty value stands for a head without that
    // header, because captured(1) of a failed match is empty too.
    QTest::addColumn<QByteArray>("written");

    const QByteArray longLine = "Hello\n" + QByteArray(1200, 'x') + "\nbye\n";
    QTest::newRow("7bit text with a long line")
        << QByteArray("text/plain") << int(Headers::Enc7Bit) << longLine << QByteArray("quoted-printable");
    // The eight bytes repeated 300 times make one line of 2400 bytes without an LF. The literal is
    // split before the e, since a hex escape would otherwise take it in as another digit.
    QTest::newRow("8bit text with a long line") << QByteArray("text/plain") << int(Headers::Enc8Bit)
                                                << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                              "e ")
                                                       .repeated(300)
                                                << QByteArray("quoted-printable");
    QTest::newRow("data with a long line")
        << QByteArray("application/json") << int(Headers::Enc7Bit) << longLine << QByteArray("base64");
    QTest::newRow("text with a NUL") << QByteArray("text/plain") << int(Headers::Enc7Bit) << QByteArray("a\0b\n", 4)
                                     << QByteArray("quoted-printable");
    QTest::newRow("8-bit text labelled 7bit") << QByteArray("text/plain") << int(Headers::Enc7Bit)
                                              << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                            "e\n")
                                              << QByteArray("8Bit");
    QTest::newRow("a line of 998 bytes stays")
        << QByteArray("text/plain") << int(Headers::Enc7Bit) << QByteArray(998, 'x') + '\n'
        << QByteArray();
    // The limits are checked 16 bytes at a time, with the bytes behind the last full step one by
    // one: lines and bytes that break them at both places.
    QTest::newRow("a line of 999 bytes after short ones")
        << QByteArray("text/plain") << int(Headers::Enc7Bit) << "ab\ncd\n" + QByteArray(999, 'x') + "\nend\n"
        << QByteArray("quoted-printable");
    QTest::newRow("a last line of 999 bytes without LF")
        << QByteArray("text/plain") << int(Headers::Enc7Bit) << "ab\n" + QByteArray(999, 'x')
        << QByteArray("quoted-printable");
    // 998 letters alone would fit. The CR has no LF behind it, so it is no part of a line end and
    // makes the 999th byte.
    QTest::newRow("a last line of 999 bytes ending in CR")
        << QByteArray("text/plain") << int(Headers::Enc7Bit) << "ab\n" + QByteArray(998, 'x') + '\r'
        << QByteArray("quoted-printable");
    // The NUL is at offset 41 of 44 bytes. Full steps of 16 end at 32, which leaves it to the
    // bytewise rest.
    QTest::newRow("a NUL in the last bytes")
        << QByteArray("text/plain") << int(Headers::Enc7Bit) << QByteArray(40, 'x') + QByteArray("\n\0z\n", 4)
        << QByteArray("quoted-printable");
    QTest::newRow("an 8-bit byte in the last bytes")
        << QByteArray("text/plain") << int(Headers::Enc7Bit) << QByteArray(32, 'x') + "\n\xc3\xa9\n"
        << QByteArray("8Bit");
    QTest::newRow("an 8-bit byte in a step")
        << QByteArray("text/plain") << int(Headers::Enc7Bit) << "\xc3\xa9" + QByteArray(40, 'x') + '\n'
        << QByteArray("8Bit");
    QTest::newRow("binary is the caller's choice")
        << QByteArray("application/octet-stream") << int(Headers::EncBinary) << longLine << QByteArray("binary");
}

void LineLimitsTest::bodyEncoding()
{
    QFETCH(QByteArray, mimeType);
    QFETCH(int, encoding);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, written);

    Message message;
    message.contentType()->setMimeType(mimeType);
    message.contentType()->setCharset("utf-8");
    // The 7bit rows leave the header alone, so assembly meets a message that names no encoding;
    // the row with 998 bytes counts on that to find no header afterwards.
    if (encoding != Headers::Enc7Bit) {
        message.contentTransferEncoding()->setEncoding(Headers::contentEncoding(encoding));
    }
    message.setBody(body);
    message.assemble();
    const QByteArray wire = message.encodedContent(true);

    // Latin-1 turns one byte into one character, so a body with 8-bit bytes can be searched too.
    // The leading LF ties the match to a line start, and the head is searched before the body.
    static const QRegularExpression cte(QStringLiteral("\nContent-Transfer-Encoding: ([^\r\n]*)\r\n"));
    QCOMPARE(cte.match(QString::fromLatin1(wire)).captured(1).toLatin1(), written);
    if (encoding != Headers::EncBinary) {
        QVERIFY(longestLine(wire) <= 999);
    }

    // Reading back shows that the encoding lost nothing, down to whether the body ends in an LF.
    // The parser is fed LF line ends, hence the conversion.
    Message back;
    back.setContent(CRLFtoLF(wire));
    back.parse();
    QCOMPARE(back.decodedContent(), body);
}

// An address list whose every address has no 7-bit form renders nothing; in the head that would
// be an empty line, the end of the head, with the remaining headers read as the body.
void LineLimitsTest::headerThatRendersNothingIsLeftOut()
{
    Message message;
    Types::AddrSpec addrSpec;
    addrSpec.localPart = QStringLiteral("zo\u00eb");
    addrSpec.domain = QStringLiteral("example.org");
    Types::Mailbox zoe;
    zoe.setAddress(addrSpec);
    message.to()->addAddress(zoe);
    message.subject()->fromUnicodeString(QStringLiteral("After To"), "utf-8");
    // Has to be set up before the call that warns. Qt Test also fails the test if the message does
    // not come, so the warning itself is checked as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Mailbox: 1 address")));
    const QByteArray head = message.assembleHeaders();
    QVERIFY2(!head.contains("\n\n") && !head.startsWith('\n'), head.constData());
    QVERIFY(head.contains("Subject: After To\n"));
    QVERIFY(!head.contains("To:"));
}

// Limits shorter than the 64 bytes the check looks at in one step: a long line between the first
// and the last LF of a step is found too.
void LineLimitsTest::limitsBelowAStep_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("longestLine");
    QTest::addColumn<bool>("broken");
    QTest::newRow("long line inside a step") << QByteArray("a\nabcdef\nb\nc\nde\nf\n") << 3 << true;
    QTest::newRow("short lines only") << QByteArray("abc\nabc\nabc\nabc\nabc\n") << 3 << false;
    // 76 bytes: the first 64 hold LFs at offsets 1 and 32 with the 30 letters between them, and
    // the next line runs on over the step's end.
    QTest::newRow("line of 30 inside a step, limit 20")
        << QByteArray("a\n" + QByteArray(30, 'x') + '\n' + QByteArray(40, 'y') + "\nz\n") << 20 << true;
    // A line of exactly the limit passes. The 126 bytes put the fourth line at offsets 63 to 82,
    // across the border between two steps.
    QTest::newRow("lines of 20, limit 20") << QByteArray(20, 'x').append('\n').repeated(6) << 20 << false;
}

void LineLimitsTest::limitsBelowAStep()
{
    QFETCH(QByteArray, data);
    QFETCH(int, longestLine);
    QFETCH(bool, broken);
    QCOMPARE(checkLineLimits(data, longestLine).broken, broken);
}

QTEST_GUILESS_MAIN(LineLimitsTest)
#include "linelimits_test.moc"
