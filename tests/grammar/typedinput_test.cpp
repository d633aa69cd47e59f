// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/typedinput.h"

#include <QRegularExpression>
#include <QTest>

using namespace Velmo;

namespace {

// "group: name <address>, ..." with "-" for no group, one entry per address.
QStringList described(const QVector<Types::Address> &addresses)
{
    QStringList rv;
    for (const Types::Address &address : addresses) {
        QStringList members;
        for (const Types::Mailbox &m : address.mailboxes) {
            const Types::AddrSpec addrSpec = m.addrSpec();
            members.append(
                m.name() + QStringLiteral(" <") + addrSpec.localPart + QLatin1Char('@') + addrSpec.domain + QLatin1Char('>'));
        }
        // A group without members ends in ": ", which is how the tests tell it from an entry that
        // is not there at all.
        rv.append((address.groupName.isEmpty() ? QStringLiteral("-") : address.groupName) + QStringLiteral(": ")
            + members.join(QStringLiteral(", ")));
    }
    return rv;
}

} // namespace

// Each test function gets its rows from the _data slot of the same name. Address rows check the
// list, the return value and the warning; phrase rows check the list alone.
class TypedInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addressList_data();
    void addressList();
    void phraseList_data();
    void phraseList();
};

void TypedInputTest::addressList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // The number of elements to be reported as unreadable. Zero also means that the parser must
    // return true.
    QTest::addColumn<int>("badElements");

    QTest::newRow("bare address") << QStringLiteral("anna@example.com") << QStringList {"-:  <anna@example.com>"} << 0;
    QTest::newRow("name and angle-addr") << QStringLiteral("Anna Svensson <anna@example.com>")
                                         << QStringList {"-: Anna Svensson <anna@example.com>"} << 0;
    // The last word is taken as the address and the words before it as the name.
    QTest::newRow("name and address without brackets")
        << QStringLiteral("Anna Svensson anna@example.com") << QStringList {"-: Anna Svensson <anna@example.com>"} << 0;
    QTest::newRow("comment as the name") << QStringLiteral("anna@example.com (Anna Svensson)")
                                         << QStringList {"-: Anna Svensson <anna@example.com>"} << 0;
    // The comma inside quotes belongs to the name, and the quotes themselves are removed; the
    // comma after the bracket separates two entries.
    QTest::newRow("quoted name with a comma") << QStringLiteral("\"Doe, John\" <jd@example.org>, b@x.org")
                                              << QStringList {"-: Doe, John <jd@example.org>", "-:  <b@x.org>"} << 0;
    QTest::newRow("escaped comma outside quotes")
        << QStringLiteral("Doe\\, John <jd@example.org>") << QStringList {"-: Doe, John <jd@example.org>"} << 0;
    // After the C++ escapes the typed text is "a \"b\" \\c" in quotes. One backslash is removed
    // from each pair, which leaves a "b" \c.
    QTest::newRow("quote and backslash in quotes")
        << QStringLiteral("\"a \\\"b\\\" \\\\c\" <a@x.org>") << QStringList {"-: a \"b\" \\c <a@x.org>"} << 0;
    QTest::newRow("white space runs become one blank")
        << QStringLiteral("  Anna \t Svensson   <a@x.org>  ") << QStringList {"-: Anna Svensson <a@x.org>"} << 0;
    // Typed text is text: nothing is decoded (RFC 2047 is a wire form).
    QTest::newRow("encoded-word look-alike stays")
        << QStringLiteral("=?utf-8?q?x?= <x@example.org>") << QStringList {"-: =?utf-8?q?x?= <x@example.org>"} << 0;
    // The domain stays in Unicode as typed and is not turned into its ASCII form.
    QTest::newRow("Unicode name and domain") << QStringLiteral("Zo\u00eb <zo\u00eb@b\u00fccher.de>")
                                             << QStringList {"-: Zo\u00eb <zo\u00eb@b\u00fccher.de>"} << 0;
    // The quotes are syntax and not part of the stored local part, so the blank stands bare in the
    // result. The brackets of the domain literal below go the same way.
    QTest::newRow("quoted local part") << QStringLiteral("\"john doe\"@example.org")
                                       << QStringList {"-:  <john doe@example.org>"} << 0;
    QTest::newRow("domain literal") << QStringLiteral("<a@[1.2.3.4]>") << QStringList {"-:  <a@1.2.3.4>"} << 0;
    QTest::newRow("source route dropped") << QStringLiteral("<@r1,@r2:a@x.org>") << QStringList {"-:  <a@x.org>"} << 0;
    // Members stay together in one entry under the group name. The semicolon ends the group, so
    // the address after it becomes an entry of its own.
    QTest::newRow("group") << QStringLiteral("Team Blue: a@x.org, Bee <b@y.org>;, c@z.org")
                           << QStringList {"Team Blue:  <a@x.org>, Bee <b@y.org>", "-:  <c@z.org>"} << 0;
    // A group with no members is valid input: it gives an entry and is not counted as bad.
    QTest::newRow("empty group") << QStringLiteral("undisclosed-recipients:;")
                                 << QStringList {"undisclosed-recipients: "} << 0;
    // The end of the text closes an open group without an error.
    QTest::newRow("group left open at the end")
        << QStringLiteral("Team: a@x.org, b@y.org") << QStringList {"Team:  <a@x.org>,  <b@y.org>"} << 0;
    // Outside a group a semicolon separates like a comma, and blank elements are not counted as
    // bad.
    QTest::newRow("empty elements skipped")
        << QStringLiteral(" , a@x.org,, ;b@y.org, ") << QStringList {"-:  <a@x.org>", "-:  <b@y.org>"} << 0;
    QTest::newRow("empty text") << QString() << QStringList() << 0;

    // Every element that reads is kept; each other one is reported.
    QTest::newRow("one bad element") << QStringLiteral("anna@example.com, bob")
                                     << QStringList {"-:  <anna@example.com>"} << 1;
    QTest::newRow("bad elements around good ones")
        << QStringLiteral("x, a@x.org, <b@, c@y.org, d@") << QStringList {"-:  <a@x.org>", "-:  <c@y.org>"} << 3;
    // The address could be read, but without the closing bracket the whole element is rejected and
    // counts once.
    QTest::newRow("unclosed angle-addr") << QStringLiteral("Anna <anna@example.com") << QStringList() << 1;
    QTest::newRow("double dot in the domain") << QStringLiteral("a@x..org") << QStringList() << 1;
    QTest::newRow("text after the angle-addr") << QStringLiteral("<a@x.org> b") << QStringList() << 1;
    // One bad member does not cost the group: it is kept with the members that could be read.
    QTest::newRow("bad group member") << QStringLiteral("Team: a@x.org, nobody;") << QStringList {"Team:  <a@x.org>"}
                                      << 1;
    // The missing name is the one error. With no name to group them under, the members become two
    // separate entries.
    QTest::newRow("group without a name keeps its members")
        << QStringLiteral(": a@x.org, b@y.org;") << QStringList {"-:  <a@x.org>", "-:  <b@y.org>"} << 1;
}

