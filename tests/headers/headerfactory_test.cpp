// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/headerfactory_p.h"

#include <velmo/headers.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using namespace Velmo::Headers;

// Checks that createHeader() turns a field name into a new, empty header of the matching class,
// and returns null for a name it does not know. A table pairs each name with a class check and the
// class's staticType(), so the lookup, the object's type() and the static name are compared with
// one another. Unknown names probe the edges of the match, and the last slot uses the overload
// with a length on names inside a larger buffer.
class HeaderFactoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyName_data();
    void everyName();
    void unknownNames_data();
    void unknownNames();
    void nameInsideBuffer();
};

namespace {

// The cast yields null for a null pointer too, so a header that was not created fails the check
// without being dereferenced. Objects of a derived class would also pass.
template<typename T>
bool isA(const Base *h)
{
    return dynamic_cast<const T *>(h) != nullptr;
}

using Check = bool (*)(const Base *);
using StaticType = const char *(*)();

} // namespace

// These function pointer types are table columns, which QtTest stores by metatype, so both have to
// be declared.
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(StaticType)

// Every name the factory knows, with its class: the one table of header names.
void HeaderFactoryTest::everyName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Check>("check");
    QTest::addColumn<StaticType>("staticType");
// The casts give each cell exactly the type of its column, which QtTest requires, and they select
// the right instantiation of isA. Name and class are separate arguments because they can differ,
// as in Followup-To and FollowUpTo.
#define ROW(name, Class) QTest::newRow(name) << QByteArray(name) << Check(isA<Class>) << StaticType(&Class::staticType)
    ROW("Bcc", Bcc);
    ROW("Cc", Cc);
    ROW("Content-Description", ContentDescription);
    ROW("Content-Disposition", ContentDisposition);
    ROW("Content-ID", ContentID);
    ROW("Content-Location", ContentLocation);
    ROW("Content-Transfer-Encoding", ContentTransferEncoding);
    ROW("Content-Type", ContentType);
    ROW("Control", Control);
    ROW("Date", Date);
    ROW("Followup-To", FollowUpTo);
    ROW("From", From);
    ROW("In-Reply-To", InReplyTo);
    ROW("Keywords", Keywords);
    ROW("Lines", Lines);
    ROW("Mail-Copies-To", MailCopiesTo);
    ROW("Message-ID", MessageID);
    ROW("MIME-Version", MIMEVersion);
    ROW("Newsgroups", Newsgroups);
    ROW("Organization", Organization);
    ROW("References", References);
    ROW("Reply-To", ReplyTo);
    ROW("Return-Path", ReturnPath);
    ROW("Sender", Sender);
    ROW("Subject", Subject);
    ROW("Supersedes", Supersedes);
    ROW("To", To);
    ROW("User-Agent", UserAgent);
#undef ROW
}

void HeaderFactoryTest::everyName()
{
    QFETCH(QByteArray, name);
    QFETCH(Check, check);
    QFETCH(StaticType, staticType);
    QCOMPARE(QByteArray(staticType()), name);
    for (const QByteArray &spelling : {name, name.toLower(), name.toUpper()}) {
        // The caller owns what createHeader() returns, so it goes straight into a unique_ptr.
        std::unique_ptr<Base> h(createHeader(spelling));
        QVERIFY2(h, spelling.constData());
        QVERIFY(check(h.get()));
        // The object reports the table's spelling, whichever case was used to look it up.
        QCOMPARE(QByteArray(h->type()), name);
        QVERIFY(h->isEmpty());
    }
}

void HeaderFactoryTest::unknownNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("X-Mailer") << QByteArray("X-Mailer");
    QTest::newRow("Content-Foo") << QByteArray("Content-Foo");
    QTest::newRow("empty") << QByteArray();
    // The whole name has to match: one letter less, one more, or a blank at either end gives null.
    QTest::newRow("prefix of a name") << QByteArray("Content-Typ");
    QTest::newRow("longer than a name") << QByteArray("Content-Types");
    QTest::newRow("trailing blank") << QByteArray("Content-Type ");
    QTest::newRow("leading blank") << QByteArray(" To");
    // 0xCF differs from 'O' (0x4F) only in the top bit, so a comparison that dropped this bit
    // would take the name for To.
    QTest::newRow("latin-1 letters do not fold") << QByteArray("T\xcf");
    // No name in the table above begins with an A.
    QTest::newRow("first byte unused") << QByteArray("Approved");
}

void HeaderFactoryTest::unknownNames()
{
    QFETCH(QByteArray, name);
    std::unique_ptr<Base> h(createHeader(name));
    QVERIFY(!h);
}

// The head parser hands over names that are not NUL-terminated at their end.
void HeaderFactoryTest::nameInsideBuffer()
{
    const QByteArray head("content-transfer-encoding: base64\n");
    // The name is 25 bytes long and is followed by a colon, not a NUL, so only the length ends it.
    // With 24 the final g is missing and nothing matches.
    std::unique_ptr<Base> cte(createHeader(head.constData(), 25));
    QVERIFY(isA<ContentTransferEncoding>(cte.get()));
    std::unique_ptr<Base> cut(createHeader(head.constData(), 24));
    QVERIFY(!cut);
    std::unique_ptr<Base> none(createHeader(head.constData(), 0));
    QVERIFY(!none);
    const QByteArray to("ToX");
    // A length of 2 makes the lookup see "To" and ignore the X behind it.
    std::unique_ptr<Base> t(createHeader(to.constData(), 2));
    QVERIFY(isA<To>(t.get()));
}

QTEST_GUILESS_MAIN(HeaderFactoryTest)
#include "headerfactory_test.moc"
