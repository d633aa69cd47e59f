// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The codec layer: transfer codecs (base64 and quoted-printable of RFC 2045, uuencode), the "B"
// and "Q" encodings of RFC 2047 encoded words, the percent encoding of RFC 2231 values, and the
// decoding of header text that holds encoded words. Internal to the library.
//
// Codecs compose: an Encoder or Decoder takes a cursor pair in and a cursor pair out, keeps its
// state between calls and can be fed in pieces (any split of the input, and any amount of output
// room, gives the same bytes as one call); the convenience functions are loops over them.
// Malformed input decodes as far as it can; nothing reads or writes outside the given ranges.
//
// The newline type names the line end of the encoded form: encoders write it, and decoders of
// line-oriented encodings read it, giving LF for the CRLF line ends of quoted-printable. Decoded
// data has the library's LF line ends, so decode(encode(x, t), t) == x for both types.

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

    /** The codec of that name, ignoring ASCII case: "base64", "quoted-printable", "b", "q"
     *  (the RFC 2047 encodings), "x-uuencode", "x-velmo-rfc2231" (the RFC 2231 percent
     *  encoding); null for any other name. The codecs are singletons that live as long as the
     *  process. */
    static Codec *codecForName(const char *name);
    static Codec *codecForName(const QByteArray &name);

    virtual ~Codec() = default;

    /** An upper bound of the bytes that encoding @p insize bytes produces, finishing included:
     *  an output range of this size never makes an encoder return false. */
    virtual qint64 maxEncodedSizeFor(qint64 insize, NewlineType newline = NewlineLF) const = 0;
    /** An upper bound of the bytes that decoding @p insize bytes produces, finishing included,
     *  whatever the bytes are. */
    virtual qint64 maxDecodedSizeFor(qint64 insize, NewlineType newline = NewlineLF) const = 0;
    /** A new encoder, owned by the caller. */
    virtual Encoder *makeEncoder(NewlineType newline = NewlineLF) const = 0;
    /** A new decoder, owned by the caller. */
    virtual Decoder *makeDecoder(NewlineType newline = NewlineLF) const = 0;
    /** The codec's canonical name. */
    virtual const char *name() const = 0;

    /** Encodes all of @p src in one call, finishing included. A result longer than @p limit
     *  bytes (by default, than a QByteArray holds) is not made: the result is empty and a
     *  warning is logged. */
    QByteArray encode(const QByteArray &src, NewlineType newline = NewlineLF, qint64 limit = -1) const;
    /** Decodes all of @p src in one call, finishing included, with the same @p limit. */
    QByteArray decode(const QByteArray &src, NewlineType newline = NewlineLF, qint64 limit = -1) const;

protected:
    Codec() = default;
};

/**
 * Decodes from [scursor, send) into [dcursor, dend). Both cursors advance. Returns true when all
 * input was consumed and its output written; false when the output range filled up first (call
 * again with more room: the decoder keeps what it could not write). Everything that is certain
 * is written by decode; finish adds only what the end of the data decides, such as a malformed
 * escape at the very end, which is then kept literally.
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
    { }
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
    { }
    const Codec::NewlineType mNewline;
};

/**
 * Base64 (RFC 2045 section 6.8). With @p insertLFs ("base64") the text is broken into lines of
 * 76 characters by LF; the last line has no LF of its own. Without it ("b") there are no breaks.
 */
QByteArray base64Encode(const QByteArray &in, bool insertLFs = false);
void base64Encode(const QByteArray &in, QByteArray &out, bool insertLFs = false);
/** Skips characters outside the alphabet; stops at the first '=' pad. Bits of an incomplete
 *  last group that make no whole byte are dropped. */
QByteArray base64Decode(const QByteArray &in);

/**
 * Quoted-printable (RFC 2045 section 6.7). Each LF of @p in is a hard line break (CRLF with
 * @p useCRLF); soft line breaks keep every line at 76 characters or less; '=', controls (CR
 * among them), 8-bit bytes and white space before a line end or at the end are encoded.
 */
QByteArray quotedPrintableEncode(const QByteArray &in, bool useCRLF = true);
/**
 * Lenient: "=XX" in either case; soft line breaks "=" LF and "=" CRLF, also with white space
 * between the '=' and the line end, and a '=' (or '=' and white space) at the very end of the
 * data, whose line end was lost. Any other '=' is kept literally with what follows it.
 */
QByteArray quotedPrintableDecode(const QByteArray &in);

// "q" (RFC 2047 4.2): decodes '_' to space and "=XX"; encodes all but letters, digits and
// "!*+-/", space as '_'. "x-velmo-rfc2231" (RFC 2231 4): decodes "%XX" (either case) and copies
// every other byte; encodes all but attribute-char. Their malformed escapes stay literal.

/**
 * The bytes of the first uuencoded block in @p in. Empty lines and one "begin mode name" line
 * before it are skipped (the "begin" line is optional); the block ends at the "end" line, at a
 * line of length 0 or at an empty line. A line cut short gives the bytes its characters hold.
 * The encoder of "x-uuencode" writes lines of 45 bytes, a line of length 0 and "end", but no
 * "begin" line.
 */
QByteArray uudecode(const QByteArray &in);
void uudecode(const QByteArray &in, QByteArray &out);

/**
 * The Unicode text of header bytes in which RFC 2047 encoded words may stand, anywhere (also
 * inside other text, as mailers write them).
 *
 * A word is "=?" charset [ "*" language ] "?" ( B | Q, either case ) "?" encoded-text "?=" (RFC
 * 2047 2, RFC 2231 5): the charset holds no white space or control, the encoding is that one
 * letter, and the encoded text, which ends at the first "?=", holds no white space. The language
 * is dropped. Anything else that begins with "=?" stays literal text. White space between two
 * adjacent words is dropped (RFC 2047 6.2), and adjacent words in one charset are converted
 * together, so that a character a mailer split between two words comes out whole; words in an
 * ISO 2022 charset, each of which ends in ASCII (RFC 1468), are converted one by one.
 *
 * Bytes outside encoded words are read in @p defaultCS, or in ISO-8859-1 when Qt does not know
 * it. When @p defaultCS is empty they are read as undeclared 8-bit text is: as UTF-8 when @p src
 * is valid UTF-8, else in the charset that detection guesses (setCharsetDetectionEnabled()),
 * else as ISO-8859-1. Words with an empty charset, and all words with ForceDefaultCharset, are
 * read the same way. A word whose charset Qt does not know is read as ISO-8859-1.
 *
 * @p usedCS, when not null, receives the last word's charset as written when Qt knows it, else
 * the charset outside words: @p defaultCS, or the one chosen for @p src when that is empty
 * ("ISO-8859-1" for ASCII). Linear time in the size of @p src, whatever it holds.
 */
QString decodeRFC2047String(const QByteArray &src, QByteArray *usedCS, const QByteArray &defaultCS = QByteArray(),
    CharsetOption option = NoOption);

} // namespace Tarsk
