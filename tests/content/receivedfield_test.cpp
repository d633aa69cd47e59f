// SPDX-License-Identifier: LGPL-2.1-or-later

// Assembly writes a received field that nobody read without making its header object where the
// field's text tells what the object would write. Each field must come out byte for byte as its
// object renders it: the same head is assembled once with every object made first and once
// without, and both give the expected line.

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// Every header object of @p c and of the entities below it, made.
void readAllFields(Content *c)
{
    // A list of entities still to visit takes the place of recursion. The order of visits does not
    // matter, since each entity is dealt with on its own.
    QVector<Content *> pending {c};
    while (!pending.isEmpty()) {
        Content *entity = pending.takeLast();
        // The result is dropped on purpose: the call is made because it creates the header
        // objects.
        entity->headers();
        pending += entity->contents();
    }
}

// Gives the multiparts of @p to the boundaries of those of @p from, a tree parsed from the same
// bytes: parsing draws a fresh one for the container of a uuencoded or yEnc body.
void sameBoundaries(Content *from, Content *to)
{
    // Both trees are walked in step, each entry pairing the entities at the same place.
    QVector<QPair<Content *, Content *>> pending {qMakePair(from, to)};
    while (!pending.isEmpty()) {
        const auto pair = pending.takeLast();
        Headers::ContentType *type = pair.first->contentType(false);
        // A boundary is set only where the two differ, so the other types of the second tree stay
        // as parsed. An entity without a Content-Type is passed over.
        if (type && type->isMultipart() && pair.second->contentType(false)->boundary() != type->boundary()) {
            pair.second->contentType(false)->setBoundary(type->boundary());
        }
        const QVector<Content *> fromContents = pair.first->contents();
        const QVector<Content *> toContents = pair.second->contents();
        // The index runs over the first tree and is used on the second without a check, so both
        // must have the same shape; this holds when they come from the same bytes.
        for (int i = 0; i < fromContents.size(); ++i) {
            pending.append(qMakePair(fromContents.at(i), toContents.at(i)));
        }
    }
}

// The head that @p raw assembles to, with every object made first when @p objects is set.
QByteArray assembledHead(const QByteArray &raw, bool objects)
{
    // The fields in raw must end with a line feed: the one added here is then the empty line that
    // ends the head.
    auto content = parsed<Content>(raw + "\nbody\n");
    if (objects) {
        readAllFields(content.get());
    }
    content->assemble();
    return content->head();
}

} // namespace

class ReceivedFieldTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writtenAsItsObjectWould_data();
    void writtenAsItsObjectWould();
    void sameAsObjectsAtStepBoundaries_data();
    void sameAsObjectsAtStepBoundaries();
    void corpusWrittenAsItsObjectsWould_data();
    void corpusWrittenAsItsObjectsWould();
};

