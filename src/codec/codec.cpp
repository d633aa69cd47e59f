// SPDX-License-Identifier: LGPL-2.1-or-later
#include "codec/codec_p.h"

#include <limits>
#include <memory>

namespace Tarsk {

namespace {

struct NamedCodec
{
    const char *name;
    Codec *(*codec)();
};

// "b" and "q" are the encodings of RFC 2047 encoded words, looked up by the letter as written.
constexpr NamedCodec namedCodecs[] = {
    {"base64", base64Codec},
    {"quoted-printable", quotedPrintableCodec},
    {"b", bEncodingCodec},
    {"q", qEncodingCodec},
    {"x-uuencode", uuencodeCodec},
    {"x-velmo-rfc2231", rfc2231Codec},
};

// The most a QByteArray holds; a bound beyond it can only give a truncated result.
constexpr qint64 kMaxByteArraySize = std::numeric_limits<int>::max() - 64;

// Runs a coder over all of @p src into one buffer sized by the codec's bound, then cuts it.
template<typename Coder, typename Step>
QByteArray runOnce(Coder *coder, const QByteArray &src, qint64 bound, Step step)
{
    std::unique_ptr<Coder> owner(coder);
    QByteArray result(int(qMin(bound, kMaxByteArraySize)), Qt::Uninitialized);
    const char *scursor = src.constData();
    char *dcursor = result.data();
    const char *const dend = dcursor + result.size();
    (coder->*step)(scursor, scursor + src.size(), dcursor, dend);
    coder->finish(dcursor, dend);
    result.truncate(int(dcursor - result.constData()));
    return result;
}

} // namespace

Codec *Codec::codecForName(const char *name)
{
    if (!name) {
        return nullptr;
    }
    for (const NamedCodec &entry : namedCodecs) {
        if (qstricmp(entry.name, name) == 0) {
            return entry.codec();
        }
    }
    return nullptr;
}

Codec *Codec::codecForName(const QByteArray &name)
{
    // A name with a NUL inside names no codec, rather than the codec of its first part.
    if (name.contains('\0')) {
        return nullptr;
    }
    return codecForName(name.constData());
}

QByteArray Codec::encode(const QByteArray &src, NewlineType newline) const
{
    return runOnce(makeEncoder(newline), src, maxEncodedSizeFor(src.size(), newline), &Encoder::encode);
}

QByteArray Codec::decode(const QByteArray &src, NewlineType newline) const
{
    return runOnce(makeDecoder(newline), src, maxDecodedSizeFor(src.size(), newline), &Decoder::decode);
}

} // namespace Tarsk
