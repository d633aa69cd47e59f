// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/headerparsing.h>

#include <QTest>

using namespace Velmo;
using TestSupport::addressesOf;

namespace {

// Flattens a parsed list to its mailbox addresses in input order. Group members appear where their
// group stood, and an address without mailboxes adds nothing, so callers that care about the
// grouping must check the number of addresses too. The call inside takes mailboxes and so goes to
// the TestSupport overload, not back to this one.
QStringList addressesOf(const QVector<Types::Address> &addresses)
{
    QStringList rv;
    for (const Types::Address &address : addresses) {
        rv += addressesOf(address.mailboxes);
    }
    return rv;
}

} // namespace

// The tests go up the grammar from domain to address list. The parse functions share one contract:
// they take the cursor by reference, move it over what they read and return whether the construct
// was complete. They differ in what a failed call leaves in the result, so the tests compare the
// result after failures as well.
class AddressTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void domain_data();
    void domain();
    void obsRoute_data();
    void obsRoute();
    void addrSpec_data();
    void addrSpec();
    void angleAddr_data();
    void angleAddr();
    void mailbox_data();
    void mailbox();
    void address_data();
    void address();
    void unterminatedGroupKeepsWhatWasRead();
    void addressList_data();
    void addressList();
    void addressListAppends();
};

void AddressTest::domain_data()
{
    // The rest column is what lies between cursor and end after the call, which pins how far the
    // reader went, on failure too.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("rest");
    // Blanks and comments before the domain are skipped, those behind it are not: the blank before
    // "x" is still in the rest.
    QTest::newRow("dot-atom after CFWS") << QByteArray(" (c) example.org x") << true << QStringLiteral("example.org")
                                         << QByteArray(" x");
    QTest::newRow("one trailing dot kept")
        << QByteArray("example.org.") << true << QStringLiteral("example.org.") << QByteArray();
    // A single trailing dot belongs to the domain. Of the two dots here the first is taken and the
    // second stays for the caller, and the call still succeeds.
    QTest::newRow("second trailing dot left")
        << QByteArray("example.org..") << true << QStringLiteral("example.org.") << QByteArray(".");
    QTest::newRow("literal without brackets")
        << QByteArray("[1.2.3.4]>") << true << QStringLiteral("1.2.3.4") << QByteArray(">");
    // The backslash is dropped and the bracket behind it is text, so the literal ends at the
    // second closing bracket and not at the first.
    QTest::newRow("literal with quoted pair") << QByteArray("[a\\]b]") << true << QStringLiteral("a]b") << QByteArray();
    QTest::newRow("stray open bracket in literal")
        << QByteArray("[1[2]") << true << QStringLiteral("1[2") << QByteArray();
    // The input ends directly behind the inner bracket, so the reader must test for the end before
    // it looks at another byte.
    QTest::newRow("open bracket as last byte") << QByteArray("[1[") << false << QString() << QByteArray();
    QTest::newRow("unterminated literal") << QByteArray("[1.2") << false << QString() << QByteArray();
    QTest::newRow("empty") << QByteArray("  ") << false << QString() << QByteArray();
    // The literal is split because a hex escape takes as many hex digits as follow: unsplit, the
    // "c" of "cher" would become part of \xBC.
    QTest::newRow("UTF-8 (RFC 6532)") << QByteArray("b\xC3\xBC"
                                                    "cher.example")
                                      << true << QStringLiteral("b\u00FCcher.example") << QByteArray();
    // In UTF-8 the byte E9 must be followed by two continuation bytes. An "x" follows, so the text
    // is not UTF-8 and is read as Latin-1, where E9 is U+00E9.
    QTest::newRow("8-bit, not UTF-8: Latin-1")
        << QByteArray("\xE9xample.org") << true << QStringLiteral("\u00E9xample.org") << QByteArray();
}

