// SPDX-License-Identifier: LGPL-2.1-or-later

// Mail as it is written in the wild: each case in the smallest message that shows it, with what a
// reader must get from it. Every message also comes back exactly when parsed frozen, and keeps
// what it says through a parse, an assembly and a second parse.

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/types.h>

#include <QTest>

#include <algorithm>
#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// What a reader takes from one entity: a leaf, or an attached message (saved as a whole).
struct Entity
{
    // The entity's index as text: empty for the message itself, "1" for its first part and "1.2"
    // for the second entity inside that part.
    QByteArray path;
    QByteArray type;
    QString fileName;
    // The body with its transfer encoding undone but no charset applied, so the comparison is one
    // of bytes and not of text.
    QByteArray decoded;
    bool operator==(const Entity &o) const
    {
        return path == o.path && type == o.type && fileName == o.fileName && decoded == o.decoded;
    }
};
using Entities = QVector<Entity>;

// QtTest finds this overload through the namespace of the type when a comparison fails, and frees
// the result with delete[], which is why it has to come from qstrdup(). Bytes that would not print
// show as percent codes, a line feed as %0A.
char *toString(const Entity &e)
{
    return qstrdup(
        "[" + e.path + "] " + e.type + " \"" + e.fileName.toUtf8() + "\" " + e.decoded.toPercentEncoding(" :<>/=@"));
}

// The disposition's file name wins, and the name of the Content-Type is taken when there is no
// disposition or it names no file. Asking with false makes no header object, so cd may be null;
// contentType() is asked with its default, which creates the header if need be, and is used
// without a check.
QString fileNameOf(Content *c)
{
    const Headers::ContentDisposition *cd = c->contentDisposition(false);
    const QString name = cd ? cd->filename() : QString();
    return name.isEmpty() ? c->contentType()->name() : name;
}

// An attached message is assembled anew with the rest, so after assembly only the leaves keep
// their bytes.
void collect(Content *c, bool withMessages, Entities &out)
{
    const QVector<Content *> contents = c->contents();
    // A multipart has contents and is no message, so it is passed over and only what it holds gets
    // listed. An attached message is listed first and searched afterwards, which puts "1" in front
    // of "1.1"; the expected lists rely on that order.
    if (contents.isEmpty() || (withMessages && c->bodyIsMessage())) {
        out.append(
            {c->index().toString().toLatin1(), c->contentType()->mimeType(), fileNameOf(c), c->decodedContent()});
    }
    for (Content *child : contents) {
        collect(child, withMessages, out);
    }
}

Entities entitiesOf(Content *c, bool withMessages = true)
{
    Entities entities;
    collect(c, withMessages, entities);
    return entities;
}

// Entity by entity, so that a failure shows the one that differs.
bool sameEntities(const Entities &got, const Entities &expected)
{
    // Only the common length is walked, so that neither list is read past its end. The sizes are
    // compared last and catch a list that is right as far as it goes but too short or too long.
    for (int i = 0; i < qMin(got.size(), expected.size()); ++i) {
        // QCOMPARE leaves its function with a bare return, which does not fit one that returns
        // bool. The function behind the macro is called instead, and the caller puts the result
        // into QVERIFY.
        if (!QTest::qCompare(got.at(i), expected.at(i), "got", "expected", __FILE__, __LINE__)) {
            return false;
        }
    }
    return QTest::qCompare(got.size(), expected.size(), "entities", "expected", __FILE__, __LINE__);
}

// 90 bytes "x" in two full lines.
const QByteArray uuencodedLine("M>'AX>'AX>'AX>'AX>'AX>'AX>'AX>'AX>'AX>'AX>'AX>'AX>'AX>'AX>'AX\n");
// The M in front of a data line is its length, 77 - 32 = 45 bytes, so two lines make the 90. The
// backquote stands for a line of length zero, which ends the data, and the begin line supplies the
// file name x.bin that the rows expect.
const QByteArray uuencodedFile = "begin 644 x.bin\n" + uuencodedLine + uuencodedLine + "`\nend\n";

} // namespace

// QFETCH and addColumn() pass the list through the meta-type system, which needs this declaration
// in front of the first use and outside of any namespace.
Q_DECLARE_METATYPE(Entities)

class RealMailTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls a slot named with _data first and then runs the slot of the same name without
    // that ending once for each row.
    void entities_data();
    void entities();
    void headerValues_data();
    void headerValues();
    void undeclaredBodyText_data();
    void undeclaredBodyText();
    void utf8Addresses();
    void undeclaredHeaderTextIsWrittenBack();
    void encodedMessageIsWrittenInItsEncoding();
    void aLineThatIsNoFieldNeverHidesTheNextField();
};

