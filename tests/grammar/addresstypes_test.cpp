// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/types.h>

#include <QRegularExpression>
#include <QTest>

using namespace Velmo;

namespace {

// The fields are assigned directly, so nothing is parsed, quoted or refused on the way in. That
// lets a row hold a raw local part such as "john..doe" and leave the quoting to the writer under
// test.
Types::AddrSpec addrSpec(const QString &localPart, const QString &domain)
{
    Types::AddrSpec rv;
    rv.localPart = localPart;
    rv.domain = domain;
    return rv;
}

// This goes through the setters, so the name passes the cleaning that setNameRemovesBidiControls
// checks. The address uses the overload that takes an AddrSpec, not the one in setAddressFromBytes
// that parses bytes and may refuse them.
Types::Mailbox mailbox(const QString &name, const QString &localPart, const QString &domain)
{
    Types::Mailbox rv;
    rv.setName(name);
    rv.setAddress(addrSpec(localPart, domain));
    return rv;
}

} // namespace

// Qt Test pairs a slot with the table function of the same name plus "_data" and runs it once per
// row; a slot without a table runs once. QFETCH finds a column by name and type at run time, so a
// changed addColumn needs the same change in the slot that reads it.
class AddressTypesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addrSpecAsString_data();
    void addrSpecAsString();
    void prettyStringDecodesIdn();
    void mailboxAs7Bit_data();
    void mailboxAs7Bit();
    void lineBreakInNameBecomesBlank();
    void nonAsciiLocalPartIsNotWritten();
    void prettyAddress_data();
    void prettyAddress();
    void setAddressFromBytes_data();
    void setAddressFromBytes();
    void setNameRemovesBidiControls();
    void setNameFrom7Bit();
    void fromUnicodeString();
    void listFrom7BitString_data();
    void listFrom7BitString();
    void listToUnicodeString();
};