void ReceivedFieldTest::writtenAsItsObjectWould_data()
{
    QTest::addColumn<QByteArray>("received");
    // The lines expected for these fields alone; the Content-Type that parsing adds is appended by
    // the test itself.
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << QByteArray("X-Mailer: Mailer 1.0\n") << QByteArray("X-Mailer: Mailer 1.0\n");
    QTest::newRow("no blank behind the colon") << QByteArray("X-Flag:yes\n") << QByteArray("X-Flag: yes\n");
    QTest::newRow("blank in front of the colon (obsolete)")
        << QByteArray("X-Flag : yes\n") << QByteArray("X-Flag: yes\n");
    // A field without a class of its own goes out under the name as received, while "SUBJECT" in
    // the next row takes the spelling of its class.
    QTest::newRow("a Generic keeps the case of its name")
        << QByteArray("x-spam-FLAG: YES\n") << QByteArray("x-spam-FLAG: YES\n");
    QTest::newRow("a text class writes its own name")
        << QByteArray("SUBJECT: hello\n") << QByteArray("Subject: hello\n");
    // Only the first blank behind the colon separates, and it is written in any case; further ones
    // belong to the value.
    QTest::newRow("a second blank is text") << QByteArray("X-Two:  two\n") << QByteArray("X-Two:  two\n");
    // The field behind it shows that only the empty one goes.
    QTest::newRow("empty, left out") << QByteArray("X-Empty:\nX-After: a\n") << QByteArray("X-After: a\n");
    // Of the three blanks one separates and two are the value, so this field is not empty and
    // stays.
    QTest::newRow("blanks only") << QByteArray("X-Blanks:   \n") << QByteArray("X-Blanks:   \n");
    // The fold and its tab become one blank. The joined line has 69 bytes, below the limit of 78,
    // and is not folded again.
    QTest::newRow("folded with a tab, unfolded")
        << QByteArray("Received: from a.example\n\tby b.example; Thu, 1 Jan 2026 00:00:00 +0000\n")
        << QByteArray("Received: from a.example by b.example; Thu, 1 Jan 2026 00:00:00 +0000\n");
    // The folds fall where they were, but with a blank for the tab. The first line has 75 bytes
    // and no room for the next word. The last word makes a line of 87 bytes, which stays whole
    // because it has no blank to fold at.
    QTest::newRow("folded, refolded at 78")
        << QByteArray("DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.org; s=sel;\n"
                      "\th=From:To:Subject:Date; bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\n"
                      "\tb=dGVzdCBzaWduYXR1cmUgdGhhdCBpcyBsb25nIGVub3VnaCB0byBiZSBmb2xkZWQgYXQgbGVhc3Qgb25jZQ==\n")
        << QByteArray("DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.org; s=sel;\n"
                      " h=From:To:Subject:Date; bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\n"
                      " b=dGVzdCBzaWduYXR1cmUgdGhhdCBpcyBsb25nIGVub3VnaCB0byBiZSBmb2xkZWQgYXQgbGVhc3Qgb25jZQ==\n");
    // Up to "kappa," the line has 74 bytes; with " lambda," it would have 82, so the fold goes in
    // front of that word.
    QTest::newRow("long, one line, folded")
        << QByteArray("X-List: alpha, beta, gamma, delta, epsilon, zeta, eta, theta, iota, kappa, lambda, mu\n")
        << QByteArray("X-List: alpha, beta, gamma, delta, epsilon, zeta, eta, theta, iota, kappa,\n"
                      " lambda, mu\n");
    // The "=20" at the start of the second line counts as the blank of a continuation.
    QTest::newRow("quoted-printable blank in front of a continuation")
        << QByteArray("X-Odd: a\n=20b\n") << QByteArray("X-Odd: a b\n");
    // The longest word checked against a fixed text; one byte more is tried in
    // sameAsObjectsAtStepBoundaries().
    QTest::newRow("a word of 900 bytes stays") << "X-Word: " + QByteArray(900, 'w') + '\n'
                                               << "X-Word: " + QByteArray(900, 'w') + '\n';
    // The object decodes the word and encodes it again in its own way, Q turning into B here, so
    // the received text cannot simply be copied.
    QTest::newRow("an encoded word") << QByteArray("Subject: =?UTF-8?Q?caf=C3=A9?= au lait\n")
                                     << QByteArray("Subject: =?UTF-8?B?Y2Fmw6k=?= au lait\n");
    // Written as it is, "=?" could be taken for the start of an encoded word, so the object
    // encodes it: "=" as =3D and "?" as =3F.
    QTest::newRow("=? that is no encoded word")
        << QByteArray("X-Eq: a=?b\n") << QByteArray("X-Eq: =?ISO-8859-1?Q?a=3D=3Fb?=\n");
    // Unfolded, a blank stands between the two characters, so there is nothing to encode.
    QTest::newRow("=? split by a fold") << QByteArray("X-Eq: a=\n ?b\n") << QByteArray("X-Eq: a= ?b\n");
    QTest::newRow("8-bit text") << QByteArray("X-Text: caf\xc3\xa9\n") << QByteArray("X-Text: =?UTF-8?B?Y2Fmw6k=?=\n");
    QTest::newRow("a CR in the value") << QByteArray("X-Cr: a\rb\n") << QByteArray("X-Cr: =?ISO-8859-1?Q?a=0Db?=\n");
    // A tab inside a line is part of the value and gets encoded as =09, unlike the tab of a fold,
    // which becomes a blank.
    QTest::newRow("a tab in the value") << QByteArray("X-Tab: a\tb\n") << QByteArray("X-Tab: =?ISO-8859-1?Q?a=09b?=\n");
    QTest::newRow("an 8-bit name") << QByteArray("X-\xc3\xa9: v\n") << QByteArray("X-\xc3\xa9: v\n");
    // "=?" inside an identifier is left alone, in contrast to the text fields above.
    QTest::newRow("identifiers") << QByteArray("References: <a.b@c.example> <d=?e?=@f> <g+h/i@j-k.example>\n")
                                 << QByteArray("References: <a.b@c.example> <d=?e?=@f> <g+h/i@j-k.example>\n");
    QTest::newRow("an identifier class writes its own name")
        << QByteArray("Message-Id: <1@x.example>\n") << QByteArray("Message-ID: <1@x.example>\n");
    QTest::newRow("identifiers folded, refolded")
        << QByteArray("In-Reply-To: <0123456789.abcdef@mail.example.org>\n\t<9876543210.fedcba@mail.example.org>\n")
        << QByteArray("In-Reply-To: <0123456789.abcdef@mail.example.org>\n <9876543210.fedcba@mail.example.org>\n");
    QTest::newRow("identifiers with commas")
        << QByteArray("References: <a@b>,<c@d>\n") << QByteArray("References: <a@b> <c@d>\n");
    QTest::newRow("identifiers two blanks apart")
        << QByteArray("References: <a@b>  <c@d>\n") << QByteArray("References: <a@b> <c@d>\n");
    QTest::newRow("an identifier with a comment")
        << QByteArray("Message-ID: <a@b> (mailer)\n") << QByteArray("Message-ID: <a@b>\n");
    // Quotes go where the local part needs none, and the next row shows them added, since two dots
    // in a row are allowed only inside quotes.
    QTest::newRow("an identifier with a quoted local part")
        << QByteArray("Message-ID: <\"a\"@b>\n") << QByteArray("Message-ID: <a@b>\n");
    QTest::newRow("an identifier with two dots in a row")
        << QByteArray("Message-ID: <a..b@c>\n") << QByteArray("Message-ID: <\"a..b\"@c>\n");
    QTest::newRow("an identifier with 8-bit bytes")
        << QByteArray("Message-ID: <caf\xc3\xa9@b>\n") << QByteArray("Message-ID: <\"caf\xc3\xa9\"@b>\n");
    QTest::newRow("mailboxes") << QByteArray("To: a@b.example, Ann Lee <ann.lee@c.example>, x+y@d\n")
                               << QByteArray("To: a@b.example, Ann Lee <ann.lee@c.example>, x+y@d\n");
    QTest::newRow("mailboxes folded, refolded")
        << QByteArray("Cc: Alpha Beta <alpha.beta@lists.example.org>,\n\tGamma Delta <gamma.delta@lists.example.org>\n")
        << QByteArray("Cc: Alpha Beta <alpha.beta@lists.example.org>,\n Gamma Delta <gamma.delta@lists.example.org>\n");
    QTest::newRow("a mailbox class writes its own name")
        << QByteArray("FROM: Ann <a@b>\n") << QByteArray("From: Ann <a@b>\n");
    QTest::newRow("a quoted display name")
        << QByteArray("From: \"Ann Lee\" <a@b>\n") << QByteArray("From: Ann Lee <a@b>\n");
    QTest::newRow("an address alone in angle brackets") << QByteArray("To: <a@b>\n") << QByteArray("To: a@b\n");
    QTest::newRow("mailboxes without a blank after the comma")
        << QByteArray("To: a@b,c@d\n") << QByteArray("To: a@b, c@d\n");
    // The name is decoded and encoded anew, in Latin-1 here, where the two bytes C3 AB become the
    // single byte EB.
    QTest::newRow("an encoded display name")
        << QByteArray("From: =?UTF-8?Q?Zo=C3=AB?= <z@b>\n") << QByteArray("From: =?ISO-8859-1?Q?Zo=EB?= <z@b>\n");
    QTest::newRow("a display name that looks encoded")
        << QByteArray("From: a=?b <z@b>\n") << QByteArray("From: =?ISO-8859-1?Q?a=3D=3Fb?= <z@b>\n");
    QTest::newRow("a display name with =")
        << QByteArray("From: Ann=Lee <a@b>\n") << QByteArray("From: \"Ann=Lee\" <a@b>\n");
    // One field of each kind that holds a domain: mailbox, identifier and path all put the
    // brackets around the address.
    QTest::newRow("an IPv4 domain, written as a literal")
        << QByteArray("To: a@192.0.2.1\nMessage-ID: <x@192.0.2.1>\nReturn-Path: <b@192.0.2.1>\n")
        << QByteArray("To: a@[192.0.2.1]\nMessage-ID: <x@[192.0.2.1]>\nReturn-Path: <b@[192.0.2.1]>\n");
    QTest::newRow("a group") << QByteArray("To: team: a@b, c@d;\n") << QByteArray("To: team: a@b, c@d;\n");
    // The comment is not dropped as it is for an identifier, but becomes the display name.
    QTest::newRow("a mailbox with a comment") << QByteArray("To: a@b (Ann)\n") << QByteArray("To: Ann <a@b>\n");
    QTest::newRow("a path") << QByteArray("Return-Path: <bounce+x=y@b.example>\n")
                            << QByteArray("Return-Path: <bounce+x=y@b.example>\n");
    QTest::newRow("a path without angle brackets")
        << QByteArray("return-path: a@b\n") << QByteArray("Return-Path: <a@b>\n");
    QTest::newRow("a version") << QByteArray("Mime-Version: 1.0\n") << QByteArray("MIME-Version: 1.0\n");
    QTest::newRow("a version with a comment")
        << QByteArray("MIME-Version: 1.0 (produced by a mailer)\n") << QByteArray("MIME-Version: 1.0\n");
    // The version is cut to what could be read of it, and the field behind it is not affected.
    QTest::newRow("a version of two dots in a row")
        << QByteArray("MIME-Version: 1..0\nX-After: a\n") << QByteArray("MIME-Version: 1\nX-After: a\n");
    QTest::newRow("a structured field") << QByteArray("to: \"A B\" <a@example.org>\n")
                                        << QByteArray("To: A B <a@example.org>\n");
}