void RealMailTest::entities_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<Entities>("expected");
    // Parsed and written back without assembly, the bytes come back unchanged.
    QTest::addColumn<bool>("writtenBackAsReceived");

    // The first empty line ends the head. The second one already belongs to the body, so the body
    // starts with a line feed.
    QTest::newRow("a body that begins with an empty line keeps its bytes")
        << QByteArray("Subject: x\n\n\nbody\n") << Entities {{"", "text/plain", "", "\nbody\n"}} << true;
    // The same rule inside a multipart: one empty line ends the head of a part, even a head
    // without fields, and the rest is body. The line feed in front of a delimiter belongs to the
    // delimiter, so "one" and "two" end without one.
    QTest::newRow("parts and a preamble that begin with empty lines")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n\n--b\n\n\none\n--b\nA: 1\n\n\n\ntwo\n--b--\n")
        << Entities {{"1", "text/plain", "", "\none"}, {"2", "text/plain", "", "\n\ntwo"}} << true;
    // "--x.1" begins with "--x", so a search that compares only the start of a line would cut the
    // outer body at the inner delimiters. The paths 1.1, 1.2 and 2 show that the nesting survived.
    QTest::newRow("the delimiter of a longer nested boundary does not split the outer body")
        << QByteArray("Content-Type: multipart/mixed; boundary=x\n\n--x\n"
                      "Content-Type: multipart/alternative; boundary=x.1\n\n--x.1\n\nplain\n--x.1\n"
                      "Content-Type: text/html\n\n<p>html</p>\n--x.1--\n\n--x\n"
                      "Content-Type: image/png; name=a.png\nContent-Transfer-Encoding: base64\n\niVBO\n--x--\n")
        << Entities {{"1.1", "text/plain", "", "plain"}, {"1.2", "text/html", "", "<p>html</p>"},
               {"2", "image/png", "a.png", "\x89PN"}}
        << true;
    // The transfer encoding has to be undone before the message inside can be parsed, otherwise
    // there would be no entity 1.1.
    QTest::newRow("a base64 attached message")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n"
                      "Content-Transfer-Encoding: base64\n\nU3ViamVjdDogaW4NCg0KaGVsbG8NCg==\n--b--\n")
        << Entities {{"1", "message/rfc822", "", "Subject: in\n\nhello\n"}, {"1.1", "text/plain", "", "hello\n"}}
        << false;
    // Here the root itself is the message, so its path is empty and the inner text is "1".
    // Decoding turns =3D into "=" and joins "h=C3=A9=" with "llo" at the soft line break.
    QTest::newRow("a quoted-printable attached message")
        << QByteArray("Content-Type: message/rfc822\nContent-Transfer-Encoding: quoted-printable\n\n"
                      "Subject: =3D\n\nh=C3=A9=\nllo\n")
        << Entities {{"", "message/rfc822", "", "Subject: =\n\nh\xC3\xA9llo\n"},
               {"1", "text/plain", "", "h\xC3\xA9llo\n"}}
        << false;
    QTest::newRow("an attached message as it is")
        << QByteArray("Content-Type: message/rfc822\n\nSubject: in\n\nhello\n")
        << Entities {{"", "message/rfc822", "", "Subject: in\n\nhello\n"}, {"1", "text/plain", "", "hello\n"}} << true;
    // In a multipart/digest the default type is message/rfc822 and not text/plain. The empty line
    // behind the first delimiter ends an empty head, so "Subject: m1" is the head of the message
    // inside. The second part declares its type and stays text.
    QTest::newRow("a digest part without Content-Type is a message")
        << QByteArray("Content-Type: multipart/digest; boundary=d\n\n--d\n\nSubject: m1\n\none\n--d\n"
                      "Content-Type: text/plain\n\nnote\n--d--\n")
        << Entities {{"1", "message/rfc822", "", "Subject: m1\n\none"}, {"1.1", "text/plain", "", "one"},
               {"2", "text/plain", "", "note"}}
        << true;
    // Nothing at all stands between the two delimiters, so the text is part 1 and not part 2.
    // Compare the next row, where a closing delimiter follows and one empty part is kept.
    QTest::newRow("adjacent delimiter lines make no empty part")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n--b\nContent-Type: text/plain\n\nx\n--b--\n")
        << Entities {{"1", "text/plain", "", "x"}} << false;
    QTest::newRow("a closing delimiter right behind the first closes one empty part")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\npre\n--b\n--b--\n")
        << Entities {{"1", "text/plain", "", ""}} << false;
    // An extended parameter reads charset'language'value, so the boundary is "=_s1" and the
    // delimiter line "--=_s1". The quotes around such a value are not in the grammar of RFC 2231
    // but must not stop it from being understood.
    QTest::newRow("a quoted extended boundary splits the body")
        << QByteArray("Content-Type: multipart/signed; protocol=\"application/pgp-signature\";\n"
                      " boundary*=\"us-ascii''=_s1\"\n\n--=_s1\nContent-Type: text/plain\n\nsigned\n--=_s1\n"
                      "Content-Type: application/pgp-signature\n\nSIG\n--=_s1--\n")
        << Entities {{"1", "text/plain", "", "signed"}, {"2", "application/pgp-signature", "", "SIG"}} << true;
    // Three forms in turn: an encoded word inside a bare parameter value, an extended value in
    // quotes, and raw UTF-8. The third part has no disposition, so its name comes from the
    // Content-Type.
    QTest::newRow("file names as mailers write them")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n"
                      "Content-Disposition: attachment; filename==?koi8-r?B?8NLJ18XU?=.txt\n\n1\n--b\n"
                      "Content-Disposition: attachment; filename*=\"utf-8''a%C3%A9.txt\"\n\n2\n--b\n"
                      "Content-Type: text/plain; name=\"K\xC3\xA4se.txt\"\n\n3\n--b--\n")
        << Entities {{"1", "text/plain", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442.txt"), "1"},
               {"2", "text/plain", QStringLiteral("a\u00E9.txt"), "2"},
               {"3", "text/plain", QStringLiteral("K\u00E4se.txt"), "3"}}
        << true;
    // A type without a subtype is read as text/plain and an unknown disposition is put up with;
    // neither may cost the parameter behind it.
    QTest::newRow("file names behind defective types")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n"
                      "Content-Type: text; name=\"a.txt\"\n\n1\n--b\n"
                      "Content-Disposition: foo; filename=b.txt\n\n2\n--b--\n")
        << Entities {{"1", "text/plain", QStringLiteral("a.txt"), "1"},
               {"2", "text/plain", QStringLiteral("b.txt"), "2"}}
        << true;
    // The first line is no field, so the head is over before it began. "see you: tomorrow" has a
    // colon but comes too late to be taken for a field.
    QTest::newRow("a message without head is all body")
        << QByteArray("Hello Anna,\nsee you: tomorrow\n")
        << Entities {{"", "text/plain", "", "Hello Anna,\nsee you: tomorrow\n"}} << false;
    // The body starts with the offending line itself, so no byte is lost. The Content-Type behind
    // it is body text and the type stays text/plain.
    QTest::newRow("a line that is no field begins the body")
        << QByteArray("Subject: s\nthis is no field\nContent-Type: text/html\n\n<p>x</p>\n")
        << Entities {{"", "text/plain", "", "this is no field\nContent-Type: text/html\n\n<p>x</p>\n"}} << false;
    // The envelope line neither ends the head nor gets dropped: the type behind it is read, and
    // the unassembled message still has the line.
    QTest::newRow("an mbox envelope line in front of the head")
        << QByteArray("From a@example.org  Fri Feb 22 17:06:23 2008\nContent-Type: text/html\n\n<p>x</p>\n")
        << Entities {{"", "text/html", "", "<p>x</p>\n"}} << true;
    // The path stays empty: the declared encoding turns the whole body into the 90 bytes, and no
    // container with a part for x.bin is made. The next row shows the same for text/plain, the
    // type whose body is searched when no encoding is declared.
    QTest::newRow("x-uuencode is decoded, not searched for files")
        << QByteArray(
               "Content-Type: application/octet-stream\nContent-Transfer-Encoding: x-uuencode\n\n" + uuencodedFile)
        << Entities {{"", "application/octet-stream", "", QByteArray(90, 'x')}} << true;
    QTest::newRow("x-uuencode text is decoded, not searched for files")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: x-uuencode\n\n" + uuencodedFile)
        << Entities {{"", "text/plain", "", QByteArray(90, 'x')}} << true;
    // Without a declared encoding the message turns into a container: the text in front of the
    // begin line is part 1, the file part 2. As the tree no longer matches the bytes received,
    // they are not expected back.
    QTest::newRow("a uuencoded file in plain text still becomes a part")
        << QByteArray("Subject: s\n\nsee\n" + uuencodedFile)
        << Entities {{"1", "text/plain", "", "see\n"}, {"2", "application/octet-stream", "x.bin", QByteArray(90, 'x')}}
        << false;
}

