// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/message.h>
#include <velmo/partial.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// Checks the joining of content sent in pieces: message/partial messages into one message, and
// yEnc articles into one file. The pieces are built in the tests or read from the corpus, parsed,
// and handed over as raw pointers, so the owning pointers must outlive the call. Order and repeats
// must not matter. If pieces are missing, reassemblePartialMessage gives a null pointer, while
// rejoinYencFile still returns a record, with its complete flag unset.
QByteArray corpusFile(const QString &name) { return TestSupport::corpusMessage(QStringLiteral("mimekit/") + name); }

// Builds one raw piece. The total is inserted as it stands, so it is either empty or a full
// parameter such as "; total=3". The empty line ends the outer head, and for part 1 the body then
// begins with the enclosed head. Subject and X-Outer carry the number, which shows in the result
// which piece a field came from.
QByteArray part(int number, const QByteArray &total, const QByteArray &body, const QByteArray &id = "x@y")
{
    return "From: a@b\nSubject: Piece " + QByteArray::number(number) + "\nX-Outer: " + QByteArray::number(number)
        + "\nContent-Type: message/partial; id=\"" + id + "\"; number=" + QByteArray::number(number) + total + "\n\n"
        + body;
}

} // namespace

class PartialTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerRules();
    void incomplete_data();
    void incomplete();
    void corpusRfc2046();
    void corpusPhoto();
    void yencJoystick_data();
    void yencJoystick();
    void yencFixture();
};

// RFC 2046 5.2.2: outer fields of part 1 but the enclosed ones, then the enclosed fields of
// part 1's enclosed head; later heads dropped; bodies joined, in number order.
void PartialTest::headerRules()
{
    // Part 1 names no total here; it is enough that the later parts do.
    const auto p1 = parsed<Message>(part(1, "",
        "X-Inner: dropped\nSubject: Whole\nMessage-ID: <whole@y>\nContent-Type: text/plain; charset=utf-8\n\nfirst "));
    const auto p2 = parsed<Message>(part(2, "; total=3", "second "));
    const auto p3 = parsed<Message>(part(3, "; total=3", "third\n"));
    // Given out of order and with part 2 twice, which must add its text only once.
    const QSharedPointer<Message> whole = reassemblePartialMessage({p3.get(), p1.get(), p2.get(), p2.get()});
    QVERIFY(whole);
    // X-Outer: 1 shows that the outer fields come from part 1, although part 3 is first in the
    // list. "Piece 1" has given way to the enclosed Subject, and the enclosed X-Inner is gone.
    QCOMPARE(whole->head(),
        QByteArray("From: a@b\nX-Outer: 1\nSubject: Whole\nMessage-ID: <whole@y>\n"
                   "Content-Type: text/plain; charset=utf-8\n"));
    QCOMPARE(whole->decodedText(), QStringLiteral("first second third"));
}

void PartialTest::incomplete_data()
{
    QTest::addColumn<QByteArrayList>("parts");
    QTest::newRow("a part missing") << QByteArrayList {part(1, "; total=3", "a\n\n"), part(3, "; total=3", "c")};
    // Numbers 1 and 2 leave no gap, but without a total nobody can tell whether a third part
    // exists.
    QTest::newRow("no total") << QByteArrayList {part(1, "", "a\n\n"), part(2, "", "b")};
    // The numbers would make a full set of two; only the differing id keeps the parts from being
    // joined.
    QTest::newRow("different ids") << QByteArrayList {part(1, "", "a\n\n"), part(2, "; total=2", "b", "other@y")};
    // Part 1 says it is the only one, so a part 2 contradicts it.
    QTest::newRow("number beyond total") << QByteArrayList {part(1, "; total=1", "a\n\n"), part(2, "", "b")};
    QTest::newRow("not partial") << QByteArrayList {QByteArray("Subject: x\n\nbody\n")};
    QTest::newRow("nothing") << QByteArrayList();
}

void PartialTest::incomplete()
{
    QFETCH(QByteArrayList, parts);
    // The vector owns the messages and contents only borrows them. Growing the vector moves the
    // unique_ptrs but not the messages, so the raw pointers stay valid.
    std::vector<std::unique_ptr<Message>> messages;
    QVector<Content *> contents;
    for (const QByteArray &raw : parts) {
        messages.push_back(parsed<Message>(raw));
        contents.append(messages.back().get());
    }
    QVERIFY(!reassemblePartialMessage(contents));
}

void PartialTest::corpusRfc2046()
{
    REQUIRE_CORPUS();
    const QByteArray one = corpusFile(QStringLiteral("partial/rfc2046.0.eml"));
    QVERIFY(!one.isEmpty());
    const auto p1 = parsed<Message>(one);
    const auto p2 = parsed<Message>(corpusFile(QStringLiteral("partial/rfc2046.1.eml")));
    const QSharedPointer<Message> whole = reassemblePartialMessage({p2.get(), p1.get()});
    QVERIFY(whole);
    // The expected file lists Subject before Message-ID; the RFC keeps the enclosed order.
    QCOMPARE(whole->head(),
        QByteArray("X-Weird-Header-1: Foo\nFrom: Bill@host.com\nTo: joe@otherhost.com\n"
                   "Date: Fri, 26 Mar 1993 12:59:38 -0500 (EST)\nMessage-ID: <anotherid@foo.com>\n"
                   "Subject: Audio mail\nMIME-Version: 1.0\nContent-type: audio/basic\n"
                   "Content-transfer-encoding: base64\n"));
    const auto expected = parsed<Message>(corpusFile(QStringLiteral("partial/rfc2046.eml")));
    // Only the body is compared with the expected file, since the order of the head fields
    // differs.
    QCOMPARE(whole->body(), expected->body());
}

