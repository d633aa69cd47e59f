// SPDX-License-Identifier: LGPL-2.1-or-later
// Wire forms beyond what a QByteArray holds: encodedContent() gives an empty result and a
// warning without trying to build them, and writeTo() streams them whole. The bodies are views
// of untouched anonymous memory, which the kernel backs with one shared page of zeros, so
// gigabytes of body take no memory; the work is still a few seconds, so the test runs in plain
// builds only.

#include "content/content_p.h"
#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>

#include <QRegularExpression>
#include <QTest>

#include <sys/mman.h>

using namespace Velmo;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Counts what is written.
class CountingDevice : public QIODevice
{
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 written = 0;
    qint64 lineEnds = 0; // CR LF pairs, counted where a write ends in CR and the next begins in LF too
    char last = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        for (qint64 i = 0; i < size; ++i) {
            lineEnds += data[i] == '\n' && (i > 0 ? data[i - 1] : last) == '\r';
        }
        if (size > 0) {
            last = data[size - 1];
        }
        written += size;
        return size;
    }
};

// A part with the head "X: y" whose body is a view of @p size bytes of zeros, which outlive it.
class ViewPart : public Content
{
public:
    ViewPart(const char *zeros, int size)
    {
        setHead("X: y\n");
        d_ptr->body = QByteArray::fromRawData(zeros, size);
    }
};

} // namespace

class WireFormSizeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void base64BodyBeyondAnArray();
    void multipartBeyondAnArray();

private:
    const char *m_zeros = nullptr;
    qint64 m_size = 0;
};

void WireFormSizeTest::initTestCase()
{
#ifdef VELMO_TEST_SANITIZED
    QSKIP("gigabytes of encoding and scanning: plain builds only");
#endif
    m_size = 1700 * MiB;
    void *zeros = mmap(nullptr, size_t(m_size), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (zeros == MAP_FAILED) {
        QSKIP("cannot map 1.7 GiB of address space");
    }
    m_zeros = static_cast<const char *>(zeros);
}

void WireFormSizeTest::cleanupTestCase()
{
    if (m_zeros) {
        munmap(const_cast<char *>(m_zeros), size_t(m_size));
    }
}

// A 1.7 GB body is 2.3 GB in base64.
void WireFormSizeTest::base64BodyBeyondAnArray()
{
    ViewPart part(m_zeros, int(m_size));
    part.contentTransferEncoding()->setEncoding(Headers::EncBase64);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Content::encodedContent: the result")));
    QVERIFY(part.encodedContent().isEmpty());

    CountingDevice device;
    QVERIFY(part.writeTo(&device, true));
    // "X: y" and the empty line, then four characters per three bytes in lines of 76, each line
    // and the last ended by CR LF.
    const qint64 characters = (m_size + 2) / 3 * 4;
    const qint64 lines = (characters + 75) / 76;
    QCOMPARE(device.written, 6 + 2 + characters + 2 * lines);
    QCOMPARE(device.lineEnds, 2 + lines);
}

// Two parts of 1.2 GB of zeros make a message of 2.4 GB.
void WireFormSizeTest::multipartBeyondAnArray()
{
    const QByteArray head = "Content-Type: multipart/mixed; boundary=b\n";
    Content message;
    message.setHead(head);
    message.contentType()->setMimeType("multipart/mixed");
    message.contentType()->setBoundary("b");
    const int partSize = int(1200 * MiB);
    message.addContent(new ViewPart(m_zeros, partSize));
    message.addContent(new ViewPart(m_zeros, partSize));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Content::encodedContent: the result")));
    QVERIFY(message.encodedContent().isEmpty());

    CountingDevice device;
    QVERIFY(message.writeTo(&device, false));
    // The head, whose empty line is the LF of the first delimiter; twice LF "--b" LF and a part,
    // "X: y" LF LF and its body; then LF "--b--" LF.
    QCOMPARE(device.written, head.size() + 2 * (5 + 6 + qint64(partSize)) + 7);
}

QTEST_GUILESS_MAIN(WireFormSizeTest)
#include "wireform_slowinput_test.moc"
