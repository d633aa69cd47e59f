// SPDX-License-Identifier: LGPL-2.1-or-later

#include "content/headerblock_p.h"
#include "content/headerlist.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <QTest>

#include <memory>

using namespace Velmo;

// Checks the functions that cut a message into head and body, fold and unfold header lines, and
// read fields from a head, either one by name, the first, or the whole list. Most tests are
// tables: Qt Test calls the slot ending in _data first, then the test slot once for each row. They
// share no state. Folding and unfolding are also run against each other, since folding must not
// change what unfolding gives back.
class HeaderBlockTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void extractHeaderAndBody_data();
    void extractHeaderAndBody();
    void unfold_data();
    void unfold();
    void fold_data();
    void fold();
    void foldKeepsTheValue();
    void extractHeader_data();
    void extractHeader();
    void readFields_data();
    void readFields();
    void extractFirstHeader();
};

void HeaderBlockTest::extractHeaderAndBody_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("head and body") << QByteArray("A: 1\nB: 2\n\nbody\n") << QByteArray("A: 1\nB: 2\n")
                                   << QByteArray("body\n");
    QTest::newRow("leading LF: empty head") << QByteArray("\nbody") << QByteArray() << QByteArray("body");
    QTest::newRow("no empty line: all head") << QByteArray("A: 1\nB: 2") << QByteArray("A: 1\nB: 2") << QByteArray();
    // Of the four LFs the first ends the field and the second is the separator, which goes to
    // neither output; the other two open the body.
    QTest::newRow("further empty lines belong to the body")
        << QByteArray("A: 1\n\n\n\nx") << QByteArray("A: 1\n") << QByteArray("\n\nx");
    // Only LF counts as a line end here, so the CR stays in the output and an "empty" CRLF line
    // does not separate anything.
    QTest::newRow("CRLF: the line of a CR is no field and begins the body")
        << QByteArray("A: 1\r\n\r\nx") << QByteArray("A: 1\r\n") << QByteArray("\r\nx");
    QTest::newRow("a line without colon begins the body")
        << QByteArray("A: 1\njunk\nB: 2\n\nx") << QByteArray("A: 1\n") << QByteArray("junk\nB: 2\n\nx");
    QTest::newRow("first line without colon: no head")
        << QByteArray("Hello,\nB: 2\n\nx") << QByteArray() << QByteArray("Hello,\nB: 2\n\nx");
    // A continuation line needs a field above it, so a blank at the very start cannot open a head.
    QTest::newRow("first line begins with a blank: no head")
        << QByteArray(" A: 1\n\nx") << QByteArray() << QByteArray(" A: 1\n\nx");
    QTest::newRow("a blank inside the name: no field")
        << QByteArray("Dear Anna: hi\n\nx") << QByteArray() << QByteArray("Dear Anna: hi\n\nx");
    QTest::newRow("a control byte inside the name: no field")
        << QByteArray("A: 1\nB\x01C: 2\n") << QByteArray("A: 1\n") << QByteArray("B\x01C: 2\n");
    QTest::newRow("empty name: no field") << QByteArray("A: 1\n: 2\n") << QByteArray("A: 1\n") << QByteArray(": 2\n");
    // "=20c" has no colon and would begin the body, but "=20" after a line break counts as a
    // blank, which makes the line a continuation.
    QTest::newRow("blanks before the colon, folds, 8-bit name")
        << QByteArray("Subject : a\n b\n=20c\nX-\xC3\xA4: 1\n\nx")
        << QByteArray("Subject : a\n b\n=20c\nX-\xC3\xA4: 1\n") << QByteArray("x");
    // The envelope line is kept in the head although it is no field; reading the fields skips it
    // later.
    QTest::newRow("mbox envelope line in front of the fields")
        << QByteArray("From a@b.org  Fri Feb 22 17:06:23 2008\nA: 1\n\nx")
        << QByteArray("From a@b.org  Fri Feb 22 17:06:23 2008\nA: 1\n") << QByteArray("x");
    // An empty line separates only if something follows it. With "x" behind it, this head would be
    // "A: 1\n" alone.
    QTest::newRow("empty line at the end stays in the head")
        << QByteArray("A: 1\n\n") << QByteArray("A: 1\n\n") << QByteArray();
    QTest::newRow("only an empty line") << QByteArray("\n") << QByteArray("\n") << QByteArray();
    QTest::newRow("empty content") << QByteArray() << QByteArray() << QByteArray();
}

