// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headers.h>

#include <QTest>

using namespace Velmo;
using namespace Velmo::Headers;

using Groups = QVector<QByteArray>;

// Covers the Usenet headers: group lists, control commands and the copy preference, each read from
// raw bytes or set from code and then rendered. Table rows come from the slot ending in _data, and
// the slot of the same name runs once for each. Those tests first put the header into another
// state, because a parse must replace everything the header held, flags included. Further tests
// call the setters directly and check which setting wins in the rendering.
class NewsHeadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names();
    void newsgroups_data();
    void newsgroups();
    void followUpToHasNoKeywords();
    void newsgroupsUnicode();
    void control_data();
    void control();
    void setCancel();
    void lineBreaksNeverRendered();
    void mailCopiesTo_data();
    void mailCopiesTo();
    void mailCopiesToFlags();
};

void NewsHeadersTest::names()
{
    QCOMPARE(Newsgroups().type(), "Newsgroups");
    QCOMPARE(FollowUpTo().type(), "Followup-To");
    QCOMPARE(Control().type(), "Control");
    QCOMPARE(MailCopiesTo().type(), "Mail-Copies-To");
    QCOMPARE(FollowUpTo::staticType(), "Followup-To");
    QCOMPARE(MailCopiesTo::staticType(), "Mail-Copies-To");
}

void NewsHeadersTest::newsgroups_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Groups>("groups");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("comma and space") << QByteArray("de.test, alt.test") << Groups {"de.test", "alt.test"}
                                     << QByteArray("Newsgroups: de.test,alt.test");
    // White space separates names as a comma does, but the rendering joins them with bare commas.
    QTest::newRow("white space alone") << QByteArray(" a.b c.d\td.e\n") << Groups {"a.b", "c.d", "d.e"}
                                       << QByteArray("Newsgroups: a.b,c.d,d.e");
    // An empty name between two commas is kept, whereas the identifier lists skip it.
    QTest::newRow("two commas keep an empty name")
        << QByteArray("a,,b") << Groups {"a", "", "b"} << QByteArray("Newsgroups: a,,b");
    QTest::newRow("vertical tab and form feed")
        << QByteArray("a\vb\f c") << Groups {"a", "b", "c"} << QByteArray("Newsgroups: a,b,c");
    // The blanks, both comments and the comma between the names act as one separator, so no empty
    // name appears.
    QTest::newRow("comments skipped") << QByteArray("a (x) , (y) b") << Groups {"a", "b"}
                                      << QByteArray("Newsgroups: a,b");
    // Commas at either end, unlike doubled ones inside, add no empty name.
    QTest::newRow("leading and trailing comma") << QByteArray(",a,") << Groups {"a"} << QByteArray("Newsgroups: a");
    // With no closing parenthesis the text is no comment, so it is kept as a name instead of being
    // dropped.
    QTest::newRow("unterminated comment is a name")
        << QByteArray("a (x") << Groups {"a", "(x"} << QByteArray("Newsgroups: a,(x");
    QTest::newRow("empty") << QByteArray() << Groups() << QByteArray();
}

void NewsHeadersTest::newsgroups()
{
    QFETCH(QByteArray, input);
    QFETCH(Groups, groups);
    QFETCH(QByteArray, wire);
    Newsgroups header;
    // Shows that the second parse replaces the list, also when its input is empty.
    header.from7BitString("old.group");
    header.from7BitString(input);
    QCOMPARE(header.groups(), groups);
    QCOMPARE(header.as7BitString(true), wire);
    // Entries are counted, empty ones included: "a,,b" has three.
    QCOMPARE(header.isCrossposted(), groups.size() >= 2);
    QCOMPARE(header.isEmpty(), groups.isEmpty());
}

void NewsHeadersTest::followUpToHasNoKeywords()
{
    FollowUpTo header;
    header.from7BitString("poster");
    // This word is a keyword to MailCopiesTo, but here it is read like any group name.
    QCOMPARE(header.groups(), Groups {"poster"});
    QCOMPARE(header.as7BitString(true), QByteArray("Followup-To: poster"));
}

