// SPDX-License-Identifier: LGPL-2.1-or-later
// Every header class: parse the input, render it both ways, and parse the rendered value again.
// A rendered value must never carry a line break of its own.
#include <velmo/velmo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

using namespace Velmo;

namespace {

const char *const headerNames[] = {
    "Bcc",
    "Cc",
    "Content-Description",
    "Content-Disposition",
    "Content-ID",
    "Content-Location",
    "Content-Transfer-Encoding",
    "Content-Type",
    "Control",
    "Date",
    "Followup-To",
    "From",
    "In-Reply-To",
    "Keywords",
    "Lines",
    "Mail-Copies-To",
    "Message-ID",
    "MIME-Version",
    "Newsgroups",
    "Organization",
    "References",
    "Reply-To",
    "Return-Path",
    "Sender",
    "Subject",
    "Supersedes",
    "To",
    "User-Agent",
    "X-Generic",
};

void checkNoLineBreak(const QByteArray &rendered)
{
    if (rendered.contains('\n') || rendered.contains('\r')) {
        std::abort();
    }
}

// Text, address and parameter headers write every character outside ASCII as an encoded word,
// an RFC 2231 value or an A-label, or leave the address out: their output is 7-bit whatever
// they were given. (Tokens and identifiers are written as they were set.)
bool writesSevenBit(const char *name)
{
    static const char *const sevenBit[] = {"Bcc", "Cc", "Content-Description", "Content-Disposition",
        "Content-Location", "From", "Keywords", "Mail-Copies-To", "Organization", "Reply-To", "Return-Path", "Sender",
        "Subject", "To", "User-Agent", "X-Generic"};
    return std::any_of(
        std::begin(sevenBit), std::end(sevenBit), [&](const char *n) { return std::strcmp(n, name) == 0; });
}

void checkSevenBit(const char *name, const QByteArray &rendered)
{
    if (writesSevenBit(name)
        && std::any_of(rendered.cbegin(), rendered.cend(), [](char c) { return uchar(c) >= 0x80; })) {
        std::abort();
    }
}

std::unique_ptr<Headers::Base> makeHeader(const char *name)
{
    std::unique_ptr<Headers::Base> h(Headers::createHeader(name));
    if (!h) {
        h.reset(new Headers::Generic(name));
    }
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray value(reinterpret_cast<const char *>(data), int(size));
    for (const char *name : headerNames) {
        std::unique_ptr<Headers::Base> h = makeHeader(name);
        h->from7BitString(value);
        const QByteArray rendered = h->as7BitString(true);
        checkNoLineBreak(rendered);
        checkSevenBit(name, rendered);
        const QString text = h->asUnicodeString();
        h->from7BitString(h->as7BitString(false));

        // Unicode input reaches the encoders, which must neutralise line breaks too.
        std::unique_ptr<Headers::Base> u = makeHeader(name);
        u->fromUnicodeString(QString::fromUtf8(value), "utf-8");
        checkNoLineBreak(u->as7BitString(true));
        checkSevenBit(name, u->as7BitString(true));
        (void)text;
    }
    return 0;
}