void HeaderBlockTest::extractHeaderAndBody()
{
    QFETCH(QByteArray, content);
    // The outputs start out filled, so a row that expects an empty result fails if the function
    // leaves an output untouched.
    QByteArray head("stale");
    QByteArray body("stale");
    HeaderParsing::extractHeaderAndBody(content, head, body);
    QTEST(head, "head");
    QTEST(body, "body");

    // The source may be one of the outputs.
    QByteArray inPlace = content;
    HeaderParsing::extractHeaderAndBody(inPlace, inPlace, body);
    QTEST(inPlace, "head");
    QTEST(body, "body");
}

void HeaderBlockTest::unfold_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("spaces after fold") << QByteArray("a\n  bc") << QByteArray("a bc");
    // The whole run of white space around the two breaks, tab included, becomes a single blank.
    QTest::newRow("white space both sides and two breaks") << QByteArray("a \n\t\n bc") << QByteArray("a bc");
    // A fold at either end of the value joins nothing, so it vanishes without leaving a blank.
    QTest::newRow("trailing fold") << QByteArray("abc \n") << QByteArray("abc");
    QTest::newRow("leading fold") << QByteArray("\n x") << QByteArray("x");
    QTest::newRow("several folds") << QByteArray("a\n b\n\tc") << QByteArray("a b c");
    QTest::newRow("CR in front of the LF") << QByteArray("a\r\n bc") << QByteArray("a bc");
    // 0xA0 and 0x85 are white space in Latin-1, and next to a break they are swallowed like
    // blanks.
    QTest::newRow("Latin-1 white space") << QByteArray("a\xA0\n\x85 bc") << QByteArray("a bc");
    QTest::newRow("quoted-printable blank") << QByteArray("a\n=20bc") << QByteArray("a bc");
    QTest::newRow("quoted-printable tab") << QByteArray("a\n=09bc") << QByteArray("a bc");
    QTest::newRow("=20 with nothing behind it is text") << QByteArray("a\n=20") << QByteArray("a =20");
    // The blank after the LF already marks the fold, so the "=20" behind it is kept as it stands.
    QTest::newRow("=20 not right after the LF is text") << QByteArray("a\n =20b") << QByteArray("a =20b");
    QTest::newRow("a single byte after a fold") << QByteArray("a\n x") << QByteArray("a x");
    // Only white space that touches a line break shrinks; two blanks inside a line stay two.
    QTest::newRow("no fold") << QByteArray("a  b") << QByteArray("a  b");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void HeaderBlockTest::unfold()
{
    QFETCH(QByteArray, input);
    QTEST(unfoldHeader(input), "expected");
}