// Group names are UTF-8 whatever charset the caller names; one beyond ASCII is read, but a
// caller's has no place in a 7-bit head.
void NewsHeadersTest::newsgroupsUnicode()
{
    Newsgroups read;
    // The escape ends at the dot. A character from 0-9 or a-f directly behind it would be taken as
    // another hex digit.
    read.from7BitString("d\xC3\xA9.test, a.b");
    QCOMPARE(read.groups(), (Groups {"d\xC3\xA9.test", "a.b"}));
    QCOMPARE(read.asUnicodeString(), QStringLiteral("d\u00E9.test,a.b"));

    Newsgroups set;
    // The 8 bytes are the UTF-8 size of the refused name: 1 for the d, 2 for the accented letter
    // and 5 for ".test". The text has to match the logged warning exactly.
    QTest::ignoreMessage(
        QtWarningMsg, "Newsgroups: a value of 8 bytes beyond printable ASCII has no 7-bit form; it is not set");
    // The result is false because one name was refused, yet the other one is still set.
    QVERIFY(!set.fromUnicodeString(QStringLiteral("d\u00E9.test, a.b"), "iso-8859-1"));
    QCOMPARE(set.groups(), Groups {"a.b"});
    QCOMPARE(set.rfc2047Charset(), QByteArray("UTF-8"));
}

void NewsHeadersTest::control_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("parameter");
    QTest::newRow("cancel") << QByteArray("cancel <id@x>") << true << QByteArray("cancel") << QByteArray("<id@x>");
    // The command is recognised in any letter case, but controlType() gives it back as written.
    QTest::newRow("cancel in capitals") << QByteArray(" CANCEL\t<id@x>") << true << QByteArray("CANCEL")
                                        << QByteArray("<id@x>");
    // Once the white space behind the command is skipped, the rest is taken as it stands: the
    // double blank, the comment and the trailing blank all stay.
    QTest::newRow("parameter kept as written") << QByteArray("newgroup a.b  moderated (c) ") << false
                                               << QByteArray("newgroup") << QByteArray("a.b  moderated (c) ");
    QTest::newRow("command alone") << QByteArray("checkgroups") << false << QByteArray("checkgroups") << QByteArray();
    QTest::newRow("empty after CFWS") << QByteArray(" (c) ") << false << QByteArray() << QByteArray();
}

void NewsHeadersTest::control()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, cancel);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, parameter);
    Control header;
    // Starts out as a cancel message, so a flag or parameter left over from it would show in the
    // rows that expect neither.
    header.setCancel("<old@x>");
    header.from7BitString(input);
    QCOMPARE(header.isCancel(), cancel);
    QCOMPARE(header.controlType(), type);
    QCOMPARE(header.parameter(), parameter);
    // The command alone decides whether the header is empty; a missing parameter does not make it
    // so.
    QCOMPARE(header.isEmpty(), type.isEmpty());
}

void NewsHeadersTest::setCancel()
{
    Control header;
    header.setCancel("<a@x>");
    QVERIFY(header.isCancel());
    QCOMPARE(header.as7BitString(true), QByteArray("Control: cancel <a@x>"));
    QCOMPARE(header.asUnicodeString(), QStringLiteral("cancel <a@x>"));
}

// Names and control arguments have no escape: a line break a caller put in becomes a blank.
void NewsHeadersTest::lineBreaksNeverRendered()
{
    Newsgroups groups;
    // CR and LF become a blank each, so "Bcc: x" stays inside the value instead of starting a
    // header line of its own.
    groups.setGroups({"a.b\r\nBcc: x", "c"});
    QCOMPARE(groups.as7BitString(false), QByteArray("a.b  Bcc: x,c"));

    Control control;
    control.setCancel("<a@x>\nBcc: x");
    QCOMPARE(control.as7BitString(false), QByteArray("cancel <a@x> Bcc: x"));
    // The same holds for a value that was parsed: two blanks for CR LF, where the single LF above
    // gave one.
    control.from7BitString("cancel <a@x>\r\nBcc: x");
    QCOMPARE(control.as7BitString(false), QByteArray("cancel <a@x>  Bcc: x"));
}

