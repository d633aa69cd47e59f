// SPDX-License-Identifier: LGPL-2.1-or-later

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// A multipart/mixed message with the given parts, each a head and a body.
QByteArray mixed(const QList<QByteArray> &parts, const QByteArray &type = "multipart/mixed")
{
    // The boundary is appended here, so a type may bring parameters of its own but no boundary. A
    // part that itself is a multipart needs a different boundary, or its delimiter lines would end
    // the outer part.
    QByteArray raw = "Content-Type: " + type + "; boundary=\"b\"\n\n";
    for (const QByteArray &part : parts) {
        raw += "--b\n" + part + "\n";
    }
    return raw + "--b--\n";
}

} // namespace

// Checks the classification functions of util.h on messages parsed from raw text. Qt Test calls
// each slot ending in _data first and then runs the slot of the same name once per row, so the
// column names and types must match the QFETCH lines.
class ClassificationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nullArguments();
    void cryptoPart_data();
    void cryptoPart();
    void attachment_data();
    void attachment();
    void attachmentOfSinglePart();
    void attachmentSearch_data();
    void attachmentSearch();
    void invitation();
    void signedAndEncrypted_data();
    void signedAndEncrypted();
};

// A null content must be answered with false by each of these functions, so that callers need not
// test the pointer first.
void ClassificationTest::nullArguments()
{
    QVERIFY(!isCryptoPart(nullptr));
    QVERIFY(!isAttachment(nullptr));
    QVERIFY(!hasAttachment(nullptr));
    QVERIFY(!isInvitation(nullptr));
    QVERIFY(!hasInvitation(nullptr));
    QVERIFY(!isSigned(nullptr));
    QVERIFY(!isEncrypted(nullptr));
}

// Each head ends in one line feed; cryptoPart() adds the blank line and the body. The rows show
// that an octet-stream part is judged by its file name, and other parts by media type and subtype
// together.
void ClassificationTest::cryptoPart_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("crypto");

    QTest::newRow("pgp signature in mixed case") << QByteArray("Content-Type: application/PGP-Signature\n") << true;
    QTest::newRow("pgp encrypted") << QByteArray("Content-Type: application/pgp-encrypted\n") << true;
    QTest::newRow("pkcs7 mime") << QByteArray("Content-Type: application/pkcs7-mime\n") << true;
    QTest::newRow("x-pkcs7 signature") << QByteArray("Content-Type: application/x-pkcs7-signature\n") << true;
    QTest::newRow("octet-stream named Encrypted.ASC")
        << QByteArray("Content-Type: application/octet-stream\n"
                      "Content-Disposition: inline; filename=\"Encrypted.ASC\"\n")
        << true;
    QTest::newRow("octet-stream named msg.asc")
        << QByteArray("Content-Type: application/octet-stream\nContent-Disposition: inline; filename=msg.asc\n")
        << true;
    // The extension .asc alone is not enough: msg.asc and Encrypted.ASC count, this name does not.
    QTest::newRow("octet-stream named data.asc")
        << QByteArray("Content-Type: application/octet-stream\nContent-Disposition: inline; filename=data.asc\n")
        << false;
    QTest::newRow("octet-stream without disposition")
        << QByteArray("Content-Type: application/octet-stream\n") << false;
    // The subtype would fit, but isCryptoPart() wants the media type to be application as well.
    // isSigned() is looser, as a row of signedAndEncrypted_data() shows.
    QTest::newRow("signature subtype of another media type")
        << QByteArray("Content-Type: text/pgp-signature\n") << false;
    QTest::newRow("pdf") << QByteArray("Content-Type: application/pdf\n") << false;
}

void ClassificationTest::cryptoPart()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, crypto);
    // The text part comes first so that the part under test is at index 1, away from the place of
    // the message's main text.
    auto m = parsed<Message>(mixed({"\ntext", head + "\ndata"}));
    QCOMPARE(isCryptoPart(m->contents().at(1)), crypto);

    // A content with no header at all must give false too, not only one with an unsuitable type.
    Content bare;
    QVERIFY(!isCryptoPart(&bare));
}