// The expected column is the output of asString(), with quotes and backslashes escaped once more
// for C++.
void AddressTypesTest::addrSpecAsString_data()
{
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dot-atom") << "john.doe"
                              << "example.org"
                              << "john.doe@example.org";
    // RFC 5322 3.4.1: a local part that is not a dot-atom is a quoted string.
    QTest::newRow("dots out of place quote") << ".john..doe."
                                             << "x"
                                             << "\".john..doe.\"@x";
    // Two dots in a row leave an empty atom between them, which a dot-atom does not permit.
    QTest::newRow("double dot quotes") << "john..doe"
                                       << "x"
                                       << "\"john..doe\"@x";
    QTest::newRow("space quotes") << "john doe"
                                  << "x"
                                  << "\"john doe\"@x";
    // Inside the quotes both the quote and the backslash take a backslash: the five characters
    // a"b\c become nine, counting the enclosing quotes.
    QTest::newRow("quote and backslash escaped") << "a\"b\\c"
                                                 << "x"
                                                 << "\"a\\\"b\\\\c\"@x";
    QTest::newRow("special quotes") << "a@b"
                                    << "x"
                                    << "\"a@b\"@x";
    // asString() quotes the letter but keeps it, so its result is not necessarily 7-bit.
    // Mailbox::as7BitString() has to refuse such an address itself, see
    // nonAsciiLocalPartIsNotWritten().
    QTest::newRow("non-ASCII quotes") << "j\u00F6rg"
                                      << "x"
                                      << "\"j\u00F6rg\"@x";
    // CR and LF are replaced one by one, so the pair gives two blanks, and the blanks then need
    // the quotes.
    QTest::newRow("line breaks become blanks") << "a\r\nb"
                                               << "x"
                                               << "\"a  b\"@x";
    // The line feed becomes a blank here too. With a blank inside, the domain cannot stand as a
    // dot-atom and is written in brackets, though it is no IP address.
    QTest::newRow("line break in domain literal") << "a"
                                                  << "1.2\n3"
                                                  << "a@[1.2 3]";
    // An empty local part still gets its "@", whereas an empty domain, in the next row, drops it.
    QTest::newRow("domain only") << ""
                                 << "example.org"
                                 << "@example.org";
    QTest::newRow("local part only") << "jd"
                                     << ""
                                     << "jd";
    // A domain that already is an A-label must not be encoded a second time.
    QTest::newRow("ACE domain kept") << "a"
                                     << "xn--bcher-kva.de"
                                     << "a@xn--bcher-kva.de";
    // RFC 5890 2.3.2.1: the wire carries A-labels.
    QTest::newRow("Unicode domain as A-labels") << "a"
                                                << "b\u00FCcher.de"
                                                << "a@xn--bcher-kva.de";
    // The field holds the literal without brackets; the writer adds them. The text is the tag
    // "IPv6:" followed by the address "::1".
    QTest::newRow("domain literal in brackets") << "a"
                                                << "IPv6:::1"
                                                << "a@[IPv6:::1]";
    QTest::newRow("IPv4 address literal in brackets") << "a"
                                                      << "192.0.2.1"
                                                      << "a@[192.0.2.1]";
    QTest::newRow("numeric labels that are no IPv4 address") << "a"
                                                             << "1.2.3.256"
                                                             << "a@1.2.3.256";
    // The empty label behind the last dot must not make the domain look malformed and put it in
    // brackets.
    QTest::newRow("root dot kept") << "a"
                                   << "example.org."
                                   << "a@example.org.";
    // With both parts empty no lone "@" is left. This is the one row where isEmpty() is expected
    // to be true.
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void AddressTypesTest::addrSpecAsString()
{
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(QString, expected);
    const Types::AddrSpec spec = addrSpec(localPart, domain);
    QCOMPARE(spec.asString(), expected);
    // One filled part is enough to make the address non-empty; the "domain only" and "local part
    // only" rows cover both sides.
    QCOMPARE(spec.isEmpty(), localPart.isEmpty() && domain.isEmpty());
}

// Qt decodes an A-label only under a top-level domain on its IDN list.
void AddressTypesTest::prettyStringDecodesIdn()
{
    QCOMPARE(addrSpec("a", "xn--bcher-kva.de").asPrettyString(), QStringLiteral("a@b\u00FCcher.de"));
    QCOMPARE(addrSpec("a", "example.org").asPrettyString(), QStringLiteral("a@example.org"));
    // The pretty form quotes the local part as asString() does.
    QCOMPARE(addrSpec("a b", "x").asPrettyString(), QStringLiteral("\"a b\"@x"));
    // A domain held in Unicode stays so here, while asString() turns the same one into A-labels.
    QCOMPARE(addrSpec("a", "b\u00FCcher.de").asPrettyString(), QStringLiteral("a@b\u00FCcher.de"));
}

// The domain is no column: the test supplies example.org, or nothing when the local part is empty.
void AddressTypesTest::mailboxAs7Bit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QByteArray>("expected");
    // Without a name the address stands bare, with no angle brackets.
    QTest::newRow("no name") << QString() << "jd" << QByteArray("jd@example.org");
    QTest::newRow("plain name") << "John Doe"
                                << "jd" << QByteArray("John Doe <jd@example.org>");
    // An unquoted comma would separate two addresses in a header.
    QTest::newRow("special quotes the name") << "Doe, John"
                                             << "jd" << QByteArray("\"Doe, John\" <jd@example.org>");
    QTest::newRow("quote in name escaped") << "say \"hi\""
                                           << "jd" << QByteArray("\"say \\\"hi\\\"\" <jd@example.org>");
    // RFC 2047 1: no 8-bit byte in a head.
    QTest::newRow("Latin-1 name encoded") << "J\u00F6rg Doe"
                                          << "l" << QByteArray("=?utf-8?B?SsO2cmc=?= Doe <l@example.org>");
    // Written as it stands, this name would be decoded to "x" by a reader. Encoding its literal
    // characters brings the same text back.
    QTest::newRow("name like an encoded word encoded")
        << "=?utf-8?q?x?="
        << "l" << QByteArray("=?utf-8?B?PT91dGYtOD9xP3g/PQ==?= <l@example.org>");
    QTest::newRow("not a dot-atom: quoted") << QString() << "l..m" << QByteArray("\"l..m\"@example.org");
    // Encoding goes word by word: the first word is seven bytes in UTF-8 and becomes twelve Base64
    // characters, while "Doe" stays readable.
    QTest::newRow("non-Latin-1 name encoded") << "\u0141ukasz Doe"
                                              << "l" << QByteArray("=?utf-8?B?xYF1a2Fzeg==?= Doe <l@example.org>");
    // No empty "<>" follows the name.
    QTest::newRow("name without address") << "John"
                                          << "" << QByteArray("John");
}

void AddressTypesTest::mailboxAs7Bit()
{
    QFETCH(QString, name);
    QFETCH(QString, localPart);
    QFETCH(QByteArray, expected);
    // The domain must be dropped along with the local part, or the "name without address" row
    // would carry the address "@example.org".
    const Types::Mailbox mbox
        = mailbox(name, localPart, localPart.isEmpty() ? QString() : QStringLiteral("example.org"));
    QCOMPARE(mbox.as7BitString("utf-8"), expected);
}

