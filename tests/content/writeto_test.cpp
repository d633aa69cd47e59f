// SPDX-License-Identifier: LGPL-2.1-or-later
// Content::writeTo() streams the wire form: whatever the message, it writes exactly the bytes of
// encodedContent(), in either line-end form, and tells a failing device.

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

#include <QBuffer>
#include <QTest>

#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// A composed message whose bodies go out quoted-printable and base64, with lines and
// attachments longer than the writer's buffer of 64 KiB.
std::unique_ptr<Message> composed()
{
    auto m = std::make_unique<Message>();
    m->subject()->fromUnicodeString(QStringLiteral("Grüße"), "utf-8");
    auto *text = new Content;
    text->contentType()->setMimeType("text/plain");
    text->contentType()->setCharset("utf-8");
    text->contentTransferEncoding()->setEncoding(Headers::EncQuotedPrintable);
    text->fromUnicodeString(QStringLiteral("Grüße, \u20ac ").repeated(20000) + QLatin1Char('\n'));
    m->addContent(text);
    auto *file = new Content;
    file->contentType()->setMimeType("application/octet-stream");
    file->contentTransferEncoding()->setEncoding(Headers::EncBase64);
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i) {
        bytes += char(i * 7);
    }
    file->setBody(bytes);
    m->addContent(file);
    m->assemble();
    return m;
}

// Fails every write once @p room bytes have been written.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room)
        : mRoom(room)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        if (size > mRoom) {
            return -1;
        }
        mRoom -= size;
        return size;
    }

private:
    qint64 mRoom;
};

} // namespace

class WriteToTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameBytesAsEncodedContent_data();
    void sameBytesAsEncodedContent();
    void corpus();
    void refusedDevices();
};

void WriteToTest::sameBytesAsEncodedContent_data()
{
    QTest::addColumn<QByteArray>("raw"); // empty: the composed message
    QTest::addColumn<bool>("frozen");

    const QByteArray multipart = "From: a@example.org\nContent-Type: multipart/mixed; boundary=b\n\npreamble\n"
                                 "--b\nContent-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n"
                                 "caf=C3=A9\n--b\nContent-Type: message/rfc822\nContent-Transfer-Encoding: base64\n\n"
                                 "U3ViamVjdDogaW5uZXIKCmJvZHkK\n--b--\nepilogue\n";
    QTest::newRow("composed, encoded on output") << QByteArray() << false;
    QTest::newRow("multipart with an encoded attached message") << multipart << false;
    QTest::newRow("the same, frozen") << multipart << true;
    // The first line end follows a CR: the CR LF form leaves the line ends alone.
    QTest::newRow("frozen CR LF text") << QByteArray("Subject: s\r\n\r\nline\r\nbare\n") << true;
    QTest::newRow("head only") << QByteArray("Subject: s\n") << false;
}

void WriteToTest::sameBytesAsEncodedContent()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, frozen);
    const auto m = raw.isEmpty() ? composed() : parsed<Message>(raw, frozen);
    if (!raw.isEmpty() && !frozen) {
        m->assemble();
    }
    for (const bool crlf : {false, true}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(m->writeTo(&buffer, crlf));
        QCOMPARE(buffer.data(), m->encodedContent(crlf));
    }
    QCOMPARE(m->encodedContent(true), LFtoCRLF(m->encodedContent(false)));
}

void WriteToTest::corpus()
{
    REQUIRE_CORPUS();
    for (const QString &file : TestSupport::corpusMessageFiles()) {
        const auto m = parsed<Message>(TestSupport::corpusMessage(file), false);
        m->assemble();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY2(m->writeTo(&buffer, true), qPrintable(file));
        QVERIFY2(buffer.data() == m->encodedContent(true), qPrintable(file));
    }
}

void WriteToTest::refusedDevices()
{
    const auto m = composed();
    QTest::ignoreMessage(QtWarningMsg, "Content::writeTo: the device is not open for writing");
    QVERIFY(!m->writeTo(nullptr));
    QBuffer closed;
    QTest::ignoreMessage(QtWarningMsg, "Content::writeTo: the device is not open for writing");
    QVERIFY(!m->writeTo(&closed));
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, "Content::writeTo: the device is not open for writing");
    QVERIFY(!m->writeTo(&readOnly));
    // A device that fills up, in the first buffer and in the middle of an attachment.
    for (const qint64 room : {qint64(100), qint64(200000)}) {
        FullDevice full(room);
        QVERIFY(!m->writeTo(&full));
    }
}

QTEST_GUILESS_MAIN(WriteToTest)
#include "writeto_test.moc"