void HeaderBlockTest::fold_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("expected");

    // "Subject: " takes 9 bytes, so 69 more reach exactly 78, the longest line that needs no fold.
    const QByteArray subject78 = "Subject: " + QByteArray(69, 'x');
    QTest::newRow("78 bytes stay") << subject78 << subject78;
    // The first line keeps the start of the value: a value that begins on a continuation line
    // keeps its blank in some readers.
    QTest::newRow("79 bytes of one word stay")
        << QByteArray("Subject: " + QByteArray(70, 'x')) << QByteArray("Subject: " + QByteArray(70, 'x'));
    // "Subject:" and 14 words of 5 bytes make 8 + 70 = 78. The next line holds 15 words, 75 bytes,
    // as a sixteenth would make 80; one word is left over.
    QTest::newRow("thirty words") << QByteArray("Subject:" + QByteArray(" word").repeated(30))
                                  << QByteArray("Subject:" + QByteArray(" word").repeated(14) + '\n'
                                         + QByteArray(" word").repeated(15) + "\n word");
    // Breaking at the last blank would give a first line of 66 bytes, which fits, yet the break
    // goes behind the comma at 45 bytes.
    QTest::newRow("comma and blank preferred to a later blank")
        << QByteArray("To: " + QByteArray(40, 'a') + ", " + QByteArray(20, 'b') + ' ' + QByteArray(20, 'c'))
        << QByteArray("To: " + QByteArray(40, 'a') + ",\n " + QByteArray(20, 'b') + ' ' + QByteArray(20, 'c'));
    // The comma at byte 36 is inside the quoted string, so the break is the last blank that fits,
    // behind the closing quote at 68 bytes.
    QTest::newRow("comma inside quotes is no preferred break")
        << QByteArray(
               "To: \"" + QByteArray(30, 'a') + ", " + QByteArray(30, 'b') + "\" <" + QByteArray(20, 'c') + "@x.org>")
        << QByteArray("To: \"" + QByteArray(30, 'a') + ", " + QByteArray(30, 'b') + "\"\n <" + QByteArray(20, 'c')
               + "@x.org>");
    QTest::newRow("escaped quote opens no quoted string")
        << QByteArray("To: \\\"" + QByteArray(40, 'a') + ", " + QByteArray(40, 'b'))
        << QByteArray("To: \\\"" + QByteArray(40, 'a') + ",\n " + QByteArray(40, 'b'));
    QTest::newRow("a long token is not cut")
        << QByteArray("Subject: " + QByteArray(120, 'x')) << QByteArray("Subject: " + QByteArray(120, 'x'));
    // The length is counted from the last line break: 69 and 61 bytes both fit, though the whole
    // field is far longer than 78.
    QTest::newRow("a line break already present starts a new line")
        << QByteArray("Subject: " + QByteArray(60, 'a') + "\n " + QByteArray(60, 'b'))
        << QByteArray("Subject: " + QByteArray(60, 'a') + "\n " + QByteArray(60, 'b'));
    QTest::newRow("no colon") << QByteArray(100, 'x') << QByteArray(100, 'x');
    QTest::newRow("the only colon is the last byte") << QByteArray(100, 'x') + ':' << QByteArray(100, 'x') + ':';
    // The field has 93 bytes, but each later gap is a run of white space. A break there would make
    // unfolding shrink the run to one blank, so the line stays too long.
    QTest::newRow("no break next to other white space")
        << QByteArray("Subject: " + QByteArray(40, 'x') + "  " + QByteArray(20, 'y') + "\t " + QByteArray(20, 'z'))
        << QByteArray("Subject: " + QByteArray(40, 'x') + "  " + QByteArray(20, 'y') + "\t " + QByteArray(20, 'z'));
    // 6 + 40 bytes come before the only blank, and breaking there leaves 46 and 41 bytes.
    QTest::newRow("no blank after the colon: no break there")
        << QByteArray("X-Foo:" + QByteArray(40, 'a') + ' ' + QByteArray(40, 'b'))
        << QByteArray("X-Foo:" + QByteArray(40, 'a') + "\n " + QByteArray(40, 'b'));
}

void HeaderBlockTest::fold()
{
    QFETCH(QByteArray, header);
    QTEST(foldHeader(header), "expected");
}

// Folding only inserts LFs in front of blanks, and only where unfolding gives the line back:
// runs of white space (a boundary "a  b" in quotes) must not shrink on the way.
void HeaderBlockTest::foldKeepsTheValue()
{
    QByteArray header("References:");
    for (int i = 0; i < 2000; ++i) {
        // The multiplier varies the length of the ids, so the breaks fall at shifting places. No
        // entry comes near 78 bytes, which is why the width check below can hold for each line.
        header += " <" + QByteArray::number(i * 7919) + ".x@host" + QByteArray::number(i % 13) + ".example>";
        // Some entries end in a comma and others do not, so preferred and plain breaks both occur.
        if (i % 5 == 0) {
            header += ',';
        }
    }
    const QByteArray folded = foldHeader(header);
    QCOMPARE(unfoldHeader(folded), header);
    // Taking out just the LFs must restore the field too, which shows that folding added no blank
    // and removed none.
    QCOMPARE(QByteArray(folded).replace('\n', ""), header);
    for (const QByteArray &line : folded.split('\n')) {
        QVERIFY2(line.size() <= 78, line.constData());
    }

    static const char *const gaps[] = {" ", "  ", "\t", " \t ", "   "};
    QByteArray spaced("Content-Type: multipart/mixed; boundary=\"");
    for (int i = 0; i < 300; ++i) {
        // The index runs through 0, 2, 4, 1, 3 and starts again, so all five gaps are used and
        // single blanks stand between runs that must not be broken.
        spaced += "w" + QByteArray::number(i) + gaps[(i * 7) % 5];
    }
    spaced += '"';
    QCOMPARE(unfoldHeader(foldHeader(spaced)), spaced);
}

