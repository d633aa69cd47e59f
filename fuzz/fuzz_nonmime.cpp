// SPDX-License-Identifier: LGPL-2.1-or-later
// uuencoded and yEnc files inside a text/plain body: the input becomes the body of a message
// whose subject may carry part numbers; the synthetic tree must decode and assemble cleanly.
#include <velmo/velmo.h>

#include <cstddef>
#include <cstdint>

using namespace Velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    for (const char *subject : {"file [2/3]", "plain"}) {
        Message message;
        message.setContent(QByteArray("Subject: ") + subject + "\nContent-Type: text/plain\n\n" + body);
        message.parse();
        for (Content *child : message.contents()) {
            (void)child->decodedContent();
            (void)child->contentType()->name();
        }
        (void)message.attachments();
        message.assemble();
        (void)message.encodedContent(true);
    }
    return 0;
}