void TypedInputTest::addressList()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(int, badElements);
    if (badElements > 0) {
        // Has to be set up before the parser runs. Qt Test fails the row if the message does not
        // arrive, so this also checks that the warning is given with the right count.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Address input: %1 element\\(s\\) are not addresses").arg(badElements)));
    }
    QVector<Types::Address> result;
    // False means that at least one element was bad, not that the result is unusable; the list is
    // compared in both cases.
    QCOMPARE(parseTypedAddressList(typed, result), badElements == 0);
    QCOMPARE(described(result), expected);
}

void TypedInputTest::phraseList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // Blanks around a comma are trimmed, while the one inside "b c" stays, so blanks do not
    // separate phrases.
    QTest::newRow("commas separate") << QStringLiteral("a, b c ,d") << QStringList {"a", "b c", "d"};
    QTest::newRow("quotes hold a comma") << QStringLiteral("\"x, y\", z") << QStringList {"x, y", "z"};
    QTest::newRow("nothing decoded") << QStringLiteral("=?utf-8?q?x?=, Gr\u00fc\u00dfe")
                                     << QStringList {"=?utf-8?q?x?=", "Gr\u00fc\u00dfe"};
    // Three of the four elements are empty or blank, which leaves just "a".
    QTest::newRow("empty elements dropped") << QStringLiteral(", ,a,") << QStringList {"a"};
}

void TypedInputTest::phraseList()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    // The phrase parser returns its list directly and has no return value for bad elements, so
    // there is nothing else to compare.
    QCOMPARE(parseTypedPhraseList(typed), expected);
}

QTEST_GUILESS_MAIN(TypedInputTest)
#include "typedinput_test.moc"
