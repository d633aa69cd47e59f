// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/message.h>
#include <velmo/reports.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using namespace Velmo::Reports;

namespace {

// A message of the mimekit corpus, parsed; null when it cannot be read.
std::unique_ptr<Message> corpusMessage(const QString &name)
{
    // Empty content stands for a file that could not be read. The callers must check for null
    // before they use the result.
    const QByteArray raw = TestSupport::corpusMessage(QStringLiteral("mimekit/") + name);
    if (raw.isEmpty()) {
        return nullptr;
    }
    return TestSupport::parsed<Message>(raw);
}

// A recipient as "action status final-type;final-text | diagnostic-type;diagnostic-text".
QString summary(const RecipientStatus &r)
{
    // The last five values go in with a single `arg` call, so a `%3` inside a diagnostic text is
    // not taken for a place marker. Empty values leave their separators behind: a failed recipient
    // without status or diagnostic reads `1  rfc822;a@x | ;`, with two spaces.
    return QStringLiteral("%1 %2 %3;%4 | %5;%6")
        .arg(int(r.action))
        .arg(QString::fromLatin1(r.status), QString::fromLatin1(r.finalRecipient.type), r.finalRecipient.text,
            QString::fromLatin1(r.diagnosticCode.type), r.diagnosticCode.text);
}

} // namespace

// The corpus tests read whole messages and find the report part inside them. The other data-driven
// tests pass bare report bodies straight to the parsers, so they need no files and can pin down
// single rules.
class ReportsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void corpusDeliveryStatus_data();
    void corpusDeliveryStatus();
    void deliveryStatusBody_data();
    void deliveryStatusBody();
    void xtextValues_data();
    void xtextValues();
    void corpusDisposition();
    void disposition_data();
    void disposition();
    void noReport();
};

void ReportsTest::corpusDeliveryStatus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reportingMta");
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QString>("returnedSubject");

    // The two spaces after the 1 mean that the status is empty. Two rows share this value because
    // both files must give the same recipient.
    const QString sprynet = QStringLiteral("1  rfc822;newsletter-request@imusic.com | x-local;500 (err.nosuchuser)");
    QTest::newRow("delivery-status") << QStringLiteral("delivery-status.txt") << QStringLiteral("dns;mm1")
                                     << QStringList {sprynet} << QStringLiteral("unsubscribe");
    QTest::newRow("trailing empty lines")
        << QStringLiteral("delivery-status-no-blank-line.txt") << QStringLiteral("dns;mm1") << QStringList {sprynet}
        << QStringLiteral("unsubscribe");
    // The Action field comes first here and must still end up in the same recipient as the
    // Final-Recipient after it: one entry is expected, not two. The empty last column leaves the
    // returned message unchecked.
    QTest::newRow("Action before Final-Recipient")
        << QStringLiteral("delivery-status2.txt") << QStringLiteral("dns;smtp-out.dis-hosting.net")
        << QStringList {QStringLiteral("1 5.0.0 rfc822;source@domain.com | ;")} << QString();
    // An entry without a final recipient still counts as a recipient. Its action is 0, the value
    // that an unknown action word gives as well.
    QTest::newRow("several empty lines, Original-Recipient only")
        << QStringLiteral("delivery-status-multiple-blank-lines.txt") << QStringLiteral("dns;someserver.com")
        << QStringList {QStringLiteral("0 5.5.0 ; | smtp;550 Requested action not taken")} << QString();
    QTest::newRow("recipient group nested in base64")
        << QStringLiteral("bounce.txt") << QStringLiteral("dns;hmail.jitbit.com")
        << QStringList {QStringLiteral(
               "1 5.1.1 rfc822;netec.test@netecgc.com | smtp;550 5.1.1 <netec.test@netecgc.com>: "
               "Recipient address rejected: User unknown")}
        << QString();
}