void AddressTest::domain()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, domain);
    QFETCH(QByteArray, rest);

    const char *cursor = input.constData();
    const char *const end = cursor + input.size();
    // A recognizable start value shows that a failed parseDomain leaves the caller's string as it
    // was; an empty one could not be told from a string that had been cleared.
    QString result = QStringLiteral("untouched");
    QCOMPARE(HeaderParsing::parseDomain(cursor, end, result), ok);
    QCOMPARE(result, ok ? domain : QStringLiteral("untouched"));
    QCOMPARE(QByteArray(cursor, int(end - cursor)), rest);
}

void AddressTest::obsRoute_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("route");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("two domains") << QByteArray("@a,@b:u@x") << true << QStringList {"a", "b"} << QByteArray("u@x");
    // A comma with no domain before it adds an empty entry. The leading comma gives the first "",
    // "@a" gives "a" and uses up the comma behind it, the next comma gives the second "", and "@b"
    // gives "b". The colon ends the route and is consumed.
    QTest::newRow("extra commas give empty entries")
        << QByteArray(",@a, ,@b:") << true << QStringList {"", "a", "", "b"} << QByteArray();
    QTest::newRow("CFWS around entries") << QByteArray(" @ a (c) , @b :") << true << QStringList {"a", "b"}
                                         << QByteArray();
    // Unlike parseDomain, a failed route keeps what was read: both domains are in the list
    // although the colon is missing.
    QTest::newRow("no colon") << QByteArray("@a,@b") << false << QStringList {"a", "b"} << QByteArray();
    // The blank behind the domain is skipped before the colon is looked for, so the rest begins at
    // "x".
    QTest::newRow("junk after domain") << QByteArray("@a x:") << false << QStringList {"a"} << QByteArray("x:");
    QTest::newRow("bad domain") << QByteArray("@[a:") << false << QStringList() << QByteArray();
}

void AddressTest::obsRoute()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QStringList, route);
    QFETCH(QByteArray, rest);

    const char *cursor = input.constData();
    const char *const end = cursor + input.size();
    QStringList saved;
    QCOMPARE(HeaderParsing::parseObsRoute(cursor, end, saved, false, true), ok);
    QCOMPARE(saved, route);
    QCOMPARE(QByteArray(cursor, int(end - cursor)), rest);

    // The first call moved the cursor, so it is set back for a second run over the same bytes.
    // With the last argument false the verdict must be the same while the list stays empty.
    cursor = input.constData();
    QStringList notSaved;
    QCOMPARE(HeaderParsing::parseObsRoute(cursor, end, notSaved, false, false), ok);
    QVERIFY(notSaved.isEmpty());
}

