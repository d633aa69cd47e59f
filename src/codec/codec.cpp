// SPDX-License-Identifier: LGPL-2.1-or-later
#include "codec/codec_p.h"

#include "util/sizelimits.h"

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

// Runs a coder over all of @p src into one buffer sized by the codec's bound, then cuts it. A
// bound beyond @p limit gets a buffer of the limit; should the data need more, there is no result.
template<typename Coder, typename Step>
QByteArray runOnce(Coder *coder, const QByteArray &src, qint64 bound, qint64 limit, Step step, const char *what)
{
    std::unique_ptr<Coder> owner(coder);
    limit = limit < 0 ? Velmo::maxByteArraySize : qMin(limit, Velmo::maxByteArraySize);
    QByteArray result(int(qMin(bound, limit)), Qt::Uninitialized);
    const char *scursor = src.constData();
    char *dcursor = result.data();
    const char *const dend = dcursor + result.size();
    const bool done = (coder->*step)(scursor, scursor + src.size(), dcursor, dend) && coder->finish(dcursor, dend);
    if (!done) {
        // The bound holds every result, so only one beyond the limit stops short.
        Velmo::warnTooLarge(what, limit);
        return QByteArray();
    }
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

QByteArray Codec::encode(const QByteArray &src, NewlineType newline, qint64 limit) const
{
    return runOnce(
        makeEncoder(newline), src, maxEncodedSizeFor(src.size(), newline), limit, &Encoder::encode, "Codec::encode");
}

QByteArray Codec::decode(const QByteArray &src, NewlineType newline, qint64 limit) const
{
    return runOnce(
        makeDecoder(newline), src, maxDecodedSizeFor(src.size(), newline), limit, &Decoder::decode, "Codec::decode");
}

} // namespace Tarsk