void ReportsTest::corpusDeliveryStatus()
{
    QFETCH(QString, file);
    QFETCH(QString, reportingMta);
    QFETCH(QStringList, recipients);
    QFETCH(QString, returnedSubject);
    // This has to precede the first read, because an unreadable file makes `corpusMessage` return
    // null and the check below fail.
    REQUIRE_CORPUS();
    const auto m = corpusMessage(file);
    QVERIFY(m);
    const DeliveryStatus ds = deliveryStatus(m.get());
    QVERIFY(ds.isValid());
    QCOMPARE(QString::fromLatin1(ds.reportingMta.type) + QLatin1Char(';') + ds.reportingMta.text, reportingMta);
    QStringList got;
    for (const RecipientStatus &r : ds.recipients) {
        got.append(summary(r));
    }
    QCOMPARE(got, recipients);
    // An empty subject means only that the row does not look at the returned message, not that the
    // report has none.
    if (!returnedSubject.isEmpty()) {
        Content *returned = reportedMessage(m.get());
        // Both pointers are checked before the subject is read through them. `m` must stay alive
        // for as long as the returned part is used.
        QVERIFY(returned && returned->bodyAsMessage());
        QCOMPARE(returned->bodyAsMessage()->subject()->asUnicodeString(), returnedSubject);
    }
}

void ReportsTest::deliveryStatusBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("recipients");

    // Shows several rules at once. The comments `(will retry)` and `(timeout)` are dropped, and
    // the fold in `451\n  try later` shrinks to one space. The capital in `Delivered` does not
    // matter and gives 3. The final recipient is the one shown, although an original recipient
    // stands before it.
    QTest::newRow("two recipients, folded diagnostic, dates")
        << QByteArray("Reporting-MTA: dns; mx.example.org\nArrival-Date: Tue, 1 Feb 2022 10:00:00 +0100\n\n"
                      "Original-Recipient: rfc822;joe@example.org\nFinal-Recipient: rfc822; joe@example.net\n"
                      "Action: delayed (will retry)\nStatus: 4.4.1 (timeout)\nDiagnostic-Code: smtp; 451\n  try later\n"
                      "Will-Retry-Until: Wed, 2 Feb 2022 10:00:00 +0100\n\n"
                      "Final-Recipient: rfc822; ann@example.net\nAction: Delivered\nStatus: 2.0.0\n")
        << QStringList {QStringLiteral("2 4.4.1 rfc822;joe@example.net | smtp;451 try later"),
               QStringLiteral("3 2.0.0 rfc822;ann@example.net | ;")};
    // A second Final-Recipient starts a new recipient even without an empty line. The unknown
    // X-Extra field must not start one or disturb the one it belongs to.
    QTest::newRow("recipients without empty lines")
        << QByteArray("Reporting-MTA: dns; mx\nFinal-Recipient: rfc822; a@x\nAction: failed\n"
                      "Final-Recipient: rfc822; b@x\nAction: expanded\nX-Extra: kept\n")
        << QStringList {QStringLiteral("1  rfc822;a@x | ;"), QStringLiteral("5  rfc822;b@x | ;")};
    // An action word outside the known set gives 0 but keeps the recipient. The `r` after `\xb6`
    // ends the escape; a hexadecimal digit in that place would be read as part of it.
    QTest::newRow("unknown action, UTF-8 text")
        << QByteArray("Final-Recipient: utf-8; j\xc3\xb6rg@x\nAction: bounced\n")
        << QStringList {QString::fromUtf8("0  utf-8;jörg@x | ;")};
    QTest::newRow("no fields") << QByteArray("just text\n\n\n") << QStringList();
}

void ReportsTest::deliveryStatusBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, recipients);
    const DeliveryStatus ds = parseDeliveryStatus(body);
    QStringList got;
    for (const RecipientStatus &r : ds.recipients) {
        got.append(summary(r));
    }
    QCOMPARE(got, recipients);
    // For these bodies, one recipient is what makes a status valid: `no fields` yields none and
    // must be invalid.
    QCOMPARE(ds.isValid(), !recipients.isEmpty());
}