void ReceivedFieldTest::writtenAsItsObjectWould()
{
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, written);
    // Parsing gives an entity without a Content-Type the default one, which assembly writes last.
    written += "Content-Type: text/plain; charset=\"us-ascii\"\n";
    // The objects come first: a failure here means that the expected line is wrong for them, while
    // a failure of the next line alone points to the way that makes no objects.
    QCOMPARE(assembledHead(received, true), written);
    QCOMPARE(assembledHead(received, false), written);
}

// The values are checked 16 bytes a step: what decides must count wherever it stands.
void ReceivedFieldTest::sameAsObjectsAtStepBoundaries_data()
{
    QTest::addColumn<QByteArray>("received");

    const QByteArray fifteen(15, 'x');
    // The "=" is the 16th byte of the value and ends the first step, and the "?" opens the second,
    // so neither step holds the pair.
    QTest::newRow("=? across two steps") << "X-Eq: " + fifteen + "=?y\n";
    // The value has 33 bytes: the "=" is the last byte of the second step and the "?" is left over
    // behind it.
    QTest::newRow("=? in the bytes behind the steps") << "X-Eq: " + fifteen + fifteen + "a=?\n";
    QTest::newRow("8-bit byte in the second step") << "X-Text: " + fifteen + "ab\xe9\n";
    QTest::newRow("DEL in a step") << "X-Text: " + fifteen + fifteen + "\x7f" + fifteen + '\n';
    QTest::newRow("a word of 901 bytes") << "X-Word: " + QByteArray(901, 'w') + '\n';
    QTest::newRow("a word of 901 bytes behind blanks") << "X-Word: a b " + QByteArray(901, 'w') + " c\n";
    QTest::newRow("a word of 901 bytes ending a step")
        << "X-Word: " + QByteArray(5, 'w') + ' ' + QByteArray(901, 'w') + '\n';
    // Each word keeps to the 900 bytes and only both together exceed them, so the count has to
    // start again at a blank.
    QTest::newRow("words of 900 bytes") << "X-Word: " + QByteArray(900, 'w') + ' ' + QByteArray(900, 'w') + '\n';
    // Twelve times 12 bytes and "end" make a value of 147 bytes, which has to be folded, with
    // commas, blanks and escaped quotes inside quoted strings near the folds.
    QTest::newRow("quotes and backslashes where the folds fall")
        << "X-Quoted: " + QByteArray("\"a, b\\\" c\", ").repeated(12) + "end\n";
}