// A name holds no line break: it becomes a blank, and never ends the header line. Some readers
// refuse a whole field whose encoded word decodes to CR or LF.
void AddressTypesTest::lineBreakInNameBecomesBlank()
{
    // Written raw, the text behind the line break would start a header field of its own.
    const Types::Mailbox mbox = mailbox(QStringLiteral("Eve\r\nBcc: x"), QStringLiteral("e"), QStringLiteral("x"));
    for (const QByteArray &charset : {QByteArray("utf-8"), QByteArray("iso-8859-1")}) {
        const QByteArray wire = mbox.as7BitString(charset);
        QVERIFY2(!wire.contains('\r') && !wire.contains('\n'), wire.constData());
        QVERIFY(wire.endsWith(" <e@x>"));

        // Reading the output back shows that the name survives as one text and that CR LF comes
        // back as a single blank, not two as in a local part.
        Types::Mailbox back;
        back.from7BitString(wire);
        QCOMPARE(back.name(), QStringLiteral("Eve Bcc: x"));
        QCOMPARE(back.address(), QByteArray("e@x"));
    }
}

// RFC 6531 mail only: a 7-bit head has no form for it. The mailbox keeps it; the writer leaves
// it out and says so.
void AddressTypesTest::nonAsciiLocalPartIsNotWritten()
{
    // The domain is plain ASCII, so the local part alone is what stops the output.
    const Types::Mailbox mbox
        = mailbox(QStringLiteral("Zo\u00EB"), QStringLiteral("zo\u00EB"), QStringLiteral("x.org"));
    // The expectation has to be set before the call that warns, and the test fails if the message
    // does not come. The parentheses are escaped because they would otherwise form a group.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^Mailbox: 1 address\\(es\\) cannot be written in a 7-bit head")));
    // The name goes too: an encoded name without its address would be a different mailbox.
    QCOMPARE(mbox.as7BitString("utf-8"), QByteArray());
    QCOMPARE(mbox.addrSpec().localPart, QStringLiteral("zo\u00EB"));
}

// The quoting mode travels as an int, which needs no metatype of its own, and prettyAddress()
// casts it back to the enum.
void AddressTypesTest::prettyAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("quoting");
    QTest::addColumn<QString>("expected");
    // QuoteNone leaves the comma bare, so this result would not read back as one address in a
    // header.
    QTest::newRow("none") << "Doe, John" << int(Types::Mailbox::QuoteNone) << "Doe, John <jd@example.org>";
    QTest::newRow("if needed, needed") << "Doe, John" << int(Types::Mailbox::QuoteIfNeeded)
                                       << "\"Doe, John\" <jd@example.org>";
    QTest::newRow("if needed, not needed")
        << "John Doe" << int(Types::Mailbox::QuoteIfNeeded) << "John Doe <jd@example.org>";
    QTest::newRow("forced") << "John Doe" << int(Types::Mailbox::QuoteForced) << "\"John Doe\" <jd@example.org>";
    QTest::newRow("non-Latin-1 kept") << "\u0141ukasz" << int(Types::Mailbox::QuoteNone)
                                      << "\u0141ukasz <jd@example.org>";
    // Even QuoteForced puts no empty quotes in front of the address when there is no name.
    QTest::newRow("no name") << "" << int(Types::Mailbox::QuoteForced) << "jd@example.org";
}

void AddressTypesTest::prettyAddress()
{
    QFETCH(QString, name);
    QFETCH(int, quoting);
    QFETCH(QString, expected);
    const Types::Mailbox mbox = mailbox(name, QStringLiteral("jd"), QStringLiteral("example.org"));
    QCOMPARE(mbox.prettyAddress(Types::Mailbox::Quoting(quoting)), expected);
}

void AddressTypesTest::setAddressFromBytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("warns");
    QTest::newRow("angle-addr") << QByteArray("<jd@example.org>") << QByteArray("jd@example.org") << false;
    QTest::newRow("addr-spec") << QByteArray("jd@example.org") << QByteArray("jd@example.org") << false;
    // "old@x" is the address that the test sets before it passes the input.
    QTest::newRow("invalid keeps old address") << QByteArray("not an address") << QByteArray("old@x") << true;
}

void AddressTypesTest::setAddressFromBytes()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(bool, warns);
    Types::Mailbox mbox;
    // Starting from a known address tells a refused input, which must leave it alone, from one
    // that clears it.
    mbox.setAddress(addrSpec(QStringLiteral("old"), QStringLiteral("x")));
    // The message is announced just for the row that warns, since an announced message that does
    // not come fails the test.
    if (warns) {
        QTest::ignoreMessage(QtWarningMsg, "Mailbox: Invalid address");
    }
    mbox.setAddress(input);
    QCOMPARE(mbox.address(), expected);
}

void AddressTypesTest::setNameRemovesBidiControls()
{
    Types::Mailbox mbox;
    // U+202E turns the direction of the text behind it, so "gpj.exe" would be displayed as
    // "exe.jpg". The character is removed and the others keep their order.
    mbox.setName(QStringLiteral("Eve\u202Egpj.exe"));
    QCOMPARE(mbox.name(), QStringLiteral("Evegpj.exe"));
    QVERIFY(mbox.hasName());
    QVERIFY(!mbox.hasAddress());
}

