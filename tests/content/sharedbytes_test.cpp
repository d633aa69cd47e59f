// SPDX-License-Identifier: LGPL-2.1-or-later
// Parsing does not copy received bytes: bodies of the whole tree share the buffer handed to
// setContent. Whatever leaves an entity (body(), decodedContent(), an entity taken out of the
// tree, an encapsulated message held on its own) must keep its bytes after the buffer's other
// holders are gone; the sanitizer build turns any lapse into a failure here.
#include <velmo/velmo.h>

#include <QTest>

#include <cstring>
#include <memory>

using namespace Velmo;

namespace {

const QByteArray kMessage = "From: a@example.org\n"
                            "Content-Type: multipart/mixed; boundary=\"b\"\n"
                            "\n"
                            "--b\n"
                            "Content-Type: text/plain\n"
                            "\n"
                            "plain text\n"
                            "--b\n"
                            "Content-Type: application/octet-stream\n"
                            "Content-Transfer-Encoding: base64\n"
                            "\n"
                            "aGVsbG8gd29ybGQ=\n"
                            "--b\n"
                            "Content-Type: message/rfc822\n"
                            "\n"
                            "Subject: inner\n"
                            "\n"
                            "inner body\n"
                            "--b--\n";

// A buffer of its own that goes away when the test says so, unlike a literal.
QByteArray freshCopy(const QByteArray &bytes) { return QByteArray(bytes.constData(), bytes.size()); }

} // namespace

class SharedBytesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handedOutBytesOutliveTheTree();
    void detachedEntitiesKeepTheirBytes();
    void callerOwnedRawDataIsCopied();
};

void SharedBytesTest::handedOutBytesOutliveTheTree()
{
    QByteArray text, binary, innerBody, wire;
    {
        auto *m = new Message;
        m->setContent(freshCopy(kMessage));
        m->parse();
        const QVector<Content *> parts = m->contents();
        QCOMPARE(parts.size(), 3);
        text = parts.at(0)->body();
        binary = parts.at(1)->decodedContent();
        innerBody = parts.at(2)->bodyAsMessage()->decodedContent();
        wire = m->encodedContent();
        delete m;
    }
    QCOMPARE(text, QByteArray("plain text"));
    QCOMPARE(binary, QByteArray("hello world"));
    QCOMPARE(innerBody, QByteArray("inner body"));
    QCOMPARE(wire, kMessage);
}

void SharedBytesTest::detachedEntitiesKeepTheirBytes()
{
    auto *m = new Message;
    m->setContent(freshCopy(kMessage));
    m->parse();
    Content *text = m->contents().at(0);
    const QSharedPointer<Message> inner = m->contents().at(2)->bodyAsMessage();
    m->removeContent(text); // taken out, not deleted: the caller owns it now
    delete m;
    QCOMPARE(text->body(), QByteArray("plain text"));
    QCOMPARE(text->encodedContent(), QByteArray("Content-Type: text/plain\n\nplain text"));
    QCOMPARE(inner->subject()->asUnicodeString(), QStringLiteral("inner"));
    QCOMPARE(inner->body(), QByteArray("inner body"));
    delete text;
}

void SharedBytesTest::callerOwnedRawDataIsCopied()
{
    std::unique_ptr<char[]> buffer(new char[size_t(kMessage.size())]);
    std::memcpy(buffer.get(), kMessage.constData(), size_t(kMessage.size()));
    Message m;
    m.setContent(QByteArray::fromRawData(buffer.get(), kMessage.size()));
    buffer.reset(); // the caller's bytes are gone before the parse
    m.parse();
    QCOMPARE(m.contents().size(), 3);
    QCOMPARE(m.contents().at(0)->body(), QByteArray("plain text"));
    QCOMPARE(m.encodedContent(), kMessage);
}

QTEST_GUILESS_MAIN(SharedBytesTest)
#include "sharedbytes_test.moc"