void ReceivedFieldTest::sameAsObjectsAtStepBoundaries()
{
    QFETCH(QByteArray, received);
    // No text is fixed for these rows; the head written from objects is the measure for the one
    // written without.
    QCOMPARE(assembledHead(received, false), assembledHead(received, true));
}

void ReceivedFieldTest::corpusWrittenAsItsObjectsWould_data()
{
    QTest::addColumn<QString>("file");
    // One row for each file, so a failure names its message and the others still run.
    for (const QString &file : TestSupport::corpusMessageFiles()) {
        QTest::newRow(file.toUtf8().constData()) << file;
    }
}

void ReceivedFieldTest::corpusWrittenAsItsObjectsWould()
{
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    const QByteArray raw = TestSupport::corpusMessage(file);
    auto rendered = parsed<Message>(raw);
    readAllFields(rendered.get());
    rendered->assemble();
    auto unread = parsed<Message>(raw);
    // Has to stand between the parse and the assembly of the second tree, as assembly writes the
    // boundaries into the text. Without it, messages with uuencoded or yEnc files would differ by
    // their random boundaries alone.
    sameBoundaries(rendered.get(), unread.get());
    unread->assemble();
    // The whole message is compared, so the heads of nested entities and the bodies count too.
    QCOMPARE(unread->encodedContent(true), rendered->encodedContent(true));
}

QTEST_GUILESS_MAIN(ReceivedFieldTest)
#include "receivedfield_test.moc"
