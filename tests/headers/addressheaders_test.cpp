// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/util.h>

#include <QTest>

#include <iterator>
#include <memory>

#include "headers/tokenizerwarnings.h"
#include "testsupport.h"

using namespace Velmo;
using namespace Velmo::Headers;
using TestSupport::addressesOf;

namespace {

// Checks how address headers are read from wire bytes or Unicode text, built from single addresses
// and written out again. Each _data slot supplies rows to the slot of the same name, which parses,
// reads the mailboxes back and compares the rendered text. Tests that expect a log message
// register it just before the call that emits it, since QTest fails a test whose expected message
// never arrives. The helper here builds a mailbox from separate parts, with no address text to
// parse, which lets later tests put line breaks into names and local parts.
Types::Mailbox mailbox(const QString &name, const QString &localPart, const QString &domain)
{
    Types::AddrSpec spec;
    spec.localPart = localPart;
    spec.domain = domain;
    Types::Mailbox rv;
    rv.setName(name);
    rv.setAddress(spec);
    return rv;
}

// Either byte counts on its own, so a lone CR or a lone LF is caught as well as the CRLF pair.
bool hasLineBreak(const QByteArray &s) { return s.contains('\r') || s.contains('\n'); }

} // namespace

class AddressHeadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest finds this slot by its name and runs it once, ahead of the first test function.
    void initTestCase();
    void names();
    void addressListParse_data();
    void addressListParse();
    void fromFoldsGroups();
    void senderKeepsSeveral();
    void failedParseKeepsList();
    void displayNames();
    void addAddressFromBytes();
    void addressBytesBeyondAscii_data();
    void addressBytesBeyondAscii();
    void unicodeRoundTrip();
    void lineBreaksNeverRendered();
    void returnPath_data();
    void returnPath();
    void returnPathWithName();
    void corpusRoundTrip();
};

// fromFoldsGroups, senderKeepsSeveral and returnPathWithName wait for messages that begin with
// "Tokenizer Warning", so the warnings have to be on before they run.
void AddressHeadersTest::initTestCase() { TokenizerWarnings::enable(); }

void AddressHeadersTest::names()
{
    // This array and expected are parallel. The loop runs to the size of expected, so a header
    // added here alone goes unchecked, and a name added there alone would index past the end of
    // this array.
    const std::unique_ptr<Base> headers[]
        = {std::make_unique<From>(), std::make_unique<Sender>(), std::make_unique<To>(), std::make_unique<Cc>(),
            std::make_unique<Bcc>(), std::make_unique<ReplyTo>(), std::make_unique<ReturnPath>()};
    const char *const expected[] = {"From", "Sender", "To", "Cc", "Bcc", "Reply-To", "Return-Path"};
    for (size_t i = 0; i < std::size(expected); ++i) {
        QCOMPARE(headers[i]->type(), expected[i]);
        QVERIFY(headers[i]->isEmpty());
        // Passing true asks for the header name in front of the value, yet a header without a
        // value writes nothing at all, not even "To: ".
        QCOMPARE(headers[i]->as7BitString(true), QByteArray());
    }
    QCOMPARE(From::staticType(), "From");
    QCOMPARE(ReplyTo::staticType(), "Reply-To");
    QCOMPARE(ReturnPath::staticType(), "Return-Path");
}

