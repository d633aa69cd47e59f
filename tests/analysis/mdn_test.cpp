// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/mdn.h>

#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

using namespace Velmo;
using namespace Velmo::MDN;
using Modifiers = QVector<DispositionModifier>;
// Checks the texts the MDN functions produce: the body of a disposition notification, the
// human-readable description and the tokens of the enumerations. The tests are mostly
// table-driven: QTest runs each _data function first and then the test of the same name once per
// row. Enumerators travel through the tables as int and are cast back before the call, while the
// vector of modifiers is declared as a metatype here so that it can be a column itself. The
// Reporting-UA line depends on the host, so one test compares it alone and the others cut it off
// with fieldsAfterReportingUA().
Q_DECLARE_METATYPE(Modifiers)

class MdnTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportingUserAgent();
    void body_data();
    void body();
    void lineBreaksInValues();
    void descriptionFor_data();
    void descriptionFor();
    void descriptionForUnknownType();
    void tokens_data();
    void tokens();
};

// The body after its Reporting-UA line.
static QByteArray fieldsAfterReportingUA(const QByteArray &body) { return body.mid(body.indexOf('\n') + 1); }

void MdnTest::reportingUserAgent()
{
    // The array is zeroed and gethostname() is told one byte less than its size, because a name
    // that is cut short need not be terminated. The last byte thus stays NUL and the QByteArray
    // built from host below ends inside the array.
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    const QByteArray body = dispositionNotificationBodyContent(
        QStringLiteral("a@b.c"), QByteArray(), QByteArray(), MdnDisplayed, ActionManual, SendingManual);
    // The comparison takes in the LF, so it also shows that the line is ended. Without any LF,
    // indexOf() gives -1 and left(0) an empty array, which fails. The version is spelled out, so a
    // new library version needs a change here as well.
    QCOMPARE(body.left(body.indexOf('\n') + 1), "Reporting-UA: " + QByteArray(host) + "; Velmo 5.24.4\n");
}

// The columns stand in the order of the parameters of dispositionNotificationBodyContent(), with
// the expected fields last. Each row must stream its values in just this order and with these
// types, since QTest matches them to the columns by position.
void MdnTest::body_data()
{
    QTest::addColumn<QString>("finalRecipient");
    QTest::addColumn<QByteArray>("originalRecipient");
    QTest::addColumn<QByteArray>("originalMessageId");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("actionMode");
    QTest::addColumn<int>("sendingMode");
    QTest::addColumn<Modifiers>("modifiers");
    QTest::addColumn<QString>("special");
    QTest::addColumn<QByteArray>("expected");

    const QString recipient = QStringLiteral("joe@example.com");
    // An empty original recipient and an empty message ID write no field at all, rather than a
    // field without a value.
    QTest::newRow("displayed, minimal") << recipient << QByteArray() << QByteArray() << int(MdnDisplayed)
                                        << int(ActionManual) << int(SendingManual) << Modifiers() << QString()
                                        << QByteArray("Final-Recipient: rfc822; joe@example.com\n"
                                                      "Disposition: manual-action/MDN-sent-manually; displayed\n");
    // Fixes the order of the fields: original recipient, final recipient, message ID, disposition.
    // The original recipient is passed with its "rfc822;" already in place and copied, whereas the
    // final recipient is a bare address that gets this prefix from the function.
    QTest::newRow("all fields, automatic")
        << recipient << QByteArray("rfc822; joe@example.org") << QByteArray("<123@example.org>") << int(MdnDeleted)
        << int(ActionAutomatic) << int(SendingAutomatic) << Modifiers() << QString()
        << QByteArray("Original-Recipient: rfc822; joe@example.org\n"
                      "Final-Recipient: rfc822; joe@example.com\n"
                      "Original-Message-ID: <123@example.org>\n"
                      "Disposition: automatic-action/MDN-sent-automatically; deleted\n");
    // Without a final recipient its whole line is left out, "rfc822;" included, and the
    // Disposition field stands alone.
    QTest::newRow("no final recipient") << QString() << QByteArray() << QByteArray() << int(MdnDispatched)
                                        << int(ActionManual) << int(SendingManual) << Modifiers() << QString()
                                        << QByteArray("Disposition: manual-action/MDN-sent-manually; dispatched\n");
    // The modifiers follow the type behind a slash and are joined by commas in the order of the
    // vector. ModError makes the special text an Error field, and the LF that ends "disk full\n"
    // is dropped, so no empty line follows the field.
    QTest::newRow("error modifier writes Error")
        << recipient << QByteArray() << QByteArray() << int(MdnProcessed) << int(ActionManual) << int(SendingManual)
        << Modifiers {ModError, ModExpired} << QStringLiteral("disk full\n")
        << QByteArray("Final-Recipient: rfc822; joe@example.com\n"
                      "Disposition: manual-action/MDN-sent-manually; processed/error,expired\n"
                      "Error: disk full\n");
    // The type takes precedence over the modifier when the field is chosen: MdnFailed gives
    // Failure although ModWarning is set, and the modifier still shows up in the Disposition line.
    QTest::newRow("failed writes Failure, not Warning")
        << recipient << QByteArray() << QByteArray() << int(MdnFailed) << int(ActionManual) << int(SendingManual)
        << Modifiers {ModWarning} << QStringLiteral("no route")
        << QByteArray("Final-Recipient: rfc822; joe@example.com\n"
                      "Disposition: manual-action/MDN-sent-manually; failed/warning\n"
                      "Failure: no route\n");
    // A warning modifier writes its field even when there is no text, which leaves the blank
    // behind the colon. ModWarning need not be the first modifier to have this effect.
    QTest::newRow("warning with empty text")
        << recipient << QByteArray() << QByteArray() << int(MdnDenied) << int(ActionManual) << int(SendingManual)
        << Modifiers {ModSuperseded, ModWarning} << QString()
        << QByteArray("Final-Recipient: rfc822; joe@example.com\n"
                      "Disposition: manual-action/MDN-sent-manually; denied/superseded,warning\n"
                      "Warning: \n");
    // 7 and 6 lie inside the ranges of their enumerations but have no token.
    QTest::newRow("values without tokens keep their separators")
        << recipient << QByteArray() << QByteArray() << 7 << int(ActionManual) << int(SendingManual)
        << Modifiers {DispositionModifier(6), ModMailboxTerminated} << QString()
        << QByteArray("Final-Recipient: rfc822; joe@example.com\n"
                      "Disposition: manual-action/MDN-sent-manually; /,mailbox-terminated\n");
    // Only the word with the non-ASCII letter is encoded: the UTF-8 bytes 4A C3 B6 72 67 of the
    // name become SsO2cmc= in base64, and the address behind it stays readable.
    QTest::newRow("non-ASCII recipient in UTF-8 words")
        << QStringLiteral("Jörg <j@example.com>") << QByteArray() << QByteArray() << int(MdnDisplayed)
        << int(ActionManual) << int(SendingManual) << Modifiers() << QString()
        << QByteArray("Final-Recipient: rfc822; =?utf-8?B?SsO2cmc=?= <j@example.com>\n"
                      "Disposition: manual-action/MDN-sent-manually; displayed\n");
    // Only one trailing LF is dropped; the second is encoded rather than ending the field.
    QTest::newRow("two trailing LFs in the text")
        << recipient << QByteArray() << QByteArray() << int(MdnFailed) << int(ActionManual) << int(SendingManual)
        << Modifiers() << QStringLiteral("oops\n\n")
        << QByteArray("Final-Recipient: rfc822; joe@example.com\n"
                      "Disposition: manual-action/MDN-sent-manually; failed\n"
                      "Failure: =?utf-8?B?b29wcwo=?=\n");
}

