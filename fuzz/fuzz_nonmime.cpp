// SPDX-License-Identifier: LGPL-2.1-or-later
// uuencoded and yEnc files inside a text/plain body: the input becomes the body of a message
// whose subject may carry part numbers; the synthetic tree must decode and assemble cleanly.
#include <velmo/velmo.h>

#include <cstddef>
#include <cstdint>

using namespace Velmo;

namespace {

void readAsBody(const QByteArray &subject, const QByteArray &body)
{
    Message message;
    message.setContent("Subject: " + subject + "\nContent-Type: text/plain\n\n" + body);
    message.parse();
    for (Content *child : message.contents()) {
        (void)child->decodedContent();
        (void)child->decodedText();
        (void)child->contentType()->name();
    }
    (void)message.attachments();
    message.assemble();
    (void)message.encodedContent(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    readAsBody("file [2/3]", input);
    readAsBody("plain", input);
    // The first line of the input as the subject, so that its part numbers are fuzzed too.
    const int lineEnd = input.indexOf('\n');
    if (lineEnd >= 0) {
        readAsBody(input.left(lineEnd), input.mid(lineEnd + 1));
    }
    return 0;
}