// The columns first and second hold the expected answer for the same part at index 0 and index 1
// of a multipart/mixed message. They differ only for text, which at index 0 is the message's own
// text in spite of its disposition.
void ClassificationTest::attachment_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("second");

    QTest::newRow("text with attachment disposition")
        << QByteArray("Content-Type: text/plain\nContent-Disposition: attachment\n") << false << true;
    QTest::newRow("inline text") << QByteArray("Content-Type: text/plain\nContent-Disposition: inline\n") << false
                                 << false;
    QTest::newRow("message/rfc822 without disposition") << QByteArray("Content-Type: message/rfc822\n") << true << true;
    // Disposition and file name both speak for an attachment here, yet a signature part is not
    // reported as one.
    QTest::newRow("signature with file name")
        << QByteArray("Content-Type: application/pgp-signature; name=\"sig.asc\"\n"
                      "Content-Disposition: attachment; filename=\"sig.asc\"\n")
        << false << false;
    // The name parameter of Content-Type is enough without a disposition; the image row that has
    // neither name nor disposition expects false.
    QTest::newRow("image with type name") << QByteArray("Content-Type: image/png; name=\"a.png\"\n") << true << true;
    QTest::newRow("image with disposition file name")
        << QByteArray("Content-Type: image/png\nContent-Disposition: inline; filename=\"a.png\"\n") << true << true;
    QTest::newRow("image without disposition") << QByteArray("Content-Type: image/png\n") << false << false;
    QTest::newRow("multipart with attachment disposition")
        << QByteArray("Content-Type: multipart/mixed; boundary=\"c\"\nContent-Disposition: attachment\n") << false
        << false;
}

void ClassificationTest::attachment()
{
    // The body added to the head below is a complete multipart body for boundary c, which the
    // multipart row needs. For the other rows the same lines are plain content.
    QFETCH(QByteArray, head);
    QFETCH(bool, first);
    QFETCH(bool, second);

    // The same part as first part (the message's text when it is text) and as second part.
    const QByteArray part = head + "\n--c\n\nx\n--c--";
    auto m = parsed<Message>(mixed({part, part}));
    QCOMPARE(isAttachment(m->contents().at(0)), first);
    QCOMPARE(isAttachment(m->contents().at(1)), second);
    // The enclosing multipart/mixed message is a container and must not count as an attachment,
    // whatever its parts are.
    QVERIFY(!isAttachment(m.get()));
}

// Here the message itself is the only part. Its text has an attachment disposition and a file
// name, and both isAttachment() on the message and hasAttachment() must say yes.
void ClassificationTest::attachmentOfSinglePart()
{
    auto m = parsed<Message>("Content-Type: text/plain\nContent-Disposition: attachment; filename=\"a.txt\"\n\ntext\n");
    QVERIFY(isAttachment(m.get()));
    QVERIFY(hasAttachment(m.get()));
}

void ClassificationTest::attachmentSearch_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("expected");

    // The same image, with attachment disposition and file name, goes into several structures, so
    // a differing result comes from the container: found in mixed, even nested, but not in
    // related.
    const QByteArray image = "Content-Type: image/png\nContent-Disposition: attachment; filename=\"i.png\"\n\npng";
    QTest::newRow("image inside related inside alternative") << mixed(
        {"Content-Type: text/plain\n\ntext",
            "Content-Type: multipart/related; boundary=\"r\"\n\n--r\nContent-Type: text/html\n\n<img>\n--r\n" + image
                + "\n--r--"},
        "multipart/alternative") << false;
    QTest::newRow("image in mixed") << mixed({"\ntext", image}) << true;
    QTest::newRow("nested mixed") << mixed(
        {"\ntext", "Content-Type: multipart/mixed; boundary=\"n\"\n\n--n\n" + image + "\n--n--"})
                                  << true;
    QTest::newRow("text only") << mixed({"\ntext", "Content-Type: text/html\n\n<p>"}) << false;
    // Without an outer alternative the answer stays false, so it is the related container that
    // hides the image.
    QTest::newRow("related at the top") << mixed({"Content-Type: text/html\n\n<img>", image}, "multipart/related")
                                        << false;
}

void ClassificationTest::attachmentSearch()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, expected);
    auto m = parsed<Message>(raw);
    QCOMPARE(Velmo::hasAttachment(m.get()), expected);
}