void MdnTest::body()
{
    QFETCH(QString, finalRecipient);
    QFETCH(QByteArray, originalRecipient);
    QFETCH(QByteArray, originalMessageId);
    QFETCH(int, type);
    QFETCH(int, actionMode);
    QFETCH(int, sendingMode);
    QFETCH(Modifiers, modifiers);
    QFETCH(QString, special);
    QFETCH(QByteArray, expected);
    // The casts also carry numbers that have no enumerator, such as the type 7 of one row, so the
    // function has to cope with them.
    const QByteArray body = dispositionNotificationBodyContent(finalRecipient, originalRecipient, originalMessageId,
        DispositionType(type), ActionMode(actionMode), SendingMode(sendingMode), modifiers, special);
    QCOMPARE(fieldsAfterReportingUA(body), expected);
}

void MdnTest::lineBreaksInValues()
{
    // Each value tries to end its field and forge a field of its own.
    const QByteArray body = dispositionNotificationBodyContent(QStringLiteral("a@b.c\r\nDisposition: forged"),
        QByteArray("rfc822; x@y.z\nDisposition: forged"), QByteArray("<1@y.z>\r\n\r\nforged"), MdnFailed, ActionManual,
        SendingManual, Modifiers(), QStringLiteral("reason\nDisposition: forged\n"));
    // The two kinds of value are treated differently. In the byte arrays each CR or LF becomes one
    // blank, so the four bytes "\r\n\r\n" leave four blanks. The strings are split at blanks and a
    // word that holds a line break is encoded whole: "reason\nDisposition:" is one word and ends
    // up in base64, while "forged" behind the blank stays plain. The LF at the end of the special
    // text is dropped before that. Either way the body keeps its five lines.
    QCOMPARE(fieldsAfterReportingUA(body),
        QByteArray("Original-Recipient: rfc822; x@y.z Disposition: forged\n"
                   "Final-Recipient: rfc822; =?utf-8?B?YUBiLmMNCkRpc3Bvc2l0aW9uOg==?= forged\n"
                   "Original-Message-ID: <1@y.z>    forged\n"
                   "Disposition: manual-action/MDN-sent-manually; failed\n"
                   "Failure: =?utf-8?B?cmVhc29uCkRpc3Bvc2l0aW9uOg==?= forged\n"));
}