void AddressTypesTest::setNameFrom7Bit()
{
    Types::Mailbox mbox;
    // The encoded word is decoded by its own charset. The bare byte F6 outside it is no valid
    // UTF-8 and is read as Latin-1.
    mbox.setNameFrom7Bit("=?utf-8?q?J=C3=B6rg?= D\xF6");
    QCOMPARE(mbox.name(), QStringLiteral("J\u00F6rg D\u00F6"));
    // E2 80 AE is U+202E in UTF-8. It appears only after decoding, so the controls have to be
    // removed from the decoded text, not from the input.
    mbox.setNameFrom7Bit("=?utf-8?q?a=E2=80=AEb?=");
    QCOMPARE(mbox.name(), QStringLiteral("ab"));
}

// One mailbox is used throughout, so a later success must replace both name and address, and the
// failure must leave the values of the call before it.
void AddressTypesTest::fromUnicodeString()
{
    Types::Mailbox mbox;
    QVERIFY(mbox.fromUnicodeString(QStringLiteral("J\u00F6rg <j@example.org>")));
    QCOMPARE(mbox.name(), QStringLiteral("J\u00F6rg"));
    QCOMPARE(mbox.address(), QByteArray("j@example.org"));

    QVERIFY(mbox.fromUnicodeString(QStringLiteral("\u0141ukasz Doe <l@example.org>")));
    QCOMPARE(mbox.name(), QStringLiteral("\u0141ukasz Doe"));

    // Typed text is text: nothing is decoded.
    QVERIFY(mbox.fromUnicodeString(QStringLiteral("=?utf-8?q?x?= y@example.org")));
    // The address in this input has no angle brackets; the text in front of it still becomes the
    // name.
    QCOMPARE(mbox.name(), QStringLiteral("=?utf-8?q?x?="));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Address input: 1 element")));
    QVERIFY(!mbox.fromUnicodeString(QStringLiteral("nobody")));
    // "nobody" has no domain and is refused, so the address from the previous input is still
    // there.
    QCOMPARE(mbox.address(), QByteArray("y@example.org"));

    Types::Mailbox plain;
    QVERIFY(plain.from7BitString("\"Doe, John\" <jd@example.org>"));
    QCOMPARE(plain.name(), QStringLiteral("Doe, John"));
    // A value that does not read changes nothing, not even when its address did read.
    for (const QByteArray &bad : {QByteArray("new@example.org (New"), QByteArray("Name only"), QByteArray()}) {
        // The three inputs fail in different ways: a comment left open behind a complete address,
        // a name with no address, and no text at all.
        QVERIFY(!plain.from7BitString(bad));
        QCOMPARE(plain.name(), QStringLiteral("Doe, John"));
        QCOMPARE(plain.address(), QByteArray("jd@example.org"));
    }
}

void AddressTypesTest::listFrom7BitString_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("addresses");
    // The group name "team" is dropped and its members join the list in their order of appearance.
    QTest::newRow("group members included") << QByteArray("a@x, team: b@y, c@z;") << QStringList {"a@x", "b@y", "c@z"};
    // The good "a@x" is given up with the broken element, so a caller gets no partial list. The
    // result is the same as for empty input.
    QTest::newRow("failure gives nothing") << QByteArray("a@x, <broken") << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void AddressTypesTest::listFrom7BitString()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, addresses);
    QStringList got;
    for (const Types::Mailbox &mbox : Types::Mailbox::listFrom7BitString(input)) {
        got.append(QString::fromLatin1(mbox.address()));
    }
    QCOMPARE(got, addresses);
}

void AddressTypesTest::listToUnicodeString()
{
    // The quoted comma does not split the second element, hence three mailboxes and not four.
    const QVector<Types::Mailbox> list
        = Types::Mailbox::listFromUnicodeString(QStringLiteral("\u0141ukasz <l@x>, \"Doe, John\" <jd@x>, a@x"));
    QCOMPARE(list.size(), 3);
    // Names are joined without quotes, so the comma in "Doe, John" looks like the separator.
    // Reading this text again would not give the same list.
    QCOMPARE(Types::Mailbox::listToUnicodeString(list), QStringLiteral("\u0141ukasz <l@x>, Doe, John <jd@x>, a@x"));
    QCOMPARE(Types::Mailbox::listToUnicodeString(list.mid(2)), QStringLiteral("a@x"));
    QCOMPARE(Types::Mailbox::listToUnicodeString({}), QString());
}

QTEST_GUILESS_MAIN(AddressTypesTest)
#include "addresstypes_test.moc"
