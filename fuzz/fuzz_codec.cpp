// SPDX-License-Identifier: LGPL-2.1-or-later
// The codec layer: every decoder on arbitrary input (whole and fed in two pieces), the size
// bounds, and encode-then-decode round trips that must give the input back.
#include "codec/tarsk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char *const codecNames[] = {"base64", "quoted-printable", "b", "q", "x-uuencode", "x-velmo-rfc2231"};
const char *const roundTripNames[] = {"base64", "quoted-printable", "b", "q"};

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Decodes in two calls split at @p split, into a buffer of exactly the promised size.
QByteArray decodeInPieces(const Tarsk::Codec *codec, const QByteArray &in, int split)
{
    QByteArray out(int(codec->maxDecodedSizeFor(in.size())), Qt::Uninitialized);
    std::unique_ptr<Tarsk::Decoder> decoder(codec->makeDecoder());
    const char *scursor = in.constData();
    const char *const middle = scursor + split;
    const char *const send = scursor + in.size();
    char *dcursor = out.data();
    char *const dend = dcursor + out.size();
    require(decoder->decode(scursor, middle, dcursor, dend));
    require(decoder->decode(scursor, send, dcursor, dend));
    require(decoder->finish(dcursor, dend));
    out.truncate(int(dcursor - out.constData()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char *>(data), int(size));
    const int split = size ? int(data[0] % size) : 0;

    for (const char *name : codecNames) {
        const Tarsk::Codec *codec = Tarsk::Codec::codecForName(name);
        require(codec != nullptr);
        const QByteArray whole = codec->decode(in);
        require(whole.size() <= codec->maxDecodedSizeFor(in.size()));
        require(decodeInPieces(codec, in, split) == whole);
    }
    for (const char *name : roundTripNames) {
        const Tarsk::Codec *codec = Tarsk::Codec::codecForName(name);
        for (Tarsk::Codec::NewlineType nl : {Tarsk::Codec::NewlineLF, Tarsk::Codec::NewlineCRLF}) {
            const QByteArray encoded = codec->encode(in, nl);
            require(encoded.size() <= codec->maxEncodedSizeFor(in.size(), nl));
            require(codec->decode(encoded, nl) == in);
        }
    }
    require(Tarsk::base64Decode(Tarsk::base64Encode(in, true)) == in);
    require(Tarsk::quotedPrintableDecode(Tarsk::quotedPrintableEncode(in, false)) == in);
    (void)Tarsk::uudecode(in);
    (void)Tarsk::quotedPrintableDecode(in);
    (void)Tarsk::decodeRFC2047String(in, nullptr, "utf-8");
    return 0;
}
