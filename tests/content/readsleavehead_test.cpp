// SPDX-License-Identifier: LGPL-2.1-or-later

// Reading a parsed message through the accessors creates header objects where the head has none
// (create defaults to true), and decodedText() stores a text body decoded; none of that may show
// in an assembled head. Each message is parsed twice: one copy is assembled as it is, the other
// after every read the public API offers, and the heads of all their entities must agree.

#include "testsupport.h"

#include <velmo/flowedtext.h>
#include <velmo/htmltext.h>
#include <velmo/mailinglist.h>
#include <velmo/newsarticle.h>
#include <velmo/reports.h>
#include <velmo/threading.h>
#include <velmo/util.h>

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

void readMessage(Message *m)
{
    m->messageID();
    m->subject();
    m->date();
    m->from();
    m->organization();
    m->replyTo();
    m->to();
    m->cc();
    m->bcc();
    m->references();
    m->userAgent();
    m->inReplyTo();
    m->sender();
    m->mainBodyPart();
    m->mainBodyPart("text/html");
    isSigned(m);
    isEncrypted(m);
    MailingList::fromMessage(m);
    ThreadItem::fromMessage(m);
}

void readNews(NewsArticle *a)
{
    a->control();
    a->supersedes();
    a->mailCopiesTo();
    a->newsgroups();
    a->followUpTo();
    a->lines();
}

// Every read of @p c and of the entities below it, encapsulated messages included.
void readAll(Content *c)
{
    c->contentType();
    c->contentTransferEncoding();
    c->contentDisposition();
    c->contentDescription();
    c->contentLocation();
    c->contentID();
    c->decodedContent();
    c->decodedText();
    c->decodedContent();
    c->textContent();
    c->attachments();
    c->size();
    c->encodedBody();
    isAttachment(c);
    isCryptoPart(c);
    hasAttachment(c);
    isInvitation(c);
    hasInvitation(c);
    Flowed::unflowedText(c);
    htmlToText(c);
    Reports::deliveryStatus(c);
    Reports::dispositionNotification(c);
    Reports::reportedMessage(c);
    if (auto *m = dynamic_cast<Message *>(c)) {
        readMessage(m);
    }
    if (auto *a = dynamic_cast<NewsArticle *>(c)) {
        readNews(a);
    }
    if (const QSharedPointer<Message> inner = c->bodyAsMessage()) {
        readAll(inner.data());
    }
    for (Content *child : c->contents()) {
        readAll(child);
    }
}

// The assembled heads of @p c and the entities below it, in tree order. The boundaries that
// parsing makes up for uuencoded and yEnc files differ from run to run, so they are replaced.
QByteArrayList heads(Content *c)
{
    static const QRegularExpression madeUp(QStringLiteral("nextPart[0-9]+\\.[A-Za-z0-9]+"));
    QByteArrayList all {QString::fromLatin1(c->head()).replace(madeUp, QStringLiteral("nextPart")).toLatin1()};
    for (Content *child : c->contents()) {
        all += heads(child);
    }
    return all;
}

QByteArrayList assembledHeads(const QByteArray &raw, bool read)
{
    const std::unique_ptr<NewsArticle> article = parsed<NewsArticle>(raw);
    if (read) {
        readAll(article.get());
    }
    article->assemble();
    return heads(article.get());
}

} // namespace

class ReadsLeaveHeadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtures_data();
    void fixtures();
    void corpus();
};

