// SPDX-License-Identifier: LGPL-2.1-or-later
// The codec layer: every decoder on arbitrary input, also fed in two pieces with output room
// handed out a few bytes at a time (which must give the same bytes as one call), the size
// bounds, encode-then-decode round trips that must give the input back, and the decoders' SIMD
// paths, each of which must give what the byte-wise path gives; and the UTF-8 reader, which
// must give what Qt's UTF-8 codec gives, at every SIMD level.
#include "codec/codec_p.h"
#include "util/utf8text.h"

#include <QTextCodec>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using Tarsk::Codec;

const char *const codecNames[] = {"base64", "quoted-printable", "b", "q", "x-uuencode", "x-velmo-rfc2231"};
// uuencode has no round trip of its own: its encoder leaves out the "begin" line that a file
// needs, and the percent encoding is checked in both directions by the parameter tests.
const char *const roundTripNames[] = {"base64", "quoted-printable", "b", "q"};
const Codec::NewlineType newlineTypes[] = {Codec::NewlineLF, Codec::NewlineCRLF};

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Runs @p coder over @p in, fed in two pieces split at @p split, with output room handed out
// @p window bytes at a time inside a buffer of @p bound bytes. A call that reports a full output
// range must have used it, or the caller would loop for ever.
template<typename Coder, typename Step>
QByteArray runInPieces(Coder *coder, Step step, const QByteArray &in, qint64 bound, int split, int window)
{
    std::unique_ptr<Coder> owner(coder);
    QByteArray out(int(bound), Qt::Uninitialized);
    const char *scursor = in.constData();
    char *dcursor = out.data();
    const char *const dend = out.constData() + out.size();
    const auto room = [&] { return dcursor + std::min<qptrdiff>(window, dend - dcursor); };
    for (const char *const pieceEnd : {in.constData() + split, in.constData() + in.size()}) {
        while (true) {
            const char *const roomEnd = room();
            if ((coder->*step)(scursor, pieceEnd, dcursor, roomEnd)) {
                break;
            }
            require(dcursor == roomEnd && dcursor != dend);
        }
    }
    while (true) {
        const char *const roomEnd = room();
        if (coder->finish(dcursor, roomEnd)) {
            break;
        }
        require(dcursor == roomEnd && dcursor != dend);
    }
    out.truncate(int(dcursor - out.constData()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char *>(data), int(size));
    const int split = size ? int(data[0] % size) : 0;
    // A few bytes of room at a time for short input; longer input gets proportionally more, so
    // that the number of calls, not the input, stays small.
    const int window = (size > 1 ? 1 + data[1] % 16 : 1) * (1 + int(size / 4096));

    for (const char *name : codecNames) {
        const Codec *codec = Codec::codecForName(name);
        require(codec != nullptr);
        for (Codec::NewlineType nl : newlineTypes) {
            const QByteArray whole = codec->decode(in, nl);
            const qint64 bound = codec->maxDecodedSizeFor(in.size(), nl);
            require(whole.size() <= bound);
            require(runInPieces(codec->makeDecoder(nl), &Tarsk::Decoder::decode, in, bound, split, window) == whole);
        }
    }
    for (const char *name : roundTripNames) {
        const Codec *codec = Codec::codecForName(name);
        for (Codec::NewlineType nl : newlineTypes) {
            const QByteArray encoded = codec->encode(in, nl);
            const qint64 bound = codec->maxEncodedSizeFor(in.size(), nl);
            require(encoded.size() <= bound);
            require(runInPieces(codec->makeEncoder(nl), &Tarsk::Encoder::encode, in, bound, split, window) == encoded);
            require(codec->decode(encoded, nl) == in);
        }
    }
    for (const char *name : {"base64", "quoted-printable"}) {
        const Codec *codec = Codec::codecForName(name);
        QByteArray bytewise;
        {
            const Tarsk::SimdLevelLimit limit(Tarsk::SimdLevel::None);
            bytewise = codec->decode(in, Codec::NewlineLF);
        }
        for (const Tarsk::SimdLevel level : {Tarsk::SimdLevel::Avx2, Tarsk::SimdLevel::Avx512}) {
            const Tarsk::SimdLevelLimit limit(level);
            require(codec->decode(in, Codec::NewlineLF) == bytewise);
        }
    }
    const QString qtText = QTextCodec::codecForMib(106)->toUnicode(in);
    for (const Tarsk::SimdLevel level : {Tarsk::SimdLevel::None, Tarsk::SimdLevel::Avx2, Tarsk::SimdLevel::Avx512}) {
        const Tarsk::SimdLevelLimit limit(level);
        require(Velmo::utf8ToUnicode(in.constData(), in.size()) == qtText);
    }
    require(Tarsk::base64Decode(Tarsk::base64Encode(in, true)) == in);
    // The convenience decoder reads LF text; the CRLF form is undone by the CRLF decoder.
    require(Tarsk::quotedPrintableDecode(Tarsk::quotedPrintableEncode(in, false)) == in);
    require(Codec::codecForName("quoted-printable")->decode(Tarsk::quotedPrintableEncode(in, true), Codec::NewlineCRLF)
        == in);
    (void)Tarsk::uudecode(in);
    (void)Tarsk::quotedPrintableDecode(in);
    (void)Tarsk::decodeRFC2047String(in, nullptr, "utf-8");
    return 0;
}