void AddressHeadersTest::addressListParse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QStringList>("mailboxes");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("empty value") << QByteArray() << true << QStringList() << QByteArray();
    QTest::newRow("white space only") << QByteArray(" \t ") << true << QStringList() << QByteArray();
    // mailboxes() flattens the group into its members in reading order, while the rendered text
    // still carries the group with its name and semicolon.
    QTest::newRow("group members in order, group written")
        << QByteArray("team: a@x, Bee <b@y>;, c@z") << false << QStringList {"a@x", "b@y", "c@z"}
        << QByteArray("To: team: a@x, Bee <b@y>;, c@z");
    // An empty group is still an entry in the list, so the header is not empty although it yields
    // no mailbox.
    QTest::newRow("only an empty group") << QByteArray("undisclosed-recipients:;") << false << QStringList()
                                         << QByteArray("To: undisclosed-recipients:;");
    QTest::newRow("group name quoted where needed")
        << QByteArray("\"Team, Blue\": a@x;") << false << QStringList {"a@x"} << QByteArray("To: \"Team, Blue\": a@x;");
    // Quotes are decided anew on writing: the comma in "Doe, John" needs them, while John Doe is
    // written without the quotes it was read with.
    QTest::newRow("names quoted where needed")
        << QByteArray("\"Doe, John\" <jd@x>, \"John Doe\" <j@y>") << false << QStringList {"jd@x", "j@y"}
        << QByteArray("To: \"Doe, John\" <jd@x>, John Doe <j@y>");
}

void AddressHeadersTest::addressListParse()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, empty);
    QFETCH(QStringList, mailboxes);
    QFETCH(QByteArray, wire);

    To to;
    to.from7BitString(input);
    QCOMPARE(to.isEmpty(), empty);
    QCOMPARE(addressesOf(to.mailboxes()), mailboxes);
    QCOMPARE(to.as7BitString(true), wire);
}

void AddressHeadersTest::fromFoldsGroups()
{
    // From keeps no groups: the members take their place in the flat list and the name "team" is
    // lost, so the three mailboxes are written without it. The parse still succeeds, with only a
    // warning.
    From from;
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: mailbox groups in header disallowing them! Name: \"team\"");
    from.from7BitString("team: a@x, b@y;, c@z");
    QCOMPARE(addressesOf(from.mailboxes()), (QStringList {"a@x", "b@y", "c@z"}));
    QCOMPARE(from.as7BitString(false), QByteArray("a@x, b@y, c@z"));
}

void AddressHeadersTest::senderKeepsSeveral()
{
    // A second mailbox in a Sender is reported but not dropped, so callers must be ready for more
    // than one.
    Sender sender;
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: multiple mailboxes in header allowing only a single one!");
    sender.from7BitString("a@x, b@y");
    QCOMPARE(addressesOf(sender.mailboxes()), (QStringList {"a@x", "b@y"}));
}

void AddressHeadersTest::failedParseKeepsList()
{
    From from;
    from.from7BitString("a@x");
    // The first address in this text is well formed and the second lacks its closing bracket. The
    // old list must survive whole, so b@y may not slip in from the half that did parse.
    from.from7BitString("b@y, <broken");
    QCOMPARE(addressesOf(from.mailboxes()), QStringList {"a@x"});

    Cc cc;
    cc.from7BitString("a@x");
    // The group is never closed by a semicolon, which fails the whole parse and leaves a@x in
    // place.
    cc.from7BitString("team: b@y");
    QCOMPARE(addressesOf(cc.mailboxes()), QStringList {"a@x"});
}

void AddressHeadersTest::displayNames()
{
    To to;
    // One mailbox has a name, one has none and one sits in a group. A mailbox without a name shows
    // its address instead, and the group contributes its member Gee but not its own name g.
    to.from7BitString("John <j@x>, k@y, g: Gee <g@z>;");
    QCOMPARE(to.displayNames(), (QStringList {"John", "k@y", "Gee"}));
    QCOMPARE(to.displayString(), QStringLiteral("John, k@y, Gee"));
    QCOMPARE(to.addresses(), (QVector<QByteArray> {"j@x", "k@y", "g@z"}));

    From from;
    from.from7BitString("John <j@x>, k@y");
    QCOMPARE(from.displayNames(), (QStringList {"John", "k@y"}));
    QCOMPARE(from.displayString(), QStringLiteral("John, k@y"));
    QCOMPARE(from.addresses(), (QVector<QByteArray> {"j@x", "k@y"}));
}