void AddressTest::addrSpec_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("plain") << QByteArray("jd@example.org") << true << QStringLiteral("jd")
                           << QStringLiteral("example.org") << QByteArray();
    // Blanks and comments around the dots and the at sign are dropped, and the words are joined
    // with bare dots: "john . (x) doe" becomes "john.doe".
    QTest::newRow("CFWS between words and dots")
        << QByteArray("john . (x) doe @ example.org") << true << QStringLiteral("john.doe")
        << QStringLiteral("example.org") << QByteArray();
    QTest::newRow("quoted local part unquoted")
        << QByteArray("\"john doe\"@x") << true << QStringLiteral("john doe") << QStringLiteral("x") << QByteArray();
    // The quotes are removed from the stored local part, so it can hold a blank, as in "a.b c.d".
    // Text made from it has to be quoted again before it is valid in a header.
    QTest::newRow("quoted and atoms joined")
        << QByteArray("a.\"b c\".d@x") << true << QStringLiteral("a.b c.d") << QStringLiteral("x") << QByteArray();
    // Dots are kept one for one, even at the start, at the end and in a row. The row after this
    // accepts a local part with nothing in it at all.
    QTest::newRow("leading and repeated dots")
        << QByteArray("..a..@x") << true << QStringLiteral("..a..") << QStringLiteral("x") << QByteArray();
    QTest::newRow("empty local part") << QByteArray("@example") << true << QString() << QStringLiteral("example")
                                      << QByteArray();
    QTest::newRow("domain literal") << QByteArray("a@[1.2.3.4]") << true << QStringLiteral("a")
                                    << QStringLiteral("1.2.3.4") << QByteArray();
    QTest::newRow("trailing dot in domain") << QByteArray("a@example.org.") << true << QStringLiteral("a")
                                            << QStringLiteral("example.org.") << QByteArray();
    // Reading stops at the closing bracket without consuming it, which is what lets an angle-addr
    // reader check for it afterwards.
    QTest::newRow("stops behind domain") << QByteArray("a@x> rest") << true << QStringLiteral("a")
                                         << QStringLiteral("x") << QByteArray("> rest");
    // The local part was read before the domain turned out to be missing, yet it is not handed
    // out: a failed parseAddrSpec leaves both fields empty.
    QTest::newRow("missing domain") << QByteArray("a@") << false << QString() << QString() << QByteArray();
    QTest::newRow("no at sign") << QByteArray("john doe") << false << QString() << QString() << QByteArray();
    QTest::newRow("UTF-8 local part (RFC 6532)")
        << QByteArray("j\xC3\xB6rg@x") << true << QStringLiteral("j\u00F6rg") << QStringLiteral("x") << QByteArray();
    QTest::newRow("8-bit local part, not UTF-8: Latin-1")
        << QByteArray("j\xF6rg@x") << true << QStringLiteral("j\u00F6rg") << QStringLiteral("x") << QByteArray();
    // The fallback to Latin-1 holds inside quotes as well: F6 followed by "r" is not UTF-8, so it
    // is read as U+00F6.
    QTest::newRow("8-bit quoted local part")
        << QByteArray("\"j\xF6rg\"@x") << true << QStringLiteral("j\u00F6rg") << QStringLiteral("x") << QByteArray();
    QTest::newRow("UTF-8 quoted local part") << QByteArray("\"j\xC3\xB6 rg\"@x") << true << QStringLiteral("j\u00F6 rg")
                                             << QStringLiteral("x") << QByteArray();
    QTest::newRow("unterminated quoted string")
        << QByteArray("\"john@x") << false << QString() << QString() << QByteArray();
    // The cursor stays on the character that could not be read, whereas in the unterminated string
    // above it has run to the end.
    QTest::newRow("special in local part")
        << QByteArray("a<b@x") << false << QString() << QString() << QByteArray("<b@x");
}

void AddressTest::addrSpec()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(QByteArray, rest);

    const char *cursor = input.constData();
    const char *const end = cursor + input.size();
    Types::AddrSpec result;
    QCOMPARE(HeaderParsing::parseAddrSpec(cursor, end, result), ok);
    QCOMPARE(result.localPart, localPart);
    QCOMPARE(result.domain, domain);
    QCOMPARE(QByteArray(cursor, int(end - cursor)), rest);
}

void AddressTest::angleAddr_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << QByteArray("<jd@example.org>") << true << QStringLiteral("jd@example.org");
    QTest::newRow("CFWS inside and around") << QByteArray(" (c) < jd@x (c) > ") << true << QStringLiteral("jd@x");
    // A route is read and then dropped, so just the address behind its colon is returned. The next
    // row adds a leading comma, which a route may begin with.
    QTest::newRow("obsolete route ignored")
        << QByteArray("<@relay.example:user@example.org>") << true << QStringLiteral("user@example.org");
    QTest::newRow("route starting with comma") << QByteArray("<,@a,@b:u@x>") << true << QStringLiteral("u@x");
    QTest::newRow("empty") << QByteArray("<>") << false << QString();
    QTest::newRow("route only") << QByteArray("<@a:>") << false << QString();
    // Nothing is left behind the colon, so the address reader starts exactly at the end of the
    // input.
    QTest::newRow("route at the end") << QByteArray("<@a:") << false << QString();
    // The address itself is complete here, but without the closing bracket the call fails and the
    // result stays empty.
    QTest::newRow("unterminated") << QByteArray("<jd@x") << false << QString();
    QTest::newRow("junk before closing bracket") << QByteArray("<jd@x y>") << false << QString();
    QTest::newRow("no bracket") << QByteArray("jd@x") << false << QString();
}