void MdnTest::descriptionFor_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // The ${...} placeholders are part of the expected result: descriptionFor() returns them
    // unfilled, so changing a name here means changing what its callers have to replace.
    const QString start = QStringLiteral("The message sent on ${date} to ${to} with subject \"${subject}\" has been ");
    QTest::newRow("displayed") << int(MdnDisplayed)
                               << start
            + QStringLiteral("displayed. This is no guarantee that the message has been read or understood.");
    QTest::newRow("deleted") << int(MdnDeleted)
                             << start
            + QStringLiteral("deleted unseen. This is no guarantee that the message will not be \"undeleted\" and "
                             "nonetheless read later on.");
    QTest::newRow("dispatched") << int(MdnDispatched)
                                << start
            + QStringLiteral("dispatched. This is no guarantee that the message will not be read later on.");
    QTest::newRow("processed") << int(MdnProcessed) << start + QStringLiteral("processed by some automatic means.");
    QTest::newRow("denied") << int(MdnDenied)
                            << start
            + QStringLiteral("acted upon. The sender does not wish to disclose more details to you than that.");
    // A failed notification says nothing about what happened to the message, so its text shares no
    // beginning with the others. It points to the Failure field, which the body contains for this
    // type.
    QTest::newRow("failed") << int(MdnFailed)
                            << QStringLiteral("Generation of a Message Disposition Notification for the message sent "
                                              "on ${date} to ${to} with subject \"${subject}\" failed. Reason is "
                                              "given in the Failure: header field below.");
}

void MdnTest::descriptionFor()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    // Without a catalogue the English text comes back; the modifiers change nothing.
    QCOMPARE(MDN::descriptionFor(DispositionType(type)), expected);
    QCOMPARE(MDN::descriptionFor(DispositionType(type), Modifiers {ModError}), expected);
}

void MdnTest::descriptionForUnknownType()
{
    // The expected warning has to be announced before the call that prints it. QTest then keeps it
    // out of the log, and fails the test if the message does not arrive with exactly this text.
    QTest::ignoreMessage(QtWarningMsg, "Velmo::MDN::descriptionFor(): No such disposition type: 6");
    // Asks for a null string and not merely an empty one, so callers can tell an unknown type by
    // isNull().
    QVERIFY(MDN::descriptionFor(DispositionType(6)).isNull());
}

// One table serves four pairs of functions. The kind column selects the pair in tokens(), and
// value is the enumerator as int.
void MdnTest::tokens_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("token"); // empty: none

    QTest::newRow("type") << QByteArray("type") << int(MdnDispatched) << QByteArray("dispatched");
    QTest::newRow("type failed") << QByteArray("type") << int(MdnFailed) << QByteArray("failed");
    QTest::newRow("modifier") << QByteArray("modifier") << int(ModMailboxTerminated)
                              << QByteArray("mailbox-terminated");
    QTest::newRow("action mode") << QByteArray("action") << int(ActionAutomatic) << QByteArray("automatic-action");
    QTest::newRow("sending mode") << QByteArray("sending") << int(SendingManual) << QByteArray("MDN-sent-manually");
    // A value without a token must give an empty array, and that empty array must in turn not be
    // read as any type.
    QTest::newRow("type out of range") << QByteArray("type") << 6 << QByteArray();
    QTest::newRow("modifier out of range") << QByteArray("modifier") << 7 << QByteArray();
}

// The token of each value, and the value its token reads back to.
void MdnTest::tokens()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, value);
    QFETCH(QByteArray, token);
    QByteArray written;
    // Stays outside the values of the rows until a branch below sets it, and is compared only when
    // the token was recognised.
    int readBack = -1;
    bool known = false;
    if (kind == "type") {
        written = dispositionTypeToken(DispositionType(value));
        // Starts at a value that no row of this kind expects, so the comparison of readBack shows
        // that the reading function has stored its result.
        DispositionType v = MdnDisplayed;
        // The token is read back in upper case, which shows that reading ignores case although
        // writing gives one fixed spelling.
        known = dispositionTypeFromToken(written.toUpper(), &v);
        readBack = int(v);
    } else if (kind == "modifier") {
        written = dispositionModifierToken(DispositionModifier(value));
        DispositionModifier v = ModError;
        known = dispositionModifierFromToken(written.toUpper(), &v);
        readBack = int(v);
    } else if (kind == "action") {
        written = actionModeToken(ActionMode(value));
        ActionMode v = ActionManual;
        known = actionModeFromToken(written.toUpper(), &v);
        readBack = int(v);
    } else {
        // Each kind not named above ends up here, which is "sending" in this table. A new kind
        // needs its own branch before this one.
        written = sendingModeToken(SendingMode(value));
        SendingMode v = SendingManual;
        known = sendingModeFromToken(written.toUpper(), &v);
        readBack = int(v);
    }
    QCOMPARE(written, token);
    // Covers both directions: a row with a token must be recognised, and a row without one must be
    // refused.
    QCOMPARE(known, !token.isEmpty());
    if (known) {
        QCOMPARE(readBack, value);
    }
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include below
// has to stay, as the class with its Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(MdnTest)
#include "mdn_test.moc"