void RealMailTest::entities()
{
    QFETCH(QByteArray, message);
    QFETCH(Entities, expected);
    QFETCH(bool, writtenBackAsReceived);

    auto m = parsed<Message>(message);
    QVERIFY(sameEntities(entitiesOf(m.get()), expected));
    if (writtenBackAsReceived) {
        // This has to happen in front of assemble(), which writes the heads anew. All entities
        // have been read by now, so it also shows that reading leaves the bytes alone.
        QCOMPARE(m->encodedContent(), message);
    }

    m->assemble();
    auto again = parsed<Message>(m->encodedContent());
    // Attached messages are taken out of the list, since assembly may change their bytes. The
    // leaves inside them keep their paths: without the entry "1", the text is still "1.1".
    Entities leaves = expected;
    leaves.erase(
        std::remove_if(leaves.begin(), leaves.end(), [](const Entity &e) { return e.type == "message/rfc822"; }),
        leaves.end());
    QVERIFY(sameEntities(entitiesOf(again.get(), false), leaves));

    // Frozen, a message must come back byte for byte even after assemble(), and this holds for the
    // rows that are not written back as received above as well.
    auto frozen = parsed<Message>(message, true);
    QVERIFY(sameEntities(entitiesOf(frozen.get()), expected));
    frozen->assemble();
    QCOMPARE(frozen->encodedContent(), message);
}