void AddressTest::angleAddr()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, address);

    const char *cursor = input.constData();
    const char *const end = cursor + input.size();
    Types::AddrSpec result;
    QCOMPARE(HeaderParsing::parseAngleAddr(cursor, end, result), ok);
    QCOMPARE(result.asString(), address);
    // On success the cursor stands directly behind the closing bracket; in " (c) < jd@x (c) > "
    // the last blank is left unread. Looking one byte back is valid then, since at least the
    // brackets were consumed. After a failure the cursor may be anywhere.
    if (ok) {
        QCOMPARE(cursor[-1], '>');
    }
}

void AddressTest::mailbox_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("bare addr-spec") << QByteArray("jd@example.org") << true << QString()
                                    << QByteArray("jd@example.org");
    QTest::newRow("comment after addr-spec names it") << QByteArray("jd@example.org (John Doe)") << true
                                                      << QStringLiteral("John Doe") << QByteArray("jd@example.org");
    // A false return does not mean an empty result: the address was complete before the comment
    // broke off, and it is kept without a name.
    QTest::newRow("unterminated comment fails, address kept")
        << QByteArray("jd@example.org (John") << false << QString() << QByteArray("jd@example.org");
    QTest::newRow("quoted name with comma") << QByteArray("\"Doe, John\" <jd@example.org>") << true
                                            << QStringLiteral("Doe, John") << QByteArray("jd@example.org");
    // The words of a phrase are joined with one blank, however many stood between them.
    QTest::newRow("phrase of atoms") << QByteArray("John  Doe <jd@x>") << true << QStringLiteral("John Doe")
                                     << QByteArray("jd@x");
    QTest::newRow("encoded word name") << QByteArray("=?utf-8?q?J=C3=B6rg?= <j@example.org>") << true
                                       << QStringLiteral("J\u00F6rg") << QByteArray("j@example.org");
    // The encoding field must be the single letter B or Q. With "base64" there the word is not
    // decoded but becomes the name as it stands.
    QTest::newRow("word in an encoding other than B or Q is text")
        << QByteArray("=?utf-8?base64?SsO2cmc=?= <j@x>") << true << QStringLiteral("=?utf-8?base64?SsO2cmc=?=")
        << QByteArray("j@x");
    QTest::newRow("8-bit name, not UTF-8, read as Latin-1")
        << QByteArray("J\xF6rg <j@x>") << true << QStringLiteral("J\u00F6rg") << QByteArray("j@x");
    // Atoms and quoted strings can be mixed in one name; the quotes go and the parts are joined
    // with a blank.
    QTest::newRow("UTF-8 name, in atoms and quotes") << QByteArray("Zo\xC3\xAB \"M\xC3\xBCller, Z.\" <z@x>") << true
                                                     << QStringLiteral("Zo\u00EB M\u00FCller, Z.") << QByteArray("z@x");
    QTest::newRow("UTF-8 name with an encoded word") << QByteArray("=?utf-8?q?J=C3=B6rg?= M\xC3\xBCller <j@x>") << true
                                                     << QStringLiteral("J\u00F6rg M\u00FCller") << QByteArray("j@x");
    QTest::newRow("angle-addr alone") << QByteArray("<jd@x>") << true << QString() << QByteArray("jd@x");
    // As other readers take it: the angle-addr is the address, the addr-spec before it a name.
    QTest::newRow("addr-spec as the display name")
        << QByteArray("jd@example.org <j.doe@example.org>") << true << QStringLiteral("jd@example.org")
        << QByteArray("j.doe@example.org");
    // When the angle-addr cannot be read, the addr-spec before it is the address again and not a
    // name. The call succeeds, and the broken part does not make it fail.
    QTest::newRow("addr-spec before a broken angle-addr")
        << QByteArray("jd@x <broken") << true << QString() << QByteArray("jd@x");
    QTest::newRow("comment after angle-addr names it")
        << QByteArray("<jd@x> (John)") << true << QStringLiteral("John") << QByteArray("jd@x");
    // A comment gives the name only where there is none yet, so "Jane" wins over "John"; in the
    // row above the same comment is used.
    QTest::newRow("comment after name-addr ignored")
        << QByteArray("Jane <jd@x> (John)") << true << QStringLiteral("Jane") << QByteArray("jd@x");
    QTest::newRow("unterminated comment after angle-addr")
        << QByteArray("<jd@x> (John") << false << QString() << QByteArray("jd@x");
    QTest::newRow("route inside brackets")
        << QByteArray("John <@r.example:jd@x>") << true << QStringLiteral("John") << QByteArray("jd@x");
    // Two layers of quotes come off. Reading the quoted string turns it into "John" with quotes
    // around it, and these are then removed from the name as well.
    QTest::newRow("surrounding quotes of the name removed")
        << QByteArray("\"\\\"John\\\"\" <j@x>") << true << QStringLiteral("John") << QByteArray("j@x");
    // After unquoting, the name is one quote character, which is its own first and last. Removing
    // a surrounding pair must cope with that length of 1.
    QTest::newRow("name of one quote becomes empty")
        << QByteArray("\"\\\"\" <j@x>") << true << QString() << QByteArray("j@x");
    // The bytes E2 80 AE are U+202E, the right-to-left override. It arrives inside an encoded
    // word, so it can be removed only after decoding.
    QTest::newRow("bidi override removed from name")
        << QByteArray("=?utf-8?q?Eve=E2=80=AE?= <e@x>") << true << QStringLiteral("Eve") << QByteArray("e@x");
    QTest::newRow("phrase without address") << QByteArray("John Doe") << false << QString() << QByteArray();
    // The name was read before the empty brackets made the call fail, and it is not kept.
    QTest::newRow("empty angle-addr") << QByteArray("John <>") << false << QString() << QByteArray();
    QTest::newRow("empty") << QByteArray(" ") << false << QString() << QByteArray();
}

