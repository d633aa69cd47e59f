// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The codec layer: transfer codecs (base64 and quoted-printable of RFC 2045, uuencode), the "B"
// and "Q" encodings of RFC 2047 encoded words, the percent encoding of RFC 2231 values, and the
// decoding of header text that holds encoded words. Internal to the library.
//
// Codecs compose: an Encoder or Decoder takes a cursor pair in and a cursor pair out, keeps its
// state between calls and can be fed in pieces; the convenience functions are loops over them.
// Malformed input decodes as far as it can; nothing reads or writes outside the given ranges.

#include <QByteArray>
#include <QString>

namespace Tarsk {

class Encoder;
class Decoder;

/** What decodeRFC2047String does with the charsets that encoded words name. */
enum CharsetOption {
    NoOption = 0, ///< use each word's charset, the default charset outside words
    ForceDefaultCharset = 1, ///< use the default charset for everything
};

/** A codec, owned by the codec layer: never delete one. */
class Codec
{
public:
    enum NewlineType { NewlineLF = 0, NewlineCRLF = 1 };

    /** The codec of that name, ignoring case: "base64", "quoted-printable", "b", "q", "x-uuencode",
     *  "x-velmo-rfc2231"; null for any other name. */
    static Codec *codecForName(const char *name);
    static Codec *codecForName(const QByteArray &name);

    virtual ~Codec() = default;

    /** An upper bound of the bytes that encoding @p insize bytes produces, finishing included. */
    virtual qint64 maxEncodedSizeFor(qint64 insize, NewlineType newline = NewlineLF) const = 0;
    /** An upper bound of the bytes that decoding @p insize bytes produces, finishing included. */
    virtual qint64 maxDecodedSizeFor(qint64 insize, NewlineType newline = NewlineLF) const = 0;
    /** A new encoder, owned by the caller. */
    virtual Encoder *makeEncoder(NewlineType newline = NewlineLF) const = 0;
    /** A new decoder, owned by the caller. */
    virtual Decoder *makeDecoder(NewlineType newline = NewlineLF) const = 0;
    /** The codec's canonical name. */
    virtual const char *name() const = 0;

    /** Encodes all of @p src in one call, finishing included. */
    QByteArray encode(const QByteArray &src, NewlineType newline = NewlineLF) const;
    /** Decodes all of @p src in one call, finishing included. */
    QByteArray decode(const QByteArray &src, NewlineType newline = NewlineLF) const;

protected:
    Codec() = default;
};

/**
 * Decodes from [scursor, send) into [dcursor, dend). Both cursors advance. Returns true when all
 * input was consumed; false when the output range filled up first (call again with more room).
 */
class Decoder
{
public:
    virtual ~Decoder() = default;
    virtual bool decode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) = 0;
    /** Writes out what the decoder still holds; false when the output range is too small. */
    virtual bool finish(char *&dcursor, const char *const dend) = 0;

protected:
    explicit Decoder(Codec::NewlineType newline = Codec::NewlineLF)
        : mNewline(newline)
    {
    }
    const Codec::NewlineType mNewline;
};

/** Encodes from [scursor, send) into [dcursor, dend), with the same contract as Decoder. */
class Encoder
{
public:
    virtual ~Encoder() = default;
    virtual bool encode(const char *&scursor, const char *const send, char *&dcursor, const char *const dend) = 0;
    virtual bool finish(char *&dcursor, const char *const dend) = 0;

protected:
    explicit Encoder(Codec::NewlineType newline = Codec::NewlineLF)
        : mNewline(newline)
    {
    }
    const Codec::NewlineType mNewline;
};

/** Base64 (RFC 2045 section 6.8); with @p insertLFs lines of 76 characters, each ending in LF. */
QByteArray base64Encode(const QByteArray &in, bool insertLFs = false);
void base64Encode(const QByteArray &in, QByteArray &out, bool insertLFs = false);
/** Skips characters outside the alphabet; stops at the first '=' pad. */
QByteArray base64Decode(const QByteArray &in);

/** Quoted-printable (RFC 2045 section 6.7): soft breaks at 76, trailing white space encoded. */
QByteArray quotedPrintableEncode(const QByteArray &in, bool useCRLF = true);
QByteArray quotedPrintableDecode(const QByteArray &in);

/** The bytes of the first uuencoded block in @p in (a "begin" line is optional). */
QByteArray uudecode(const QByteArray &in);
void uudecode(const QByteArray &in, QByteArray &out);

/**
 * The Unicode text of header bytes in which RFC 2047 encoded words may stand. Bytes outside
 * encoded words are read in @p defaultCS (ISO-8859-1 when empty or unknown). @p usedCS, when not
 * null, receives the charset that was used: the last encoded word's, else @p defaultCS.
 */
QString decodeRFC2047String(const QByteArray &src, QByteArray *usedCS, const QByteArray &defaultCS = QByteArray(),
                            CharsetOption option = NoOption);

} // namespace Tarsk