// The values that RFC 3461 carries as xtext: the "rfc822" address of Original-Recipient (in
// both kinds of report) and the Original-Envelope-Id.
void ReportsTest::xtextValues_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    const QByteArray orcpt("Original-Recipient");
    const QByteArray envid("Original-Envelope-Id");
    QTest::newRow("+2B is a plus") << orcpt << QByteArray("rfc822;joe+2Btag@example.org")
                                   << QStringLiteral("joe+tag@example.org");
    // The type is compared without regard to case. The quotes belong to the address and stay,
    // while `+20` becomes a space and `+3D` an equals sign.
    QTest::newRow("+3D and +20, type in capitals")
        << orcpt << QByteArray("RFC822; \"a+20b\"+3Dc@x") << QStringLiteral("\"a b\"=c@x");
    QTest::newRow("a bare plus stays") << orcpt << QByteArray("rfc822;joe+tag@x") << QStringLiteral("joe+tag@x");
    // Xtext allows only capital hexadecimal digits, so `+2b` is no escape and is left as written.
    QTest::newRow("lower-case digits stay") << orcpt << QByteArray("rfc822;a+2bb@x") << QStringLiteral("a+2bb@x");
    // The value ends after one digit. The decoder must not read past the end, and it keeps the
    // incomplete escape.
    QTest::newRow("cut off at the end") << orcpt << QByteArray("rfc822;a@x+2") << QStringLiteral("a@x+2");
    // Decoding `+0D+0A` would put a line break into the address, so escapes for control characters
    // stay in their written form. The same goes for bytes above ASCII, such as `+C3+A9`.
    QTest::newRow("control and 8-bit escapes stay")
        << orcpt << QByteArray("rfc822;a+0D+0Ab+C3+A9@x") << QStringLiteral("a+0D+0Ab+C3+A9@x");
    QTest::newRow("other address types are not xtext")
        << orcpt << QByteArray("x-local;a+2Bb") << QStringLiteral("a+2Bb");
    // An envelope id has no type before it, so the whole value is decoded: `+2B` to a plus, `+3D`
    // to an equals sign, and the last `+2B` to a plus again.
    QTest::newRow("envelope id") << envid << QByteArray("QQ+2B1+3D+2B") << QStringLiteral("QQ+1=+");
}

void ReportsTest::xtextValues()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    const QByteArray field = name + ": " + value + '\n';
    // The tested field stands right after Reporting-MTA with no empty line. An Original-Recipient
    // there must open the recipient that the Final-Recipient then joins, while an envelope id must
    // stay with the fields of the whole message. Both ways exactly one recipient results.
    const DeliveryStatus ds
        = parseDeliveryStatus("Reporting-MTA: dns; mx\n" + field + "Final-Recipient: rfc822; f+2Bx@x\n");
    QCOMPARE(ds.recipients.size(), 1);
    const RecipientStatus &r = ds.recipients.first();
    // Final-Recipient is not xtext, so its `+2B` has to survive even though the type is rfc822.
    QCOMPARE(r.finalRecipient.text, QStringLiteral("f+2Bx@x"));
    if (name == "Original-Envelope-Id") {
        QCOMPARE(ds.originalEnvelopeId, expected);
        // The field list keeps the value as it was written, and only the named member is decoded.
        // `last()` finds it because the envelope id follows Reporting-MTA.
        QCOMPARE(ds.fields.last().value, QString::fromLatin1(value));
        return;
    }
    QCOMPARE(r.originalRecipient.text, expected);
    // Here `first()` is right, since the Original-Recipient is the field that opened this
    // recipient.
    QCOMPARE(r.fields.first().value, QString::fromLatin1(value));
    // The field alone is enough for the notification parser to fill in the original recipient,
    // even though a notification without a Final-Recipient is not valid.
    QCOMPARE(parseDispositionNotification(field).originalRecipient.text, expected);
}

void ReportsTest::corpusDisposition()
{
    REQUIRE_CORPUS();
    const auto m = corpusMessage(QStringLiteral("disposition-notification.txt"));
    QVERIFY(m);
    const DispositionNotification n = dispositionNotification(m.get());
    QVERIFY(n.isValid());
    QCOMPARE(n.reportingUserAgent, QStringLiteral("joes-pc.cs.example.com; Foomail 97.1"));
    QCOMPARE(n.finalRecipient.type, QByteArray("rfc822"));
    QCOMPARE(n.finalRecipient.text, QStringLiteral("Joe_Recipient@example.com"));
    // The identifier is stored without its angle brackets. That is why it can be compared directly
    // with the `identifier()` of the returned message further down.
    QCOMPARE(n.originalMessageId, QByteArray("199509192301.23456@example.org"));
    QCOMPARE(n.actionMode, MDN::ActionManual);
    QCOMPARE(n.sendingMode, MDN::SendingManual);
    QCOMPARE(n.type, MDN::MdnDisplayed);
    QVERIFY(n.modifiers.isEmpty());
    QCOMPARE(n.fields.size(), 5);
    Content *returned = reportedMessage(m.get());
    QVERIFY(returned && returned->bodyAsMessage());
    QCOMPARE(returned->bodyAsMessage()->messageID()->identifier(), n.originalMessageId);
}