void AddressTest::mailbox()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(QByteArray, address);

    // The end is computed from the cursor in the call itself, which works because arguments are
    // evaluated before parseMailbox moves it. Where the cursor stops is not checked here.
    const char *cursor = input.constData();
    Types::Mailbox result;
    QCOMPARE(HeaderParsing::parseMailbox(cursor, cursor + input.size(), result), ok);
    QCOMPARE(result.name(), name);
    QCOMPARE(result.address(), address);
}

void AddressTest::address_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QStringList>("members");
    // A single mailbox is returned as an address with one member and no group name, so callers
    // handle it and a group alike.
    QTest::newRow("mailbox") << QByteArray("a@x") << true << QString() << QStringList {"a@x"};
    QTest::newRow("group without members")
        << QByteArray("undisclosed-recipients:;") << true << QStringLiteral("undisclosed-recipients") << QStringList();
    QTest::newRow("group with members") << QByteArray("team: a@x, Bee <b@y>;") << true << QStringLiteral("team")
                                        << QStringList {"a@x", "b@y"};
    QTest::newRow("empty members skipped")
        << QByteArray("team: , a@x,, ;") << true << QStringLiteral("team") << QStringList {"a@x"};
    // A comma between members is optional: the second mailbox begins where the first one ends.
    QTest::newRow("members without commas")
        << QByteArray("team: a@x b@y;") << true << QStringLiteral("team") << QStringList {"a@x", "b@y"};
    QTest::newRow("quoted group name") << QByteArray("\"My Team\" : a@x ;") << true << QStringLiteral("My Team")
                                       << QStringList {"a@x"};
    QTest::newRow("bidi override removed from group name")
        << QByteArray("=?utf-8?q?t=E2=80=AEeam?=:;") << true << QStringLiteral("team") << QStringList();
    // Both members were readable, but parseAddress hands out nothing from a group that is not
    // closed. The next two rows end directly behind the colon and the comma, where the reader must
    // notice the end before it tries another member.
    QTest::newRow("group without semicolon") << QByteArray("team: a@x, b@y") << false << QString() << QStringList();
    QTest::newRow("colon at the end") << QByteArray("team:") << false << QString() << QStringList();
    QTest::newRow("comma as last byte") << QByteArray("team: a@x,") << false << QString() << QStringList();
    // One member that cannot be read makes the whole group fail.
    QTest::newRow("broken member") << QByteArray("team: <a@x;") << false << QString() << QStringList();
    QTest::newRow("name is not a phrase") << QByteArray(": a@x;") << false << QString() << QStringList();
}