void RealMailTest::headerValues_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("header");
    // Null when the message must not have that header.
    QTest::addColumn<QString>("expected");

    QTest::newRow("blanks before the colon (RFC 5322 4.5.3)")
        << QByteArray("Subject : hello\n\nx\n") << QByteArray("Subject") << QStringLiteral("hello");
    // This row and the next use one message: the field in front of the broken line is found, the
    // one behind it is not.
    QTest::newRow("a field behind a line that is no field is body text")
        << QByteArray("From: a@example.org\nno field\nSubject: hidden\n\nx\n") << QByteArray("Subject") << QString();
    QTest::newRow("the field in front of such a line is read")
        << QByteArray("From: a@example.org\nno field\nSubject: hidden\n\nx\n") << QByteArray("From")
        << QStringLiteral("a@example.org");
    // The literal is split because an "e" right behind \x9F would be read as another hex digit.
    // Raw UTF-8 and an encoded word share one value here; the blank between them is kept, and the
    // underscore stands for a blank.
    QTest::newRow("undeclared UTF-8 in unstructured text") << QByteArray("Subject: Gr\xC3\xBC\xC3\x9F"
                                                                         "e =?utf-8?q?an_alle?=\n\nx\n")
                                                           << QByteArray("Subject")
                                                           << QStringLiteral("Gr\u00FC\u00DF"
                                                                             "e an alle");
    // 0xFC cannot occur in UTF-8, so the attempt to read the value as UTF-8 fails and Latin-1 is
    // used.
    QTest::newRow("undeclared 8-bit text that is no UTF-8: Latin-1") << QByteArray("Subject: Gr\xFC\xDF"
                                                                                   "e\n\nx\n")
                                                                     << QByteArray("Subject")
                                                                     << QStringLiteral("Gr\u00FC\u00DF"
                                                                                       "e");
    // If the mark were taken as part of the name, the lookup for "Subject" would find nothing.
    QTest::newRow("a byte order mark in front of the first field")
        << QByteArray("\xEF\xBB\xBFSubject: s\n\nx\n") << QByteArray("Subject") << QStringLiteral("s");
}

void RealMailTest::headerValues()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, header);
    QFETCH(QString, expected);

    auto m = parsed<Message>(message);
    const Headers::Base *h = m->headerByType(header.constData());
    QCOMPARE(h ? h->asUnicodeString() : QString(), expected);
    // QString() and an empty string compare equal, so the line above cannot tell a missing header
    // from one without text. This one can.
    QCOMPARE(h != nullptr, !expected.isNull());
}