void NewsHeadersTest::mailCopiesTo_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("always");
    QTest::addColumn<bool>("never");
    QTest::addColumn<QByteArray>("wire");
    // Two spellings share each meaning and the rendering settles on one: "never" and "nobody" are
    // written as "nobody", "always" and "poster" as "poster".
    QTest::newRow("never") << QByteArray("never") << false << true << QByteArray("nobody");
    QTest::newRow("NeVeR") << QByteArray("NeVeR") << false << true << QByteArray("nobody");
    QTest::newRow("nobody") << QByteArray("Nobody") << false << true << QByteArray("nobody");
    QTest::newRow("always") << QByteArray("ALWAYS") << true << false << QByteArray("poster");
    QTest::newRow("poster") << QByteArray("poster") << true << false << QByteArray("poster");
    // Addresses also count as a wish for copies, and the rendering lists them in place of a
    // keyword.
    QTest::newRow("address list") << QByteArray("a@x, B <b@y>") << true << false << QByteArray("a@x, B <b@y>");
    // A keyword must be the whole value, apart from letter case. With blanks or a comment around
    // it neither flag is set and the header stays empty.
    QTest::newRow("keyword with blanks is no keyword") << QByteArray(" never ") << false << false << QByteArray();
    QTest::newRow("keyword with comment is no keyword") << QByteArray("poster (c)") << false << false << QByteArray();
    // One broken address discards the whole list, including the good a@x before it.
    QTest::newRow("broken list") << QByteArray("a@x, <b") << false << false << QByteArray();
}

void NewsHeadersTest::mailCopiesTo()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, always);
    QFETCH(bool, never);
    QFETCH(QByteArray, wire);
    MailCopiesTo header;
    // With this flag set beforehand, a parse that fails must also clear it.
    header.setNeverCopy();
    header.from7BitString(input);
    QCOMPARE(header.alwaysCopy(), always);
    QCOMPARE(header.neverCopy(), never);
    QCOMPARE(header.as7BitString(false), wire);
    QCOMPARE(header.asUnicodeString(), QString::fromLatin1(wire));
    QCOMPARE(header.isEmpty(), wire.isEmpty());
}

void NewsHeadersTest::mailCopiesToFlags()
{
    MailCopiesTo header;
    QVERIFY(header.isEmpty());
    // With the field name requested, an empty header of this class still renders its name, unlike
    // an empty Newsgroups or References.
    QCOMPARE(header.as7BitString(true), QByteArray("Mail-Copies-To: "));

    header.setNeverCopy();
    // Adding an address does not take back the earlier setNeverCopy(), so both flags report true,
    // and the rendering prefers the address to the keyword.
    header.addAddress("a@x");
    QVERIFY(header.alwaysCopy());
    QVERIFY(header.neverCopy());
    QCOMPARE(header.as7BitString(true), QByteArray("Mail-Copies-To: a@x"));

    // Setting the keyword drops the address and the opposite flag, which leaves "poster" as the
    // only thing to write.
    header.setAlwaysCopy();
    QVERIFY(header.mailboxes().isEmpty());
    QVERIFY(!header.neverCopy());
    QCOMPARE(header.as7BitString(false), QByteArray("poster"));

    header.clear();
    QVERIFY(header.isEmpty());
    // clear() has to reset the keyword flag as well as the addresses, or the header would still
    // ask for copies.
    QVERIFY(!header.alwaysCopy());
}

QTEST_GUILESS_MAIN(NewsHeadersTest)
#include "newsheaders_test.moc"