void HeaderBlockTest::extractHeader_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray subject("Subject");
    QTest::newRow("first field, other case") << QByteArray("subject: Hi\nFrom: x\n") << subject << QByteArray("Hi");
    QTest::newRow("later field, other case") << QByteArray("From: x\nSUBJECT: s\n") << subject << QByteArray("s");
    // The break and the blank behind it are a leading fold, which unfolding removes.
    QTest::newRow("value on the next line") << QByteArray("A: 1\nSubject:\n Hi\n") << subject << QByteArray("Hi");
    // The next line does not begin with a blank, so it is a new field and must not be taken for
    // the value.
    QTest::newRow("empty value before the next field") << QByteArray("Subject:\nA: 1\n") << subject << QByteArray();
    QTest::newRow("folded") << QByteArray("Subject: a\n b\nX: y\n") << subject << QByteArray("a b");
    QTest::newRow("folded in quoted-printable") << QByteArray("Subject: a\n=20bc\n") << subject << QByteArray("a bc");
    // One blank after the colon is dropped; the second one and the trailing one belong to the
    // value.
    QTest::newRow("white space kept") << QByteArray("Subject:  two \n") << subject << QByteArray(" two ");
    QTest::newRow("absent") << QByteArray("From: x\n") << subject << QByteArray();
    // The name has to start at the beginning of a line; finding its letters somewhere in the head
    // is not enough.
    QTest::newRow("name inside another name") << QByteArray("X-Subject: no\n") << subject << QByteArray();
    // The length is given because the literal holds a NUL, at which a conversion from a plain C
    // string would end; all 17 bytes must reach the search.
    QTest::newRow("search stops at a NUL byte") << QByteArray("A: 1\0\nSubject: x\n", 17) << subject << QByteArray();
    QTest::newRow("no final LF") << QByteArray("A: 1\nSubject: end") << subject << QByteArray("end");
    QTest::newRow("blanks before the colon") << QByteArray("A: 1\nSubject \t: s\n") << subject << QByteArray("s");
    QTest::newRow("a longer name") << QByteArray("Subjects: s\n") << subject << QByteArray();
    QTest::newRow("empty head") << QByteArray() << subject << QByteArray();
}

void HeaderBlockTest::extractHeader()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, name);
    // The qualifier is needed: inside the class the plain name finds the test slot, which takes no
    // arguments.
    QTEST(Velmo::extractHeader(head, name), "expected");
}