void ReadsLeaveHeadTest::fixtures_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArrayList>("expected");

    // Parsing names the type of a part without one, and assembly makes sure of MIME-Version.
    QTest::newRow("bare head") << QByteArray("From: a@example.org\nDate: Tue, 1 Jan 2030 10:00:00 +0000\n"
                                             "MIME-Version: 1.0\n\nhello\n")
                               << QByteArrayList {
                                      "From: a@example.org\nDate: Tue, 01 Jan 2030 10:00:00 +0000\n"
                                      "MIME-Version: 1.0\nContent-Type: text/plain; charset=\"us-ascii\"\n"};
    QTest::newRow("parts without heads")
        << QByteArray("From: a@example.org\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n"
                      "Content-Type: text/html\n\n<p>two</p>\n--b--\n")
        << QByteArrayList {"From: a@example.org\nContent-Type: multipart/mixed; boundary=\"b\"\nMIME-Version: 1.0\n",
               "Content-Type: text/plain; charset=\"us-ascii\"\n", "Content-Type: text/html\n"};
    QTest::newRow("encapsulated message")
        << QByteArray("From: a@example.org\nContent-Type: message/rfc822\n\nSubject: inner\n\ntext\n")
        << QByteArrayList {"From: a@example.org\nContent-Type: message/rfc822\nMIME-Version: 1.0\n",
               "Subject: inner\nContent-Type: text/plain; charset=\"us-ascii\"\nMIME-Version: 1.0\n"};
    // decodedText() stores the body decoded; the head still says quoted-printable.
    QTest::newRow("quoted-printable text")
        << QByteArray("From: a@example.org\nContent-Type: text/plain; charset=utf-8\n"
                      "Content-Transfer-Encoding: quoted-printable\n\ncaf=C3=A9 =\nau lait")
        << QByteArrayList {"From: a@example.org\nContent-Type: text/plain; charset=\"utf-8\"\n"
                           "Content-Transfer-Encoding: quoted-printable\nMIME-Version: 1.0\n"};
    // Assembly relabels a body that its declared encoding cannot carry, whether it was read or not.
    QTest::newRow("7bit declared, 8-bit sent")
        << QByteArray("From: a@example.org\nContent-Type: text/plain; charset=utf-8\n"
                      "Content-Transfer-Encoding: 7bit\n\ncaf\xC3\xA9\n")
        << QByteArrayList {"From: a@example.org\nContent-Type: text/plain; charset=\"utf-8\"\n"
                           "Content-Transfer-Encoding: 8Bit\nMIME-Version: 1.0\n"};
    QTest::newRow("7bit declared, long line")
        << QByteArray("From: a@example.org\nContent-Type: text/plain\n"
                      "Content-Transfer-Encoding: 7bit\n\n"
               + QByteArray(1200, 'x') + "\n")
        << QByteArrayList {"From: a@example.org\nContent-Type: text/plain\n"
                           "Content-Transfer-Encoding: quoted-printable\nMIME-Version: 1.0\n"};
    QTest::newRow("base64 attachment")
        << QByteArray("From: a@example.org\nContent-Type: application/octet-stream; name=a.bin\n"
                      "Content-Transfer-Encoding: base64\n\nAAEC\n")
        << QByteArrayList {"From: a@example.org\nContent-Type: application/octet-stream; name=\"a.bin\"\n"
                           "Content-Transfer-Encoding: base64\nMIME-Version: 1.0\n"};
}

void ReadsLeaveHeadTest::fixtures()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArrayList, expected);
    QCOMPARE(assembledHeads(raw, false), expected);
    QCOMPARE(assembledHeads(raw, true), expected);
}

void ReadsLeaveHeadTest::corpus()
{
    REQUIRE_CORPUS();
    for (const QString &file : TestSupport::corpusMessageFiles()) {
        const QByteArray raw = TestSupport::corpusMessage(file);
        const QByteArrayList read = assembledHeads(raw, true);
        const QByteArrayList untouched = assembledHeads(raw, false);
        QCOMPARE(read.size(), untouched.size());
        for (int i = 0; i < read.size(); ++i) {
            QVERIFY2(read.at(i) == untouched.at(i),
                qPrintable(file + QLatin1String(": ") + QString::fromLatin1(read.at(i)) + QLatin1String("\n----\n")
                    + QString::fromLatin1(untouched.at(i))));
        }
    }
}

QTEST_GUILESS_MAIN(ReadsLeaveHeadTest)
#include "readsleavehead_test.moc"
