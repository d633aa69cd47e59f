// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/mailinglist.h>
#include <velmo/message.h>

#include <QTest>

using namespace Velmo;

namespace {

// Checks how the List- header fields of a message become a MailingList: URLs, identifier,
// description, posting permission and one-click unsubscribing. One test reads a message with all
// the fields; the tables vary a single field or a short head, which the test function completes
// with an empty line and a body before listOf parses it. This helper turns the URLs into strings,
// in the same order, so that they compare with plain string lists.
QStringList strings(const QList<QUrl> &urls)
{
    QStringList s;
    for (const QUrl &url : urls) {
        s.append(url.toString());
    }
    return s;
}

// Parses the raw text and returns the list by value. The message is destroyed on return, so the
// result must hold its own data. The caller supplies the empty line between head and body.
MailingList listOf(const QByteArray &raw)
{
    Message m;
    m.setContent(raw);
    m.parse();
    return MailingList::fromMessage(&m);
}

} // namespace

class MailingListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fields();
    void urlLists_data();
    void urlLists();
    void listId_data();
    void listId();
    void oneClick_data();
    void oneClick();
    void none();
};

void MailingListTest::fields()
{
    Message m;
    // Two fields go on over a folded line, where the leading space keeps the second URL in the
    // same field. In the encoded word "_" is a space and =C3=BC the UTF-8 bytes of "ü".
    m.setContent("List-Id: =?utf-8?q?Entwickler_der_K=C3=BCche?= <dev.kitchen.example.org>\n"
                 "List-Post: <mailto:dev@kitchen.example.org>\n"
                 "List-Help: <mailto:dev-request@kitchen.example.org?subject=help> (List Instructions)\n"
                 "List-Subscribe: <https://kitchen.example.org/lists/dev>,\n "
                 "<mailto:dev-request@kitchen.example.org?subject=subscribe>\n"
                 "List-Unsubscribe: <mailto:dev-request@kitchen.example.org?subject=unsubscribe>,\n"
                 "  <https://kitchen.example.org/u/abc>\n"
                 "List-Unsubscribe-Post: List-Unsubscribe=One-Click\n"
                 "List-Owner: <mailto:owner@kitchen.example.org> (Contact Person for Help)\n"
                 "List-Archive: <https://kitchen.example.org/archive/dev/>\n"
                 "Subject: hi\n\nbody\n");
    m.parse();
    const MailingList list = MailingList::fromMessage(&m);
    QCOMPARE(list.id, QByteArray("dev.kitchen.example.org"));
    QCOMPARE(list.description, QString::fromUtf8("Entwickler der Küche"));
    QCOMPARE(strings(list.post), QStringList {"mailto:dev@kitchen.example.org"});
    QVERIFY(list.postingAllowed);
    QCOMPARE(strings(list.help), QStringList {"mailto:dev-request@kitchen.example.org?subject=help"});
    // The extra parentheses are needed because the preprocessor doesn't respect braces: the comma
    // in the list would split the macro's arguments. URLs are expected in field order, with the
    // web address first here and last in the unsubscribe field.
    QCOMPARE(strings(list.subscribe),
        (QStringList {
            "https://kitchen.example.org/lists/dev", "mailto:dev-request@kitchen.example.org?subject=subscribe"}));
    QCOMPARE(strings(list.unsubscribe),
        (QStringList {
            "mailto:dev-request@kitchen.example.org?subject=unsubscribe", "https://kitchen.example.org/u/abc"}));
    QCOMPARE(strings(list.owner), QStringList {"mailto:owner@kitchen.example.org"});
    QCOMPARE(strings(list.archive), QStringList {"https://kitchen.example.org/archive/dev/"});
    QVERIFY(list.oneClickUnsubscribe);
    // The https address is chosen although the mailto one stands first.
    QCOMPARE(list.oneClickUnsubscribeUrl(), QUrl(QStringLiteral("https://kitchen.example.org/u/abc")));
    QVERIFY(!list.isEmpty());
}