void AddressHeadersTest::addAddressFromBytes()
{
    From from;
    // An address is accepted with or without angle brackets and gives the same mailbox. Nothing is
    // merged either, so adding John twice leaves two entries.
    from.addAddress("<jd@example.org>", QStringLiteral("John"));
    from.addAddress("jd@example.org", QStringLiteral("John"));
    QCOMPARE(from.as7BitString(false), QByteArray("John <jd@example.org>, John <jd@example.org>"));

    // Each ignoreMessage call covers one message, which is why it is repeated before the second
    // bad address further down.
    QTest::ignoreMessage(QtWarningMsg, "stringToMailbox: Invalid address");
    from.addAddress("not an address");
    QCOMPARE(from.mailboxes().size(), 2);

    Bcc bcc;
    bcc.addAddress("a@x");
    bcc.addAddress(mailbox(QStringLiteral("Bee"), QStringLiteral("b"), QStringLiteral("y")));
    QTest::ignoreMessage(QtWarningMsg, "stringToMailbox: Invalid address");
    // The null path means something only in a Return-Path. Here it is refused as an invalid
    // address, and the two entries added before it stay.
    bcc.addAddress("<>");
    QCOMPARE(bcc.as7BitString(true), QByteArray("Bcc: a@x, Bee <b@y>"));
}

// Bytes a caller hands over are read as undeclared 8-bit text is: UTF-8 when they are valid
// UTF-8, else ISO-8859-1 (too short for a guess).
void AddressHeadersTest::addressBytesBeyondAscii_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    // The literal is split after \xBC because a hex escape takes in as many hex digits as follow,
    // and the c of "cher" is one.
    QTest::newRow("UTF-8 local part and domain") << QByteArray("zo\xC3\xAB@b\xC3\xBC"
                                                               "cher.de")
                                                 << QStringLiteral("zo\u00EB") << QStringLiteral("b\u00FCcher.de");
    QTest::newRow("UTF-8 in angle brackets")
        << QByteArray("<j\xC3\xB6rg.m\xC3\xBCller@\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84>")
        << QStringLiteral("j\u00F6rg.m\u00FCller")
        << QStringLiteral("\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444");
    // The quotes are syntax and do not become part of the local part, but the blank they protect
    // does.
    QTest::newRow("UTF-8 in a quoted local part")
        << QByteArray("\"Zo\xC3\xAB M\xC3\xBCller\"@example.org") << QStringLiteral("Zo\u00EB M\u00FCller")
        << QStringLiteral("example.org");
    // The byte FC followed by an r is not valid UTF-8, so it is read as ISO-8859-1, where it is
    // U+00FC.
    QTest::newRow("Latin-1") << QByteArray("j\xFCrgen@example.org") << QStringLiteral("j\u00FCrgen")
                             << QStringLiteral("example.org");
}

void AddressHeadersTest::addressBytesBeyondAscii()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    To to;
    to.addAddress(bytes);
    From from;
    from.addAddress(bytes);
    Types::Mailbox mbox;
    mbox.setAddress(bytes);
    // The list header, the mailbox header and a bare Mailbox must read the same bytes alike.
    // value(0) gives a default mailbox for an empty list, so a refused address shows up as a
    // failed comparison and not as an index out of range.
    for (const Types::Mailbox &read : {to.mailboxes().value(0), from.mailboxes().value(0), mbox}) {
        QCOMPARE(read.addrSpec().localPart, localPart);
        QCOMPARE(read.addrSpec().domain, domain);
    }
}