void ClassificationTest::invitation()
{
    // The type is written Text/Calendar to check that case is ignored. isInvitation() judges just
    // the content it is given, hence false for the multipart/alternative message, while
    // hasInvitation() also finds the calendar part below it.
    auto m = parsed<Message>(
        mixed({"Content-Type: text/plain\n\ntext", "Content-Type: Text/Calendar; method=REQUEST\n\nBEGIN"},
            "multipart/alternative"));
    QVERIFY(!isInvitation(m.get()));
    QVERIFY(isInvitation(m->contents().at(1)));
    QVERIFY(hasInvitation(m.get()));
    QVERIFY(!hasInvitation(m->contents().at(0)));

    // Asking creates an empty Content-Type, which the assembled head leaves out.
    Content bare;
    // This call has to come before the two checks below, which look at the header it leaves
    // behind.
    QVERIFY(!hasInvitation(&bare));
    QVERIFY(bare.contentType(false));
    QVERIFY(bare.contentType(false)->isEmpty());
    QVERIFY(!isInvitation(&bare));
}

void ClassificationTest::signedAndEncrypted_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<bool>("isEncrypted");

    // The protocol parameter travels in the type argument, and mixed() puts the boundary after it.
    QTest::newRow("multipart/signed") << mixed({"\ntext", "Content-Type: application/pgp-signature\n\nsig"},
        "multipart/signed; protocol=\"application/pgp-signature\"")
                                      << true << false;
    QTest::newRow("multipart/encrypted") << mixed(
        {"Content-Type: application/pgp-encrypted\n\nVersion: 1", "Content-Type: application/octet-stream\n\nx"},
        "multipart/encrypted") << false << true;
    // A pkcs7-mime part counts as encrypted and not as signed, here as the whole message and
    // further down as a part of an alternative.
    QTest::newRow("single pkcs7-mime") << QByteArray("Content-Type: application/pkcs7-mime\n\ndata") << false << true;
    QTest::newRow("signature subtype of another media type")
        << QByteArray("Content-Type: foo/x-pkcs7-signature\n\ndata") << true << false;
    QTest::newRow("signature as first part of mixed")
        << mixed({"Content-Type: application/pgp-signature\n\nsig", "\ntext"}) << true << false;
    // A signature part at this place makes the message signed, as the row above shows, but a
    // nested multipart/signed does not.
    QTest::newRow("multipart/signed as first part of mixed")
        << mixed({"Content-Type: multipart/signed; boundary=\"s\"\n\n--s\n\ntext\n--s--", "\ntext"}) << false << false;
    QTest::newRow("encrypted part inside alternative")
        << mixed({"\ntext", "Content-Type: application/pkcs7-mime\n\ndata"}, "multipart/alternative") << false << true;
    QTest::newRow("plain text") << QByteArray("\ntext") << false << false;
    QTest::newRow("inline OpenPGP signature")
        << QByteArray("\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ntext\n-----BEGIN PGP SIGNATURE-----\nx\n"
                      "-----END PGP SIGNATURE-----\n")
        << true << false;
    // The soft line break of quoted-printable splits the armor line: "MESSAGE=" and "-----" join
    // to the full line only after decoding. The row fails if the encoded body is searched. The
    // line of text before it shows that the armor need not open the body.
    QTest::newRow("inline OpenPGP message after a line of text, quoted-printable") << QByteArray(
        "Content-Transfer-Encoding: quoted-printable\n\nSee below.\n-----BEGIN PGP MESSAGE=\n-----\n\nhQEM\n")
                                                                                   << false << true;
    QTest::newRow("inline OpenPGP in the text of an alternative")
        << mixed({"\n-----BEGIN PGP MESSAGE-----\nhQEM", "Content-Type: text/html\n\n<p>x"}, "multipart/alternative")
        << false << true;
    // The quote prefix moves the armor away from the line start, so a reply quoting a signed or
    // encrypted mail is neither.
    QTest::newRow("armor line quoted, not at a line start")
        << QByteArray("\n> -----BEGIN PGP SIGNED MESSAGE-----\n> -----BEGIN PGP MESSAGE-----\n") << false << false;
    // The armor is at a line start here, but in an attached text part, which must not decide about
    // the message.
    QTest::newRow("armor line in an attachment")
        << mixed({"\ntext", "Content-Type: text/plain\nContent-Disposition: attachment\n\n-----BEGIN PGP MESSAGE-----"})
        << false << false;
}

void ClassificationTest::signedAndEncrypted()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, isSigned);
    QFETCH(bool, isEncrypted);
    auto m = parsed<Message>(raw);
    // The qualification is needed: QFETCH declares local variables named isSigned and isEncrypted,
    // which hide the functions.
    QCOMPARE(Velmo::isSigned(m.get()), isSigned);
    QCOMPARE(Velmo::isEncrypted(m.get()), isEncrypted);
}

// Runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(ClassificationTest)
#include "classification_test.moc"
