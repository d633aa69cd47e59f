// SPDX-License-Identifier: LGPL-2.1-or-later
// Values a caller sets that go into a head as they are (MIME types, tokens, boundaries, message
// identifiers, newsgroup names, control arguments): one that a 7-bit head with lines of at most
// 998 bytes cannot hold is refused with a warning, and the header keeps what it had.
#include <velmo/headers.h>

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Velmo;
using namespace Velmo::Headers;

namespace {

// The header of @p setter's class, holding a value set before.
std::unique_ptr<Base> withEarlierValue(const QByteArray &setter)
{
    // The setter's name picks the class. The two ContentType setters share one starting state, so
    // their refused rows can expect the same line.
    if (setter == "mimeType" || setter == "boundary") {
        auto ct = std::make_unique<ContentType>();
        ct->setMimeType("multipart/mixed");
        ct->setBoundary("b1");
        return ct;
    }
    if (setter == "token") {
        auto cte = std::make_unique<ContentTransferEncoding>();
        cte->setToken("x-earlier");
        return cte;
    }
    if (setter == "identifier") {
        auto id = std::make_unique<MessageID>();
        id->setIdentifier("<a@example.org>");
        return id;
    }
    if (setter == "appendIdentifier") {
        auto refs = std::make_unique<References>();
        refs->appendIdentifier("<a@example.org>");
        return refs;
    }
    // This header starts empty: set() passes the good name de.test together with the tested one,
    // in a single call.
    if (setter == "groups") {
        return std::make_unique<Newsgroups>();
    }
    // Other names end here; the table uses "cancel". set() has to branch in the same way, because
    // its casts rely on the class chosen here.
    auto control = std::make_unique<Control>();
    control->setCancel("<a@example.org>");
    return control;
}

// The downcasts are unchecked, so header must come from withEarlierValue() with the same setter
// string; another one would treat the object as a class it is not.
void set(Base *header, const QByteArray &setter, const QByteArray &value)
{
    if (setter == "mimeType") {
        static_cast<ContentType *>(header)->setMimeType(value);
    } else if (setter == "boundary") {
        static_cast<ContentType *>(header)->setBoundary(value);
    } else if (setter == "token") {
        static_cast<ContentTransferEncoding *>(header)->setToken(value);
    } else if (setter == "identifier") {
        static_cast<MessageID *>(header)->setIdentifier(value);
    } else if (setter == "appendIdentifier") {
        static_cast<References *>(header)->appendIdentifier(value);
    } else if (setter == "groups") {
        static_cast<Newsgroups *>(header)->setGroups({"de.test", value});
    } else {
        static_cast<Control *>(header)->setCancel(value);
    }
}

} // namespace

class HeadValueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void callerValues_data();
    void callerValues();
    void longNewsgroupListIsFolded();
    void receivedIdentifierKeepsItsBytes();
};