// The enum values travel as int, which spares a metatype declaration for each enum.
void ReportsTest::disposition_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("sending");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<int>>("modifiers");

    // The Disposition value contains a comment and a fold, and it has spaces around its
    // separators. The known modifiers keep their written order and `bogus` is left out without
    // making the notification invalid.
    QTest::newRow("automatic, modifiers, comments")
        << QByteArray(
               "Final-Recipient: rfc822; a@x\nDisposition: Automatic-Action (by rule) / MDN-Sent-Automatically ;\n"
               " processed / error , expired, bogus\nError: disk full\n")
        << true << int(MDN::ActionAutomatic) << int(MDN::SendingAutomatic) << int(MDN::MdnProcessed)
        << QVector<int> {MDN::ModError, MDN::ModExpired};
    // A round trip: the body comes from the library's own writer and must give back the values it
    // was written with.
    QTest::newRow("written by this library")
        << MDN::dispositionNotificationBodyContent(QStringLiteral("b@x"), QByteArray(), QByteArray("<m@x>"),
               MDN::MdnDeleted, MDN::ActionManual, MDN::SendingAutomatic, {MDN::ModWarning}, QStringLiteral("careful"))
        << true << int(MDN::ActionManual) << int(MDN::SendingAutomatic) << int(MDN::MdnDeleted)
        << QVector<int> {MDN::ModWarning};
    // The unknown word `eaten` makes the notification invalid, yet both modes are still read. The
    // type stays at MdnDisplayed, so callers have to ask `isValid()` before they trust the type.
    QTest::newRow("unknown type") << QByteArray(
        "Final-Recipient: rfc822; a@x\nDisposition: manual-action/MDN-sent-manually; eaten\n")
                                  << false << int(MDN::ActionManual) << int(MDN::SendingManual)
                                  << int(MDN::MdnDisplayed) << QVector<int>();
    // The Disposition field is complete here; the absent Final-Recipient alone makes the result
    // invalid.
    QTest::newRow("no Final-Recipient") << QByteArray("Disposition: manual-action/MDN-sent-manually; displayed\n")
                                        << false << int(MDN::ActionManual) << int(MDN::SendingManual)
                                        << int(MDN::MdnDisplayed) << QVector<int>();
}

void ReportsTest::disposition()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(int, action);
    QFETCH(int, sending);
    QFETCH(int, type);
    QFETCH(QVector<int>, modifiers);
    const DispositionNotification n = parseDispositionNotification(body);
    QCOMPARE(n.isValid(), valid);
    QCOMPARE(int(n.actionMode), action);
    QCOMPARE(int(n.sendingMode), sending);
    QCOMPARE(int(n.type), type);
    QVector<int> got;
    for (const MDN::DispositionModifier m : n.modifiers) {
        got.append(int(m));
    }
    QCOMPARE(got, modifiers);
}

// A message without a report gives an invalid result or null, not an error. Null is accepted as
// input too, so a caller may pass on a failed lookup unchecked.
void ReportsTest::noReport()
{
    Message m;
    m.setContent("Subject: hi\n\nbody\n");
    m.parse();
    QVERIFY(!deliveryStatus(&m).isValid());
    QVERIFY(!dispositionNotification(&m).isValid());
    QVERIFY(!deliveryStatus(nullptr).isValid());
    QCOMPARE(reportedMessage(&m), nullptr);
    QCOMPARE(reportedMessage(nullptr), nullptr);
}

QTEST_GUILESS_MAIN(ReportsTest)
#include "reports_test.moc"
