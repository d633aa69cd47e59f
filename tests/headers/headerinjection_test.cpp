// SPDX-License-Identifier: LGPL-2.1-or-later
// Values that a caller hands to the typed setters may hold line breaks; none of them can add a
// field to what the library writes, in the head that holds the header or in a head below it.
#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/types.h>

#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Velmo;

namespace {

// Sets @p value somewhere in @p m, a multipart/mixed message with one text part.
using Setter = std::function<void(Message &m, const QByteArray &value)>;

std::unique_ptr<Message> composed()
{
    auto m = std::make_unique<Message>();
    m->from()->fromUnicodeString(QStringLiteral("a@example.org"), "utf-8");
    m->subject()->fromUnicodeString(QStringLiteral("setters"), "utf-8");
    m->contentType()->setMimeType("multipart/mixed");
    m->contentType()->setBoundary("b");
    auto *text = new Content;
    text->contentType()->setMimeType("text/plain");
    text->setBody("body\n");
    m->addContent(text);
    return m;
}

// The names of the fields in @p c and below it that assembly writes (it leaves empty ones out),
// sorted.
QByteArrayList fieldNames(Content *c)
{
    QByteArrayList names;
    for (const Headers::Base *h : c->headers()) {
        if (!h->isEmpty()) {
            names << QByteArray(h->type()).toLower();
        }
    }
    for (Content *child : c->contents()) {
        names += fieldNames(child);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Setter)

class HeaderInjectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settersWriteNoField_data();
    void settersWriteNoField();
};

void HeaderInjectionTest::settersWriteNoField_data()
{
    QTest::addColumn<Setter>("set");
    QTest::addColumn<QString>("knownFault");
    QTest::newRow("ContentType::setBoundary")
        << Setter([](Message &m, const QByteArray &v) { m.contentType()->setBoundary("b" + v); }) << QString();
    QTest::newRow("ContentType::setCharset")
        << Setter([](Message &m, const QByteArray &v) { m.contents().at(0)->contentType()->setCharset("utf-8" + v); })
        << QString();
    QTest::newRow("ContentType::setId") << Setter([](Message &m, const QByteArray &v) {
        Headers::ContentType *type = m.contents().at(0)->contentType();
        type->setMimeType("message/partial");
        type->setId("id" + v);
    }) << QString();
    QTest::newRow("References::appendIdentifier") << Setter([](Message &m, const QByteArray &v) {
        m.references()->appendIdentifier("<a@example.org>" + v);
        QTest::ignoreMessage(QtWarningMsg, "Unable to parse address spec!");
        m.references()->appendIdentifier("<b" + v + "@example.org>");
    }) << QString();
    QTest::newRow("Mailbox::setAddress") << Setter([](Message &m, const QByteArray &v) {
        for (const QByteArray &address : {"c@example.org" + v, "\"c" + v + "\"@example.org"}) {
            Types::Mailbox mailbox;
            mailbox.setAddress(address);
            m.to()->addAddress(mailbox);
        }
    }) << QString();
    QTest::newRow("Mailbox::setAddress, domain literal") << Setter([](Message &m, const QByteArray &v) {
        Types::Mailbox mailbox;
        mailbox.setAddress("c@[x" + v + "]");
        m.to()->addAddress(mailbox);
    }) << QString();
}

void HeaderInjectionTest::settersWriteNoField()
{
    QFETCH(Setter, set);
    QFETCH(QString, knownFault);
    for (const char *lineBreak : {"\r\n", "\n", "\r"}) {
        auto m = composed();
        set(*m, lineBreak + QByteArray("X-Injected: yes"));
        m->assemble();
        Message back;
        back.setContent(m->encodedContent());
        back.parse();
        if (!knownFault.isEmpty()) {
            QEXPECT_FAIL("", qPrintable(knownFault), Continue);
        }
        // No field more (such as X-Injected), and none lost.
        QCOMPARE(fieldNames(&back), fieldNames(m.get()));
    }
}

QTEST_GUILESS_MAIN(HeaderInjectionTest)
#include "headerinjection_test.moc"