void HeadValueTest::callerValues_data()
{
    QTest::addColumn<QByteArray>("setter");
    QTest::addColumn<QByteArray>("value");
    // The whole line expected afterwards, field name included. For most refused rows it shows the
    // value set before.
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("refused");

    const QByteArray earlierType("Content-Type: multipart/mixed; boundary=\"b1\"");
    QTest::newRow("MIME type, 8-bit") << QByteArray("mimeType") << QByteArray("t\xc3\xa9xt/plain") << earlierType
                                      << true;
    // "Content-Type: " is 14 bytes and "text/" 5, so with 980 more the line would have 999, one
    // above the limit of 998.
    QTest::newRow("MIME type, longer than a line")
        << QByteArray("mimeType") << "text/" + QByteArray(980, 'x') << earlierType << true;
    // 14 + 5 + 978 is 997 bytes, and the semicolon behind the type makes 998, exactly the limit.
    // The boundary can move to a folded line.
    QTest::newRow("MIME type, as long as a line holds")
        << QByteArray("mimeType") << "text/" + QByteArray(978, 'x')
        << "Content-Type: text/" + QByteArray(978, 'x') + "; boundary=\"b1\"" << false;
    QTest::newRow("boundary, 8-bit") << QByteArray("boundary") << QByteArray("=_\xe9") << earlierType << true;
    QTest::newRow("boundary, longer than a line")
        << QByteArray("boundary") << QByteArray(985, 'b') << earlierType << true;
    // A blank is allowed, since the boundary is written in quotes.
    QTest::newRow("boundary with a blank") << QByteArray("boundary") << QByteArray("a b")
                                           << QByteArray("Content-Type: multipart/mixed; boundary=\"a b\"") << false;
    QTest::newRow("token, 8-bit") << QByteArray("token") << QByteArray("b\xc3\xa4se64")
                                  << QByteArray("Content-Transfer-Encoding: x-earlier") << true;
    // The size of 5 keeps the NUL and the b behind it in the value; without it the array would end
    // at "x-a".
    QTest::newRow("token, a NUL") << QByteArray("token") << QByteArray("x-a\0b", 5)
                                  << QByteArray("Content-Transfer-Encoding: x-earlier") << true;
    // "Content-Transfer-Encoding: " takes 27 bytes, so 972 more give 999.
    QTest::newRow("token, longer than a line")
        << QByteArray("token") << QByteArray(972, 't') << QByteArray("Content-Transfer-Encoding: x-earlier") << true;
    // RFC 5322 3.6.4 has no encoded form for an identifier; a domain has its A-labels.
    QTest::newRow("Message-ID, local part beyond ASCII")
        << QByteArray("identifier") << QByteArray("zo\xc3\xab@example.org") << QByteArray() << true;
    // The domain is converted to its A-label form, so this value is accepted. The literal is split
    // because the c of "cher" is a hex digit and would otherwise extend the escape \xbc.
    QTest::newRow("Message-ID, domain beyond ASCII") << QByteArray("identifier")
                                                     << QByteArray("zoe@b\xc3\xbc"
                                                                   "cher.de")
                                                     << QByteArray("Message-ID: <zoe@xn--bcher-kva.de>") << false;
    QTest::newRow("Message-ID, longer than a line")
        << QByteArray("identifier") << QByteArray(980, 'a') + "@example.org" << QByteArray() << true;
    QTest::newRow("References, one identifier longer than a line")
        << QByteArray("appendIdentifier") << QByteArray(980, 'a') + "@example.org"
        << QByteArray("References: <a@example.org>") << true;
    // The identifier is given without angle brackets and gets them when written.
    QTest::newRow("References, a second identifier")
        << QByteArray("appendIdentifier") << QByteArray("b@example.org")
        << QByteArray("References: <a@example.org> <b@example.org>") << false;
    // RFC 5536 3.1.4: a name beyond ASCII only in a UTF-8 head.
    QTest::newRow("newsgroup name beyond ASCII") << QByteArray("groups")
                                                 << QByteArray("de.b\xc3\xbc"
                                                               "cher")
                                                 << QByteArray("Newsgroups: de.test") << true;
    // Only the name that does not fit is left out; de.test from the same call stays.
    QTest::newRow("newsgroup name longer than a line")
        << QByteArray("groups") << QByteArray(990, 'g') << QByteArray("Newsgroups: de.test") << true;
    QTest::newRow("cancel, 8-bit") << QByteArray("cancel") << QByteArray("<\xc3\xa4@example.org>")
                                   << QByteArray("Control: cancel <a@example.org>") << true;
    // "Control: cancel " is 16 bytes and the identifier 984, which makes 1000.
    QTest::newRow("cancel, longer than a line") << QByteArray("cancel") << "<" + QByteArray(980, 'c') + "@x>"
                                                << QByteArray("Control: cancel <a@example.org>") << true;
}

void HeadValueTest::callerValues()
{
    QFETCH(QByteArray, setter);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, written);
    QFETCH(bool, refused);
    const std::unique_ptr<Base> header = withEarlierValue(setter);
    if (refused) {
        // The expectation has to be set before the call that warns. It also makes the test fail if
        // the warning does not come, so a silent refusal would be noticed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("has no 7-bit form; it is not set$")));
    }
    set(header.get(), setter, value);
    QCOMPARE(header->as7BitString(true), written);
}

// Names go unbroken by commas while the list fits a line; a longer list gets a blank behind
// each comma, so that the head can be folded, and reads back the same.
void HeadValueTest::longNewsgroupListIsFolded()
{
    // Sixty names of 16 or 17 bytes make 1010 bytes, and 59 commas bring that to 1069, more than
    // one line holds.
    QVector<QByteArray> groups;
    for (int i = 0; i < 60; ++i) {
        groups.append("comp.lang.group" + QByteArray::number(i));
    }
    Newsgroups header;
    header.setGroups(groups);
    const QByteArray written = header.as7BitString(false);
    QVERIFY(written.startsWith("comp.lang.group0, comp.lang.group1, "));
    Newsgroups back;
    back.from7BitString(written);
    QCOMPARE(back.groups(), groups);

    // The same object is reused: setGroups() replaces the long list, and the blanks behind the
    // commas go with it.
    header.setGroups({"a.b", "c.d"});
    QCOMPARE(header.as7BitString(false), QByteArray("a.b,c.d"));
}

// An identifier read from a UTF-8 head (RFC 6532) is written back in UTF-8, not in Latin-1.
void HeadValueTest::receivedIdentifierKeepsItsBytes()
{
    MessageID header;
    // Parsing accepts bytes beyond ASCII that setIdentifier() refuses in a local part. The first
    // letter, U+0436, does not exist in Latin-1, so a conversion to it would lose the letter.
    header.from7BitString("<\xd0\xb6.zo\xc3\xab@example.org>");
    QVERIFY(header.identifier().contains("\xd0\xb6.zo\xc3\xab"));
    QVERIFY(header.as7BitString(false).contains("\xd0\xb6.zo\xc3\xab"));
}

QTEST_GUILESS_MAIN(HeadValueTest)
#include "headvalue_test.moc"
