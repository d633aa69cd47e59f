// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads a message file and prints its subject, sender, attachments and main text.
//
//     read examples/sample.eml
#include <velmo/velmo.h>

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: read FILE\n");
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "read: %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 2;
    }

    // The library works with LF line ends; mail on disk or on the wire often has CR LF.
    Velmo::Message message;
    message.setContent(Velmo::CRLFtoLF(file.readAll()));
    message.parse();

    // Accessors called with false return null for a header the message does not have.
    if (const Velmo::Headers::Subject *subject = message.subject(false)) {
        std::printf("Subject: %s\n", subject->asUnicodeString().toUtf8().constData());
    }
    if (const Velmo::Headers::From *from = message.from(false)) {
        for (const Velmo::Types::Mailbox &mailbox : from->mailboxes()) {
            std::printf("From: %s <%s>\n", mailbox.name().toUtf8().constData(), mailbox.address().constData());
        }
    }
    if (const Velmo::Headers::Date *date = message.date(false)) {
        std::printf("Date: %s\n", date->dateTime().toString(Qt::ISODate).toUtf8().constData());
    }

    for (Velmo::Content *attachment : message.attachments()) {
        QString name = attachment->contentDisposition()->filename();
        if (name.isEmpty()) {
            name = attachment->contentType()->name();
        }
        std::printf("Attachment %s: %s, %s\n", attachment->index().toString().toUtf8().constData(),
            attachment->contentType()->mimeType().constData(), name.toUtf8().constData());
    }

    // The first text/plain part outside attachments, or the alternative of that type.
    if (Velmo::Content *text = message.mainBodyPart("text/plain")) {
        std::printf("\n%s\n", text->decodedText().toUtf8().constData());
    }
    return 0;
}