void AddressTest::address()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, groupName);
    QFETCH(QStringList, members);

    const char *cursor = input.constData();
    Types::Address result;
    QCOMPARE(HeaderParsing::parseAddress(cursor, cursor + input.size(), result), ok);
    QCOMPARE(result.groupName, groupName);
    QCOMPARE(addressesOf(result.mailboxes), members);
}

void AddressTest::unterminatedGroupKeepsWhatWasRead()
{
    // The same input as in the "group without semicolon" row. Called directly, parseGroup also
    // returns false but leaves the name and both members in the result, so a caller must not take
    // a filled result for success.
    const QByteArray input("team: a@x, b@y");
    const char *cursor = input.constData();
    Types::Address result;
    QVERIFY(!HeaderParsing::parseGroup(cursor, cursor + input.size(), result));
    QCOMPARE(result.groupName, QStringLiteral("team"));
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(addressesOf(result.mailboxes), (QStringList {"a@x", "b@y"}));
}

void AddressTest::addressList_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("mailboxes");
    // An empty list is a valid one, and so is a list of nothing but separators and comments; both
    // succeed without adding an address.
    QTest::newRow("empty") << QByteArray() << true << 0 << QStringList();
    QTest::newRow("only separators") << QByteArray(" , ; (c) ,") << true << 0 << QStringList();
    // Outside a group a semicolon separates addresses just as a comma does.
    QTest::newRow("leading commas, semicolon separator")
        << QByteArray(",,a@x;b@y") << true << 2 << QStringList {"a@x", "b@y"};
    // Two addr-specs with only a blank between them are two addresses. In the next row the second
    // one is in angle brackets, so the first becomes its name and drops out of the addresses.
    QTest::newRow("missing comma") << QByteArray("a@x b@y") << true << 2 << QStringList {"a@x", "b@y"};
    QTest::newRow("addr-spec as the name of an angle-addr")
        << QByteArray("a@x <b@y>, c@z") << true << 2 << QStringList {"b@y", "c@z"};
    QTest::newRow("names with commas") << QByteArray("\"Doe, John\" <jd@x>, Jane <jane@y>,") << true << 2
                                       << QStringList {"jd@x", "jane@y"};
    // The count is of addresses, and a group is one of them: a@x, the group and d@w make 3, while
    // the flattened list has 4 mailboxes.
    QTest::newRow("group between mailboxes")
        << QByteArray("a@x, team: b@y, c@z;, d@w") << true << 3 << QStringList {"a@x", "b@y", "c@z", "d@w"};
    // The call fails at the second element, but the address read before it stays in the list.
    QTest::newRow("broken after one") << QByteArray("a@x, <broken") << false << 1 << QStringList {"a@x"};
}

void AddressTest::addressList()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(int, count);
    QFETCH(QStringList, mailboxes);

    const char *cursor = input.constData();
    QVector<Types::Address> result;
    QCOMPARE(HeaderParsing::parseAddressList(cursor, cursor + input.size(), result), ok);
    QCOMPARE(result.size(), count);
    QCOMPARE(addressesOf(result), mailboxes);
}

void AddressTest::addressListAppends()
{
    const QByteArray input("b@y");
    const char *cursor = input.constData();
    // The list starts with one default address, and the call must add to it, not replace it: the
    // size goes from 1 to 2. A caller that reuses a vector has to clear it first. The default
    // address has no mailboxes, so the flattened list shows b@y alone.
    QVector<Types::Address> result(1);
    QVERIFY(HeaderParsing::parseAddressList(cursor, cursor + input.size(), result));
    QCOMPARE(result.size(), 2);
    QCOMPARE(addressesOf(result), QStringList {"b@y"});
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(AddressTest)
#include "address_test.moc"