void MailingListTest::urlLists_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("postingAllowed");

    // NO is the one value here that forbids posting. A field in which no URL is found still leaves
    // it allowed, as the row without brackets shows.
    QTest::newRow("NO") << QByteArray("NO (posting not allowed on this list)") << QStringList() << false;
    // White space within the brackets is removed, so an address broken by folding is whole again.
    QTest::newRow("folded URL") << QByteArray("<mailto:a@\n example.org>") << QStringList {"mailto:a@example.org"}
                                << true;
    // The comment is skipped as a unit: "<x>" in it is no URL, and the parenthesis after the
    // backslash doesn't close it.
    QTest::newRow("comments with brackets and escapes")
        << QByteArray("(see <x> \\) here) <ftp://ftp.example.org/list/>") << QStringList {"ftp://ftp.example.org/list/"}
        << true;
    QTest::newRow("text outside brackets is not a URL") << QByteArray("mailto:a@example.org") << QStringList() << true;
    // "just text" has no scheme and is dropped. The unclosed bracket runs to the end of the value,
    // and its URL still counts.
    QTest::newRow("no scheme, unclosed bracket")
        << QByteArray("<just text>, <mailto:b@x") << QStringList {"mailto:b@x"} << true;
}

void MailingListTest::urlLists()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, urls);
    QFETCH(bool, postingAllowed);
    const MailingList list = listOf("List-Post: " + value + "\n\nbody\n");
    QCOMPARE(strings(list.post), urls);
    QCOMPARE(list.postingAllowed, postingAllowed);
}

void MailingListTest::listId_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("description");

    // The quotes belong to the syntax of the phrase and don't appear in the description.
    QTest::newRow("quoted phrase") << QByteArray("\"Users of Foo\" <users.foo.example.net>")
                                   << QByteArray("users.foo.example.net") << QStringLiteral("Users of Foo");
    QTest::newRow("identifier only") << QByteArray("<list-header.nisto.com>") << QByteArray("list-header.nisto.com")
                                     << QString();
    // Without brackets the whole value, trimmed, is the identifier, and there is no description.
    QTest::newRow("no brackets") << QByteArray("  bare.example.com ") << QByteArray("bare.example.com") << QString();
}

void MailingListTest::listId()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, id);
    QFETCH(QString, description);
    // The name is spelled List-ID here and List-Id in fields(), so both spellings have to be
    // found.
    const MailingList list = listOf("List-ID: " + value + "\n\nbody\n");
    QCOMPARE(list.id, id);
    QCOMPARE(list.description, description);
}

void MailingListTest::oneClick_data()
{
    // Each row misses one condition, so all expect false; the case that succeeds is in fields().
    // Needed together are an https URL and a List-Unsubscribe-Post field that says One-Click.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("oneClick");

    QTest::newRow("mailto only") << QByteArray(
        "List-Unsubscribe: <mailto:u@x>\nList-Unsubscribe-Post: List-Unsubscribe=One-Click\n")
                                 << false;
    QTest::newRow("http, not https") << QByteArray(
        "List-Unsubscribe: <http://x/u>\nList-Unsubscribe-Post: List-Unsubscribe=One-Click\n")
                                     << false;
    QTest::newRow("other key") << QByteArray(
        "List-Unsubscribe: <https://x/u>\nList-Unsubscribe-Post: List-Unsubscribe=Yes\n")
                               << false;
    QTest::newRow("no Post field") << QByteArray("List-Unsubscribe: <https://x/u>\n") << false;
}

void MailingListTest::oneClick()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, oneClick);
    // Each head ends in its own line feed, so the one added here makes the empty line. Without it
    // "body" would still belong to the head.
    const MailingList list = listOf(head + "\nbody\n");
    QCOMPARE(list.oneClickUnsubscribe, oneClick);
    // Flag and URL must agree: the URL is empty exactly when one-click is not offered.
    QCOMPARE(list.oneClickUnsubscribeUrl().isEmpty(), !oneClick);
}

void MailingListTest::none()
{
    QVERIFY(listOf("Subject: hi\n\nbody\n").isEmpty());
    // A null message is accepted and gives an empty list, the same as a message without list
    // fields.
    QVERIFY(MailingList::fromMessage(nullptr).isEmpty());
}

QTEST_GUILESS_MAIN(MailingListTest)
#include "mailinglist_test.moc"