void RealMailTest::undeclaredBodyText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expected");

    // The bodies end with a line feed and the expected texts do not: decodedText() leaves out the
    // one at the end.
    const QString kaese = QStringLiteral("K\u00E4se");
    QTest::newRow("no Content-Type, UTF-8") << QByteArray("Subject: s\n\nK\xC3\xA4se\n") << kaese;
    QTest::newRow("no charset, UTF-8") << QByteArray("Content-Type: text/plain\n\nK\xC3\xA4se\n") << kaese;
    // A body declared as us-ascii that has 8-bit bytes is treated as if nothing had been declared.
    QTest::newRow("us-ascii, UTF-8") << QByteArray("Content-Type: text/plain; charset=US-ASCII\n\nK\xC3\xA4se\n")
                                     << kaese;
    // 0xE4 opens a three-byte sequence in UTF-8, but an "s" follows, so the text is no UTF-8.
    QTest::newRow("no charset, no UTF-8: Latin-1") << QByteArray("Content-Type: text/plain\n\nK\xE4se\n") << kaese;
    // The charset is guessed from the bytes behind the transfer encoding; before decoding, this
    // body is plain ASCII.
    QTest::newRow("quoted-printable, no charset")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nK=C3=A4se\n") << kaese;
    // The bytes C3 A4 would be valid UTF-8, yet a declaration is not second-guessed: each byte
    // becomes one Latin-1 character.
    QTest::newRow("a declared charset wins")
        << QByteArray("Content-Type: text/plain; charset=iso-8859-1\n\nK\xC3\xA4se\n")
        << QStringLiteral("K\u00C3\u00A4se");
    // HTML that declares its charset only in a <meta> element is read in that charset.
    const QString privet = QString::fromUtf8("\xD0\x9F\xD1\x80\xD0\xB8");
    QTest::newRow("HTML without charset, <meta charset>")
        << QByteArray("Content-Type: text/html\n\n<meta charset=koi8-r>\xF0\xD2\xC9\n")
        << QStringLiteral("<meta charset=koi8-r>") + privet;
    // A declared us-ascii is too weak to rule out the <meta> element, unlike the utf-8 of the next
    // row. The three bytes differ from those of the row above because the charset does; the text
    // is the same.
    QTest::newRow("HTML in us-ascii, <meta http-equiv>")
        << QByteArray("Content-Type: text/html; charset=us-ascii\n\n<meta http-equiv=Content-Type "
                      "content=\"text/html; charset=windows-1251\">\xCF\xF0\xE8\n")
        << QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">") + privet;
    QTest::newRow("HTML: the Content-Type's charset wins over <meta>")
        << QByteArray("Content-Type: text/html; charset=utf-8\n\n<meta charset=koi8-r>K\xC3\xA4se\n")
        << QStringLiteral("<meta charset=koi8-r>") + kaese;
    QTest::newRow("HTML, <meta> of an unknown charset: the bytes decide")
        << QByteArray("Content-Type: text/html\n\n<meta charset=x-bogus>K\xC3\xA4se\n")
        << QStringLiteral("<meta charset=x-bogus>") + kaese;
    // Only the type decides whether <meta> counts. In koi8-r the two bytes of the umlaut would
    // come out as two other characters.
    QTest::newRow("plain text that shows a <meta> is not HTML")
        << QByteArray("Content-Type: text/plain\n\n<meta charset=koi8-r>K\xC3\xA4se\n")
        << QStringLiteral("<meta charset=koi8-r>") + kaese;
}

void RealMailTest::undeclaredBodyText()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, expected);
    QCOMPARE(parsed<Message>(message)->decodedText(), expected);
}

// RFC 6532: raw UTF-8 in display names, local parts and domains is read, not dropped.
void RealMailTest::utf8Addresses()
{
    auto m = parsed<Message>("From: Zo\xC3\xAB M\xC3\xBCller <zoe@example.org>, \"J\xC3\xB6rg\" <j\xC3\xB6rg@b\xC3\xBC"
                             "cher.example>\n\nx\n");
    const QVector<Types::Mailbox> from = m->from()->mailboxes();
    QCOMPARE(from.size(), 2);
    QCOMPARE(from.at(0).name(), QStringLiteral("Zo\u00EB M\u00FCller"));
    QCOMPARE(from.at(0).address(), QByteArray("zoe@example.org"));
    QCOMPARE(from.at(1).name(), QStringLiteral("J\u00F6rg"));
    // The second address is checked by its parts, which hold text: local part and domain keep
    // their umlauts, and the domain is not turned into its ASCII form.
    QCOMPARE(from.at(1).addrSpec().localPart, QStringLiteral("j\u00F6rg"));
    QCOMPARE(from.at(1).addrSpec().domain,
        QStringLiteral("b\u00FC"
                       "cher.example"));
}

