// SPDX-License-Identifier: LGPL-2.1-or-later
// HTML to text: the input, read as UTF-8 and as Latin-1 (every byte a character), converts
// without fault and within the time limit; and so does the input as the body of an HTML part
// without charset, which is read in the charset its <meta> declares.
#include <velmo/content.h>
#include <velmo/htmltext.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    (void)Velmo::htmlToText(QString::fromUtf8(bytes, int(size)));
    (void)Velmo::htmlToText(QString::fromLatin1(bytes, int(size)));
    Velmo::Content part;
    part.setContent(QByteArrayLiteral("Content-Type: text/html\n\n") + QByteArray(bytes, int(size)));
    part.parse();
    (void)Velmo::htmlToText(&part);
    return 0;
}