void PartialTest::corpusPhoto()
{
    REQUIRE_CORPUS();
    const QByteArray first = corpusFile(QStringLiteral("partial/message-partial.0.eml"));
    QVERIFY(!first.isEmpty());
    const auto p1 = parsed<Message>(first);
    const auto p2 = parsed<Message>(corpusFile(QStringLiteral("partial/message-partial.1.eml")));
    const auto p3 = parsed<Message>(corpusFile(QStringLiteral("partial/message-partial.2.eml")));
    const QSharedPointer<Message> whole = reassemblePartialMessage({p1.get(), p3.get(), p2.get()});
    QVERIFY(whole);
    const auto expected = parsed<Message>(corpusFile(QStringLiteral("partial/message-partial.eml")));
    QCOMPARE(whole->messageID()->identifier(), QByteArray("6MCVORPHW0U4.BCPTXD0EM9BT3@mit.edu"));
    // The parts are read with no further call to parse(), so the joined message must come back
    // parsed already.
    QCOMPARE(whole->contents().size(), 2);
    QCOMPARE(whole->contents().at(1)->contentType()->name(), QStringLiteral("earrings.jpg"));
    QCOMPARE(whole->contents().at(1)->decodedContent(), expected->contents().at(1)->decodedContent());
    // The comparison above would also hold if both sides decoded to nothing; the first bytes of a
    // JPEG file rule that out.
    QVERIFY(whole->contents().at(1)->decodedContent().startsWith("\xff\xd8\xff\xe0"));
}

void PartialTest::yencJoystick_data()
{
    QTest::addColumn<QStringList>("articles");
    QTest::addColumn<bool>("complete");
    QTest::newRow("in order") << QStringList {"00000020.ntx", "00000021.ntx"} << true;
    QTest::newRow("reversed, repeated") << QStringList {"00000021.ntx", "00000020.ntx", "00000021.ntx"} << true;
    // One of two parts is enough to learn the name and the full size, but not for any data.
    QTest::newRow("second part only") << QStringList {"00000021.ntx"} << false;
}

void PartialTest::yencJoystick()
{
    QFETCH(QStringList, articles);
    QFETCH(bool, complete);
    REQUIRE_CORPUS();
    const QByteArray joystick = TestSupport::yencCorpusFile(QStringLiteral("joystick.jpg"));
    QVERIFY(!joystick.isEmpty());
    std::vector<std::unique_ptr<Message>> messages;
    QVector<Content *> contents;
    for (const QString &name : articles) {
        const QByteArray article = TestSupport::yencCorpusFile(name);
        QVERIFY(!article.isEmpty());
        messages.push_back(parsed<Message>(article));
        // The articles are plain yEnc posts, and parsing has to give a multi-part one a partial
        // content type.
        QVERIFY(messages.back()->contentType()->isPartial());
        contents.append(messages.back().get());
    }
    const YencFile file = rejoinYencFile(contents);
    QCOMPARE(file.name, QByteArray("joystick.jpg"));
    QCOMPARE(file.size, qint64(19338));
    QCOMPARE(file.complete, complete);
    // An incomplete file gives no data at all, not the bytes of the part that is there.
    QCOMPARE(file.data.size(), complete ? 19338 : 0);
    if (complete) {
        QVERIFY(file.data == joystick);
    }
}

// Escapes, CR LF, a part that says more than it holds, and entities without yEnc.
void PartialTest::yencFixture()
{
    // "k", "l", "=}", "m", "*", "=t" are 'A', 'B', 0x13, 'C', NUL and LF: each byte is written
    // plus 42, an escaped one plus 64 more.
    const auto a = parsed<Message>("Subject: f (1/2)\n\n=ybegin part=1 line=128 size=6 name=f.bin \r\n=ypart begin=1 "
                                   "end=3\r\nkl=}\r\n=yend size=3\r\n");
    // Lines end in a bare LF here and in CR LF in part 1, where a space also follows the name;
    // both must read as f.bin. The range counts from 1 and includes its end, so 4 to 6 is three
    // bytes.
    const auto b = parsed<Message>(
        "Subject: f (2/2)\n\n=ybegin part=2 line=128 size=6 name=f.bin\n=ypart begin=4 end=6\nm*=t\n=yend size=3\n");
    // Claims the same three bytes as the part above but decodes to four, as "m" stands there
    // twice. It must be left out without spoiling the good part 2.
    const auto wrong = parsed<Message>(
        "Subject: f (2/2)\n\n=ybegin part=2 size=6 name=f.bin\n=ypart begin=4 end=6\nmm*=t\n=yend size=3\n");
    const auto plain = parsed<Message>("Subject: hello\n\nno yEnc here\n");
    // The message without yEnc and the null pointer are passed over, and part 2 comes before part
    // 1.
    YencFile file = rejoinYencFile({plain.get(), b.get(), wrong.get(), a.get(), nullptr});
    QVERIFY(file.complete);
    QCOMPARE(file.name, QByteArray("f.bin"));
    // The literal is split because "C" is a hex digit and would be read as part of \x13. The
    // length 6 is given because the data holds a NUL.
    QCOMPARE(file.data,
        QByteArray("AB\x13"
                   "C\0\n",
            6));
    // With no yEnc part at all, the name is empty and the size is -1, which can't be mistaken for
    // an empty file.
    file = rejoinYencFile({plain.get()});
    QCOMPARE(file.name, QByteArray());
    QCOMPARE(file.size, qint64(-1));
    QVERIFY(!file.complete);
}

QTEST_GUILESS_MAIN(PartialTest)
#include "partial_test.moc"