void AddressHeadersTest::unicodeRoundTrip()
{
    To to;
    to.fromUnicodeString(QStringLiteral("\u0141ukasz <l@x>, \"Doe, John\" <jd@x>"), "utf-8");
    QCOMPARE(to.rfc2047Charset(), QByteArray("UTF-8"));
    // The Unicode form leaves out the quotes around "Doe, John" that the wire form needs because
    // of the comma.
    QCOMPARE(to.asUnicodeString(), QStringLiteral("\u0141ukasz <l@x>, Doe, John <jd@x>"));
    // Only the name with a letter beyond ASCII is encoded: its seven UTF-8 bytes, C5 81 for the
    // first letter and five ASCII letters, become the Base64 text xYF1a2Fzeg==.
    QCOMPARE(to.as7BitString(false), QByteArray("=?UTF-8?B?xYF1a2Fzeg==?= <l@x>, \"Doe, John\" <jd@x>"));

    From from;
    from.fromUnicodeString(QStringLiteral("J\u00F6rg <j@x>"), "iso-8859-1");
    QCOMPARE(from.asUnicodeString(), QStringLiteral("J\u00F6rg <j@x>"));
    QCOMPARE(from.mailboxes().at(0).name(), QStringLiteral("J\u00F6rg"));
}

// A line break in a display name would end the header line and let the rest pose as a header of
// its own ("Bcc: x"); it is written as a blank.
void AddressHeadersTest::lineBreaksNeverRendered()
{
    const QString hostile = QStringLiteral("Eve\r\nBcc: x");
    const Types::Mailbox eve = mailbox(hostile, QStringLiteral("e"), QStringLiteral("x"));
    // A quoted local part can hold nearly any character, so it is a second way for a line break to
    // reach the header line.
    const Types::Mailbox brokenLocal = mailbox(QString(), QStringLiteral("a\r\nb"), QStringLiteral("x"));

    From from;
    from.addAddress(eve);
    from.addAddress(brokenLocal);
    To to;
    to.addAddress(eve);
    to.addAddress(brokenLocal);
    ReturnPath returnPath;
    // Only the broken local part is tried here, as a Return-Path writes no display name.
    returnPath.setMailbox(brokenLocal);

    for (const Base *header : std::initializer_list<const Base *> {&from, &to, &returnPath}) {
        const QByteArray wire = header->as7BitString(true);
        QVERIFY2(!hasLineBreak(wire), wire.constData());
    }

    // Read back, the CR LF inside the name has become a single blank. In the local part each of
    // the two bytes leaves a blank of its own, and those blanks make the quotes necessary: "a
    // b"@x.
    const QString blanked = QStringLiteral("Eve Bcc: x");
    From fromBack;
    fromBack.from7BitString(from.as7BitString(false));
    QCOMPARE(fromBack.mailboxes().at(0).name(), blanked);
    To toBack;
    toBack.from7BitString(to.as7BitString(false));
    QCOMPARE(toBack.mailboxes().at(0).name(), blanked);
    QCOMPARE(toBack.mailboxes().at(1).address(), QByteArray("\"a  b\"@x"));

    // The same name typed by a user and read from the wire with a non-folding CR LF.
    To typed;
    typed.fromUnicodeString(QStringLiteral("\"Eve\r\nBcc: x\" <e@x>"), "utf-8");
    // Reading typed text keeps the line break in the stored name. It is replaced only on
    // rendering, so name() may return text that must not be copied into a header line as it is.
    QCOMPARE(typed.mailboxes().at(0).name(), hostile);
    QVERIFY(!hasLineBreak(typed.as7BitString(true)));
    To wire;
    // A CR LF with no white space after it stands in a quoted name, a quoted local part and a
    // comment. The size check makes sure that neither mailbox is lost over it.
    wire.from7BitString("\"Eve\r\nBcc: x\" <e@x>, \"a\r\nb\"@x (N\r\nN)");
    QCOMPARE(wire.mailboxes().size(), 2);
    QVERIFY2(!hasLineBreak(wire.as7BitString(true)), wire.as7BitString(true).constData());
}

void AddressHeadersTest::returnPath_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("angle-addr") << QByteArray("<a@x>") << QByteArray("Return-Path: <a@x>");
    QTest::newRow("bare addr-spec") << QByteArray(" a@x ") << QByteArray("Return-Path: <a@x>");
    QTest::newRow("null path") << QByteArray("<>") << QByteArray("Return-Path: <>");
    // Comments and white space between the brackets do not count, so this is the null path as
    // well.
    QTest::newRow("null path with a comment") << QByteArray("< (c) >") << QByteArray("Return-Path: <>");
    QTest::newRow("garbage keeps previous") << QByteArray("garbage") << QByteArray("Return-Path: <old@x>");
    QTest::newRow("unclosed null path keeps previous") << QByteArray("< ") << QByteArray("Return-Path: <old@x>");
    QTest::newRow("empty value keeps previous") << QByteArray("  ") << QByteArray("Return-Path: <old@x>");
}

