// SPDX-License-Identifier: LGPL-2.1-or-later
// Builds a message with a text part and an attachment and writes its wire form (CR LF line
// ends) to standard output.
//
//     compose > message.eml
#include <velmo/velmo.h>

#include <cstdio>

using namespace Velmo;

int main()
{
    Message message;
    // Header values are set as Unicode; the charset is used for any RFC 2047 words needed.
    message.from()->fromUnicodeString(QStringLiteral("Jürgen Müller <juergen.mueller@example.org>"), "utf-8");
    message.to()->addAddress("anna@example.com", QStringLiteral("Anna Svensson"));
    message.subject()->fromUnicodeString(QStringLiteral("Grüße aus Köln"), "utf-8");
    message.date()->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(10, 15), Qt::OffsetFromUTC, 3600));
    message.messageID()->generate("example.org");

    // A container first; addContent on a single part would move its body into a first child.
    message.contentType()->setMimeType("multipart/mixed");
    message.contentType()->setBoundary(multiPartBoundary());

    auto *text = new Content;
    text->contentType()->setMimeType("text/plain");
    text->contentType()->setCharset("utf-8");
    text->contentTransferEncoding()->setEncoding(Headers::EncQuotedPrintable);
    text->fromUnicodeString(QStringLiteral("Hallo Anna,\n\nanbei die Zahlen für März.\n\nJürgen\n"));
    message.addContent(text);

    auto *attachment = new Content;
    attachment->contentType()->setMimeType("text/csv");
    attachment->contentType()->setCharset("utf-8");
    attachment->contentDisposition()->setDisposition(Headers::DispAttachment);
    attachment->contentDisposition()->setFilename(QStringLiteral("Zahlen März.csv"));
    // A body set as bytes is held decoded; base64 is applied when the message is encoded.
    attachment->contentTransferEncoding()->setEncoding(Headers::EncBase64);
    attachment->setBody("Monat;Umsatz\nMärz;1480\n");
    message.addContent(attachment);

    message.assemble();
    const QByteArray wire = message.encodedContent(true);
    std::fwrite(wire.constData(), 1, size_t(wire.size()), stdout);
    return 0;
}