// Text read as UTF-8 keeps that charset, so that it is written back whole, in encoded words.
void RealMailTest::undeclaredHeaderTextIsWrittenBack()
{
    auto m = parsed<Message>("Subject: \xE6\x97\xA5\xE6\x9C\xAC\n\nx\n");
    m->assemble();
    const QByteArray head = m->head();
    // Without the cast to uchar the check could not fail where char is signed, since a byte such
    // as 0xE6 would be negative and so below 0x80.
    QVERIFY2(std::all_of(head.cbegin(), head.cend(), [](char c) { return uchar(c) < 0x80; }), head.constData());
    QCOMPARE(parsed<Message>(m->encodedContent())->subject()->asUnicodeString(), QStringLiteral("\u65E5\u672C"));
}

// Read decoded, the message is written back in the encoding its entity declares, in canonical
// form (CR LF line ends).
void RealMailTest::encodedMessageIsWrittenInItsEncoding()
{
    auto m = parsed<Message>(
        "Content-Type: message/rfc822\nContent-Transfer-Encoding: base64\n\nU3ViamVjdDogaW4NCg0KaGVsbG8NCg==\n");
    // The subject was "in". Changing it proves that the body is built from the message inside and
    // not copied from the base64 text received.
    m->bodyAsMessage()->subject()->fromUnicodeString(QStringLiteral("out"), "us-ascii");
    m->assemble();
    const QByteArray wire = m->encodedContent();
    const QByteArray head("Content-Type: message/rfc822\nContent-Transfer-Encoding: base64\nMIME-Version: 1.0\n\n");
    // Checked first, because the next step cuts off the head by its length to get at the base64
    // body.
    QVERIFY(wire.startsWith(head));
    // The message inside gets a Content-Type and a MIME-Version from parsing and assembly too. Its
    // lines end in CR LF, while those of the outer head end in a plain line feed.
    QCOMPARE(QByteArray::fromBase64(wire.mid(head.size())),
        QByteArray(
            "Subject: out\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\nMIME-Version: 1.0\r\n\r\nhello\r\n"));
}

// A filter and a mail client must not read one message differently: a line that is neither a
// field nor a continuation ends the head, so the Content-Type behind it is either a field of
// its own or body text, never part of another field's name or value. Every byte value is tried
// in the places of such a line where it matters.
void RealMailTest::aLineThatIsNoFieldNeverHidesTheNextField()
{
    const QByteArray hidden("Content-Type: text/html");
    // An int counts, as a char could not reach 256 and the loop would not end.
    for (int value = 0; value < 256; ++value) {
        const char c = char(value);
        // The byte stands alone, inside a word, in front of a name, at its end, at the end of a
        // value, and between a blank and the colon. Some values make a proper line of it: ':' in
        // the second place gives the field "ab:cd", and a blank in the third a continuation of
        // From. That is why the checks below accept both outcomes.
        const QList<QByteArray> lines {QByteArray(1, c), "ab" + QByteArray(1, c) + "cd", QByteArray(1, c) + "ab: cd",
            "ab" + QByteArray(1, c) + ": cd", "ab: cd" + QByteArray(1, c), "ab " + QByteArray(1, c) + ": cd"};
        for (const QByteArray &line : lines) {
            const QByteArray raw = "From: a@example.org\n" + line + '\n' + hidden + "\n\n<p>x</p>\n";
            auto m = parsed<Message>(raw);
            const Headers::ContentType *ct = m->contentType(false);
            const bool isField = ct && ct->mimeType() == "text/html";
            // Percent codes keep a zero byte from cutting the failure message short and make
            // control characters visible.
            const QByteArray context = "line " + line.toPercentEncoding();
            // Either the Content-Type was read as a field, or it stands whole in the body together
            // with what follows it.
            QVERIFY2(isField || m->body().contains(hidden + "\n\n<p>x</p>"), context.constData());
            for (const Headers::Base *h : m->headers()) {
                const QByteArray name(h->type());
                // Catches the type swallowed by another field's value; the next line catches a
                // name that has run together with the broken line.
                QVERIFY2(!h->as7BitString(true).contains("text/html") || name == "Content-Type", context.constData());
                QVERIFY2(!name.contains("Content-Type") || name == "Content-Type", context.constData());
            }
            auto frozen = parsed<Message>(raw, true);
            QVERIFY2(frozen->encodedContent() == raw, context.constData());
        }
    }
}

QTEST_GUILESS_MAIN(RealMailTest)
#include "realmail_test.moc"