void AddressHeadersTest::returnPath()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, wire);
    ReturnPath rp;
    // Starting from a known path makes a failed parse visible: the rows named "keeps previous"
    // must still write <old@x>.
    rp.from7BitString("<old@x>");
    rp.from7BitString(input);
    QCOMPARE(rp.as7BitString(true), wire);
    QCOMPARE(rp.isEmpty(), wire.isEmpty());
    // A null path is a value of its own kind. The header is not empty and writes <>, but its
    // mailbox has no address.
    QCOMPARE(rp.isNullPath(), wire.endsWith("<>"));
    QCOMPARE(rp.mailbox().hasAddress(), !wire.isEmpty() && !rp.isNullPath());
}

// A path carries no display name on the wire (RFC 5321 4.1.2); the object keeps it.
void AddressHeadersTest::returnPathWithName()
{
    ReturnPath rp;
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: display-name \"Bounce\" in Return-Path!");
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: trailing garbage after angle-addr in Return-Path!");
    rp.from7BitString("Bounce <b@x> junk");
    QCOMPARE(rp.mailbox().name(), QStringLiteral("Bounce"));
    QCOMPARE(rp.as7BitString(false), QByteArray("<b@x>"));
    QCOMPARE(rp.asUnicodeString(), QStringLiteral("<b@x>"));

    rp.clear();
    QVERIFY(rp.isEmpty());
    QVERIFY(!rp.mailbox().hasName());

    rp.from7BitString("<>");
    // Setting an empty mailbox also ends the null path, so the header becomes empty instead of
    // writing <>. clear() has to do the same, as the lines after it check.
    rp.setMailbox(Types::Mailbox());
    QVERIFY(!rp.isNullPath());
    QVERIFY(rp.isEmpty());
    rp.from7BitString("<>");
    rp.clear();
    QVERIFY(!rp.isNullPath());
    QVERIFY(rp.isEmpty());
}

// Real headers, rendered and read again, keep their addresses; a second rendering changes
// nothing (the first may normalise white space inside names).
void AddressHeadersTest::corpusRoundTrip()
{
    REQUIRE_CORPUS();
    int values = 0;
    int messages = 0;
    for (const QString &path : TestSupport::corpusMessageFiles()) {
        const QByteArray message = TestSupport::corpusMessage(path);
        // Adds one for each message that could be read, for the lower bound checked at the end.
        messages += !message.isEmpty();
        for (const char *name : {"From", "To", "Cc", "Reply-To", "Sender"}) {
            const QByteArray value = extractHeader(message, name);
            if (value.isEmpty()) {
                continue;
            }
            ++values;
            // Values of all five headers go through To because it keeps groups and longer lists as
            // written, whereas From would fold the groups away.
            To first;
            first.from7BitString(value);
            const QByteArray wire = first.as7BitString(false);
            QVERIFY2(!hasLineBreak(wire), qPrintable(path));
            To second;
            second.from7BitString(wire);
            QCOMPARE(second.addresses(), first.addresses());
            const QByteArray again = second.as7BitString(false);
            To third;
            third.from7BitString(again);
            QCOMPARE(third.as7BitString(false), again);
        }
    }
    // With no files or no extracted values the loops would pass without checking anything, so a
    // minimum number of messages and values is required.
    QVERIFY2(messages >= 75 && values >= 100, qPrintable(QString::number(values)));
}

// The test needs no GUI application object. The class is defined in a .cpp file, so its moc output
// has to be included after it.
QTEST_GUILESS_MAIN(AddressHeadersTest)
#include "addressheaders_test.moc"