void HeaderBlockTest::readFields_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("two fields") << QByteArray("A: 1\nB: 2\n") << QStringList {"A", "B"} << QStringList {"1", "2"};
    QTest::newRow("folded value") << QByteArray("A: 1\n 2\n\t3\nB: x") << QStringList {"A", "B"}
                                  << QStringList {"1 2 3", "x"};
    QTest::newRow("only the first blank after the colon is skipped")
        << QByteArray("A:  1\nB:2\n") << QStringList {"A", "B"} << QStringList {" 1", "2"};
    // B is a proper field but is lost: reading stops at the junk line and does not pick up again
    // behind it.
    QTest::newRow("a line without colon ends the fields")
        << QByteArray("A: 1\njunk\nB: 2\n") << QStringList {"A"} << QStringList {"1"};
    QTest::newRow("a first line without colon: no field")
        << QByteArray("junk\nA: 1\n") << QStringList() << QStringList();
    QTest::newRow("text after the last field is dropped")
        << QByteArray("A: 1\nno colon here") << QStringList {"A"} << QStringList {"1"};
    // Unlike other lines without a field name, the envelope line is passed over and reading goes
    // on.
    QTest::newRow("an envelope line is no field")
        << QByteArray("From a@b.org Sat Jan  1 10:00:00 2000\nA: 1\n") << QStringList {"A"} << QStringList {"1"};
    // The value is empty in three ways: a line end right after the colon, a single blank, and the
    // end of the input. The fields are listed all the same.
    QTest::newRow("empty values") << QByteArray("A:\nB: \nC:") << QStringList {"A", "B", "C"}
                                  << QStringList {"", "", ""};
    QTest::newRow("blanks before the colon are no part of the name (RFC 5322 4.5.3)")
        << QByteArray("X-Foo \t: v\nSubject : s\n") << QStringList {"X-Foo", "Subject"} << QStringList {"v", "s"};
    QTest::newRow("no colon at all") << QByteArray("nothing\n") << QStringList() << QStringList();
    // Names are read 16 bytes a step: what ends one counts wherever it stands.
    QTest::newRow("names of 15, 16 and 17 bytes")
        << QByteArray("X-Fifteen-bytes: 1\nX-Sixteen-bytes!: 2\nX-Seventeen-bytes: 3\n")
        << QStringList {"X-Fifteen-bytes", "X-Sixteen-bytes!", "X-Seventeen-bytes"} << QStringList {"1", "2", "3"};
    // The name is expected byte for byte as Latin-1, the same way the test converts type(), so the
    // UTF-8 pairs are not decoded.
    QTest::newRow("a long name with 8-bit bytes")
        << QByteArray("X-Gr\xc3\xbc\xc3\x9f-aus-der-Ferne-und-N\xc3\xa4he: v\n")
        << QStringList {QString::fromLatin1("X-Gr\xc3\xbc\xc3\x9f-aus-der-Ferne-und-N\xc3\xa4he")} << QStringList {"v"};
    QTest::newRow("DEL in a long name ends the fields")
        << QByteArray("A: 1\nX-Name-With-A-\x7f-Inside: v\nB: 2\n") << QStringList {"A"} << QStringList {"1"};
    QTest::newRow("a control in a long name ends the fields")
        << QByteArray("A: 1\nX-Name-With-A-\x01-Inside: v\n") << QStringList {"A"} << QStringList {"1"};
    // The name fills the first 16 bytes exactly, so the blank that ends it and the colon are both
    // found in the next step.
    QTest::newRow("a blank at byte 17 before the colon")
        << QByteArray("X-Sixteen-bytes! : v\n") << QStringList {"X-Sixteen-bytes!"} << QStringList {"v"};
}

void HeaderBlockTest::readFields()
{
    QFETCH(QByteArray, head);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);

    HeaderList headers;
    headers.read(head);
    QStringList gotNames;
    QStringList gotValues;
    // Names and values are collected in list order, so the comparison also checks that the order
    // of the fields is kept.
    for (Headers::Base *h : headers.objects()) {
        gotNames << QString::fromLatin1(h->type());
        gotValues << h->asUnicodeString();
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotValues, values);
}

void HeaderBlockTest::extractFirstHeader()
{
    QByteArray head("subject: Hi\n there\nX-A: 1\n");
    // The caller owns the returned header, hence the unique_ptr.
    std::unique_ptr<Headers::Base> first(HeaderParsing::extractFirstHeader(head));
    // The field name is matched without regard to case: "subject" still gives the Subject class.
    QVERIFY(dynamic_cast<Headers::Subject *>(first.get()));
    QCOMPARE(first->asUnicodeString(), QStringLiteral("Hi there"));
    // The field was cut off the front together with its continuation line and line end, so the
    // next call starts at the next field.
    QCOMPARE(head, QByteArray("X-A: 1\n"));

    std::unique_ptr<Headers::Base> second(HeaderParsing::extractFirstHeader(head));
    QVERIFY(second);
    QCOMPARE(QByteArray(second->type()), QByteArray("X-A"));
    QVERIFY(head.isEmpty());

    QByteArray noColon("no field here\n");
    QVERIFY(!HeaderParsing::extractFirstHeader(noColon));
    // Without a field the result is null and the input is emptied, so a loop that runs until the
    // head is empty still ends.
    QVERIFY(noColon.isEmpty());
}

QTEST_GUILESS_MAIN(HeaderBlockTest)
#include "headerblock_test.moc"
