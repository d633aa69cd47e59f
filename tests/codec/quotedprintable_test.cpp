// SPDX-License-Identifier: LGPL-2.1-or-later
// The escape codecs: quoted-printable, the RFC 2047 "Q" encoding, the RFC 2231 percent encoding.
#include "codec/codec_p.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace Tarsk;

namespace {

// The SIMD paths of the decoders, each of which the SIMD tests take in turn: a level above what the
// processor runs takes the widest path it has.
struct NamedSimdLevel
{
    // Appears in row names and failure messages, so that a failure shows which path it came from.
    const char *name;
    SimdLevel level;
};
// decodeEscapesAnywhere() picks an entry by round % 3, so another level here needs a change there
// too.
constexpr NamedSimdLevel kSimdLevels[]
    = {{"no SIMD", SimdLevel::None}, {"AVX2", SimdLevel::Avx2}, {"AVX-512", SimdLevel::Avx512}};

// RFC 2045 6.7: lines of at most 76 characters, only printable US-ASCII, no white space before
// a line end, '=' only as the start of an escape or a soft line break.
bool isWellFormedQuotedPrintable(const QByteArray &text, QByteArray &why)
{
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        // The '=' of a soft line break counts towards the 76 characters, so a broken line has room
        // for 75 others.
        if (line.size() > 76) {
            why = "line longer than 76: " + line;
            return false;
        }
        if (line.endsWith(' ') || line.endsWith('\t')) {
            why = "trailing white space: " + line;
            return false;
        }
        for (int i = 0; i < line.size(); ++i) {
            // Unsigned, so that a raw byte such as \xe9 is reported as 233 and not as a negative
            // number.
            const unsigned char c = line[i];
            if ((c < 33 || c > 126) && c != ' ' && c != '\t') {
                why = "raw byte " + QByteArray::number(c) + " in: " + line;
                return false;
            }
            // An '=' as the last character of a line is a soft break. Anywhere else two hex digits
            // must follow within the same line, and only upper-case ones pass, as the encoder has
            // to write them so.
            if (c == '=' && i != line.size() - 1
                && !(i + 2 < line.size() && QByteArray("0123456789ABCDEF").contains(line[i + 1])
                    && QByteArray("0123456789ABCDEF").contains(line[i + 2]))) {
                why = "bare '=' in: " + line;
                return false;
            }
        }
    }
    return true;
}

} // namespace

class QuotedPrintableTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encode_data();
    void encode();
    void encodeWithCRLF();
    void encodedFormIsWellFormed();
    void encodeSpecialAtEveryOffset_data();
    void encodeSpecialAtEveryOffset();
    void decode_data();
    void decode();
    void decodeCRLF();
    void decodeEscapesAnywhere();
    void decodeTokenAtEveryOffset_data();
    void decodeTokenAtEveryOffset();
    void qEncoding_data();
    void qEncoding();
    void percentEncoding_data();
    void percentEncoding();
};

// The expected texts have LF line ends. Each row is used in both directions, so the encoded form
// must also decode to the plain one.
void QuotedPrintableTest::encode_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain text") << QByteArray("Hello, world!\n") << QByteArray("Hello, world!\n");
    QTest::newRow("equals sign") << QByteArray("a=b") << QByteArray("a=3Db");
    QTest::newRow("8-bit bytes upper-case hex") << QByteArray("caf\xe9\xff") << QByteArray("caf=E9=FF");
    QTest::newRow("controls and CR") << QByteArray("a\x01\r\x7f") << QByteArray("a=01=0D=7F");
    QTest::newRow("inner white space literal") << QByteArray("a b\tc") << QByteArray("a b\tc");
    QTest::newRow("space before line end") << QByteArray("a \nb") << QByteArray("a=20\nb");
    QTest::newRow("tab before line end") << QByteArray("a\t\n") << QByteArray("a=09\n");
    // Once the last blank is written as =20, the one before it no longer stands at the end of the
    // line and may stay as it is.
    QTest::newRow("only the last blank of a run") << QByteArray("a  \n") << QByteArray("a =20\n");
    // The end of the data counts as a line end here, since a blank there would also be the last
    // character of its line.
    QTest::newRow("blank at the end of the data") << QByteArray("a ") << QByteArray("a=20");
    QTest::newRow("empty lines") << QByteArray("\n\n") << QByteArray("\n\n");
    QTest::newRow("75 characters fit a line") << QByteArray(75, 'a') << QByteArray(75, 'a');
    QTest::newRow("soft break behind 75") << QByteArray(80, 'a') << QByteArray(75, 'a') + "=\n" + QByteArray(5, 'a');
    // The escape needs three columns but only one is left before the '=' of the soft break, so it
    // moves to the next line as a whole.
    QTest::newRow("escape not split by a soft break") << QByteArray(74, 'a') + "\xe9" << QByteArray(74, 'a') + "=\n=E9";
    // The blank takes column 75 and the '=' column 76, so the blank is not the last character of
    // its line and needs no escape.
    QTest::newRow("blank before a soft break stays literal")
        << QByteArray(74, 'a') + " bc" << QByteArray(74, 'a') + " =\nbc";
    // 72 characters and an escape of three fill the line to 75 exactly. The literal is split
    // before the b, which is a hex digit and would otherwise join the \xe9 escape.
    QTest::newRow("escape that ends a full line") << QByteArray(72, 'a')
            + "\xe9"
              "b" << QByteArray(72, 'a') + "=E9=\nb";
    // A line end behind 75 characters needs no soft break, as the hard one already ends the line.
    QTest::newRow("full line before a line end") << QByteArray(75, 'a') + "\nb" << QByteArray(75, 'a') + "\nb";
    // Here the blank has to become =20, which no longer fits, so the soft break comes first and
    // the escape starts the next line.
    QTest::newRow("blank behind a full line, then a line end") << QByteArray(75, 'a') + " \n"
                                                               << QByteArray(75, 'a') + "=\n=20\n";
    // The same blank stays literal when text follows. The encoder thus has to know the byte after
    // a blank before it can decide how to write it.
    QTest::newRow("blank behind a full line, then text") << QByteArray(75, 'a') + " b" << QByteArray(75, 'a') + "=\n b";
    QTest::newRow("long line broken twice")
        << QByteArray(200, 'a') << QByteArray(75, 'a') + "=\n" + QByteArray(75, 'a') + "=\n" + QByteArray(50, 'a');
    // An escape takes three columns, so 25 of them fill the 75 and the other 5 go to the second
    // line.
    QTest::newRow("every byte escaped") << QByteArray(30, '\x80')
                                        << QByteArray("=80").repeated(25) + "=\n" + QByteArray("=80").repeated(5);
}

void QuotedPrintableTest::encode()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, encoded);
    QCOMPARE(quotedPrintableEncode(plain, false), encoded);
    QCOMPARE(quotedPrintableDecode(encoded), plain);
}

void QuotedPrintableTest::encodeWithCRLF()
{
    // With the second argument true each LF of the text becomes CR LF. The next comparison shows
    // that soft breaks get the same line end.
    QCOMPARE(quotedPrintableEncode("a \nb", true), QByteArray("a=20\r\nb"));
    QCOMPARE(quotedPrintableEncode(QByteArray(80, 'a'), true), QByteArray(75, 'a') + "=\r\n" + QByteArray(5, 'a'));
    // the default is CRLF
    QCOMPARE(quotedPrintableEncode("a\nb"), QByteArray("a\r\nb"));
}

void QuotedPrintableTest::encodedFormIsWellFormed()
{
    QRandomGenerator rng(5);
    static const char textish[] = "abc xyz \t\n\n=.\xe9\xfc";
    for (int round = 0; round < 200; ++round) {
        QByteArray data(rng.bounded(1, 2000), '\0');
        for (char &c : data) {
            // Odd rounds take random bytes. Even rounds draw from a short list rich in blanks,
            // line ends and '=', where the rules about the end of a line come into play far more
            // often.
            c = round % 2 ? char(rng.bounded(256)) : textish[rng.bounded(int(sizeof(textish) - 1))];
        }
        const QByteArray encoded = quotedPrintableEncode(data, false);
        QByteArray why;
        // Checks the form apart from the decoder, which accepts more than the encoder may write
        // and so would not notice an overlong line.
        QVERIFY2(isWellFormedQuotedPrintable(encoded, why), why.constData());
        QCOMPARE(quotedPrintableDecode(encoded), data);
    }
}

// Each special (a byte to escape, a blank before a line end, a line end) at every offset of long
// text, so that it falls on every place of the windows that the encoder takes at a time and on
// every column: encoding all at once must give what feeding the encoder one byte at a time, with
// one byte of output room at a time, gives.
void QuotedPrintableTest::encodeSpecialAtEveryOffset_data()
{
    QTest::addColumn<QByteArray>("special");
    QTest::newRow("8-bit byte") << QByteArray("\xe9");
    QTest::newRow("equals sign") << QByteArray("=");
    QTest::newRow("blank before a line end") << QByteArray(" \n");
    QTest::newRow("two blanks before a line end") << QByteArray("\t \n");
    QTest::newRow("line end") << QByteArray("\n");
    QTest::newRow("blank at a line end and an escape") << QByteArray(" \n\x01");
    QTest::newRow("escapes in a row") << QByteArray("\xc3\xa9\xc3\xa9\xc3\xa9");
}

void QuotedPrintableTest::encodeSpecialAtEveryOffset()
{
    QFETCH(QByteArray, special);
    const Codec *codec = Codec::codecForName("quoted-printable");
    // The lengths lie on both sides of 64 and 128, and 200 is long enough for soft breaks before
    // and after the special.
    for (const int length : {0, 1, 63, 64, 65, 127, 128, 129, 200}) {
        for (int at = 0; at <= length; ++at) {
            const QByteArray plain = QByteArray(at, 'a') + special + QByteArray(length - at, 'b');
            const QByteArray whole = quotedPrintableEncode(plain, false);
            std::unique_ptr<Encoder> encoder(codec->makeEncoder(Codec::NewlineLF));
            // The array is sized by the codec's own bound and left unset. What was really written
            // is known only from the cursor, so it is cut to that length after finish.
            QByteArray bytewise(int(codec->maxEncodedSizeFor(plain.size(), Codec::NewlineLF)), Qt::Uninitialized);
            char *out = bytewise.data();
            const char *in = plain.constData();
            const char *const end = in + plain.size();
            // Each call gets room for one byte and returns false until the input is used up. The
            // encoder moves in and out itself, so out + 1 is a new limit each time and the loop
            // needs no body.
            while (!encoder->encode(in, end, out, out + 1)) { }
            // A blank at the end of the data may still be undecided here. Its escape takes three
            // bytes, so several calls can be needed.
            while (!encoder->finish(out, out + 1)) { }
            bytewise.truncate(int(out - bytewise.constData()));
            QCOMPARE(whole, bytewise);
            QCOMPARE(quotedPrintableDecode(whole), plain);
        }
    }
}

void QuotedPrintableTest::decode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("lower-case hex") << QByteArray("caf=e9") << QByteArray("caf\xe9");
    QTest::newRow("soft break LF") << QByteArray("ab=\ncd") << QByteArray("abcd");
    QTest::newRow("soft break CRLF") << QByteArray("ab=\r\ncd") << QByteArray("abcd");
    // White space between the '=' and the line end belongs to the soft break and disappears with
    // it.
    QTest::newRow("soft break after added white space") << QByteArray("ab= \t \ncd") << QByteArray("abcd");
    QTest::newRow("soft break, white space, CRLF") << QByteArray("ab= \r\ncd") << QByteArray("abcd");
    // Hard line ends pass unchanged, CR LF included, because this function does not convert them.
    QTest::newRow("hard line break kept") << QByteArray("ab\ncd\r\n") << QByteArray("ab\ncd\r\n");
    QTest::newRow("'=' at the end is a lost soft break") << QByteArray("ab=") << QByteArray("ab");
    QTest::newRow("'=' and white space at the end") << QByteArray("ab=  ") << QByteArray("ab");
    QTest::newRow("bad hex kept") << QByteArray("a=G1b") << QByteArray("a=G1b");
    QTest::newRow("one hex digit kept") << QByteArray("a=4xb") << QByteArray("a=4xb");
    QTest::newRow("one hex digit at the end kept") << QByteArray("a=4") << QByteArray("a=4");
    // The second '=' is no hex digit, so "=4" is copied as text. That same '=' must then be looked
    // at again as the start of =41, which is A.
    QTest::newRow("escape right after a bad one") << QByteArray("=4=41") << QByteArray("=4A");
    // White space after '=' is dropped only if a line end or the end of the data follows. Until
    // then the decoder has to remember it, as here, where it gives back the blank and the tab.
    QTest::newRow("'=' before white space and text kept") << QByteArray("a= \tb") << QByteArray("a= \tb");
    QTest::newRow("'=' CR without LF kept") << QByteArray("a=\rb") << QByteArray("a=\rb");
    // The first '=' is copied because no digit follows it, and =3D then gives the second.
    QTest::newRow("double '='") << QByteArray("a==3D") << QByteArray("a==");
    QTest::newRow("8-bit passes through") << QByteArray("\xe9\xff") << QByteArray("\xe9\xff");
}

void QuotedPrintableTest::decode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, plain);
    QCOMPARE(quotedPrintableDecode(encoded), plain);
}

// Escapes, soft breaks and malformed '=' at random offsets, so that they fall on every place of
// the blocks that a decoder may take many bytes at a time: decoding all at once must give what
// feeding the decoder one byte at a time gives.
void QuotedPrintableTest::decodeEscapesAnywhere()
{
    // Several tokens are only halves, which a neighbour may complete: "=4" followed by "a" is an
    // escape for J, and "=" followed by "bc" is one for the byte BC.
    const QList<QByteArray> tokens
        = {"=C3", "=a9", "=\n", "= \n", "=G1", "=4", "==", "=", "a", "bc", "\n", " ", "\xe9"};
    QRandomGenerator rng(2045);
    const Codec *codec = Codec::codecForName("quoted-printable");
    for (int round = 0; round < 3000; ++round) {
        // Takes the levels in turn, so 1000 of the 3000 rounds fall to each.
        const NamedSimdLevel &level = kSimdLevels[round % 3];
        const SimdLevelLimit limit(level.level);
        QByteArray input;
        for (int n = rng.bounded(1, 80); n > 0; --n) {
            input += tokens.at(rng.bounded(tokens.size()));
        }
        std::unique_ptr<Decoder> decoder(codec->makeDecoder());
        // The size of the input is room enough: an escape turns three characters into one byte,
        // and other bytes are copied or dropped.
        QByteArray bytewise(input.size(), Qt::Uninitialized);
        char *out = bytewise.data();
        // The decoder advances in itself, so the loop has no step of its own. Each call sees a
        // range of one byte and must use it up, which forces the decoder to keep a begun escape
        // from call to call.
        for (const char *in = input.constData(); in != input.constData() + input.size();) {
            const char *const next = in + 1;
            QVERIFY(decoder->decode(in, next, out, bytewise.constData() + bytewise.size()));
        }
        // Writes out what was held back when the input ended within an escape, such as the "=4" of
        // a broken one.
        QVERIFY(decoder->finish(out, bytewise.constData() + bytewise.size()));
        bytewise.truncate(int(out - bytewise.constData()));
        if (quotedPrintableDecode(input) != bytewise) {
            // The input is shown percent-encoded, as raw line ends and 8-bit bytes would be
            // unreadable in the log.
            QFAIL(qPrintable(
                QLatin1String(level.name) + QLatin1String(": ") + QString::fromLatin1(input.toPercentEncoding())));
        }
    }
}

// Each token at every offset of text long enough for several of the steps that a decoder may take
// at a time, so that escapes and soft breaks straddle every step boundary; and at the end of text
// of every length below two steps.
void QuotedPrintableTest::decodeTokenAtEveryOffset_data()
{
    QTest::addColumn<int>("simdLevel");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("decoded");
    const struct
    {
        const char *name;
        QByteArray token;
        QByteArray decoded;
    } tokens[] = {
        {"escape", "=C3", "\xc3"},
        {"lower-case escape", "=e9", "\xe9"},
        {"escaped equals sign", "=3D", "="},
        {"escapes in a row", "=C3=A9=C3=A9", "\xc3\xa9\xc3\xa9"},
        {"soft break", "=\n", ""},
        {"soft break behind blanks", "= \t\n", ""},
        {"soft break with CR LF", "=\r\n", ""},
        {"escape then soft break", "=41=\n", "A"},
        {"bad hex kept", "=G1", "=G1"},
        {"one digit then a line end", "=4\n", "=4\n"},
        {"double equals sign", "==41", "=A"},
        {"line end", "\n", "\n"},
    };
    for (const NamedSimdLevel &level : kSimdLevels) {
        for (const auto &row : tokens) {
            // Each of the 12 tokens is combined with each of the three levels, which makes 36
            // rows.
            QTest::addRow("%s, %s", row.name, level.name) << int(level.level) << row.token << row.decoded;
        }
    }
}

void QuotedPrintableTest::decodeTokenAtEveryOffset()
{
    QFETCH(int, simdLevel);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, decoded);
    // The limit has to stay in place for both loops, so it is a local of the function and not of a
    // block.
    const SimdLevelLimit limit(static_cast<SimdLevel>(simdLevel));
    const int length = 200;
    for (int at = 0; at <= length; ++at) {
        // Neither x nor y is a hex digit, so the text around a token cannot complete a broken
        // escape such as "=4". Two different letters also show on which side of the token a byte
        // was lost.
        const QByteArray encoded = QByteArray(at, 'x') + token + QByteArray(length - at, 'y');
        QCOMPARE(quotedPrintableDecode(encoded), QByteArray(at, 'x') + decoded + QByteArray(length - at, 'y'));
    }
    // At the very end, a bad escape still stays as it is; a soft break is simply dropped.
    for (int at = 0; at <= 140; ++at) {
        // The filler reaches past 128 bytes, so a token ends the data at each place within the
        // first two blocks of 64 bytes, where less than a whole block is left to read.
        QCOMPARE(quotedPrintableDecode(QByteArray(at, 'x') + token), QByteArray(at, 'x') + decoded);
    }
}

// A decoder for CRLF text gives LF line ends, so it undoes quotedPrintableEncode(x, true).
void QuotedPrintableTest::decodeCRLF()
{
    const Codec *codec = Codec::codecForName("quoted-printable");
    // The first CR LF becomes LF and the one behind '=' vanishes with the soft break. A CR without
    // LF stays, both before d and at the very end, where the decoder has to wait for finish to
    // know that no LF follows.
    QCOMPARE(codec->decode("a\r\nb=\r\nc\rd\r", Codec::NewlineCRLF), QByteArray("a\nbc\rd\r"));
    // Contains a blank before a line end, an '=' and a line of 100 characters, so the encoder has
    // to write both kinds of escape and a soft break.
    const QByteArray text("line one \nline=two\n\n" + QByteArray(100, 'x') + "\n");
    QCOMPARE(codec->decode(quotedPrintableEncode(text, true), Codec::NewlineCRLF), text);
}

void QuotedPrintableTest::qEncoding_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("space is underscore") << QByteArray("a b") << QByteArray("a_b");
    // As the underscore stands for a space in this encoding, a real one has to be escaped, and so
    // do the '=' and '?' that delimit an encoded word.
    QTest::newRow("underscore and specials escaped") << QByteArray("_=?\"()") << QByteArray("=5F=3D=3F=22=28=29");
    QTest::newRow("phrase-safe characters literal") << QByteArray("Az09!*+-/") << QByteArray("Az09!*+-/");
    // Line ends are escaped like other bytes, so the result stays on one line.
    QTest::newRow("8-bit and line ends escaped") << QByteArray("J\xf6rg\r\n") << QByteArray("J=F6rg=0D=0A");
}

void QuotedPrintableTest::qEncoding()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, encoded);
    const Codec *q = Codec::codecForName("q");
    QCOMPARE(q->encode(plain), encoded);
    QCOMPARE(q->decode(encoded), plain);
    // decoders accept lower-case hex
    QCOMPARE(q->decode(encoded.toLower()).toLower(), plain.toLower());
}

// This table starts from the encoded side, because several encoded texts can stand for the same
// plain one.
void QuotedPrintableTest::percentEncoding_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("plain");
    // RFC 2231 4 and 4.1
    QTest::newRow("RFC 2231 example") << QByteArray("This%20is%20%2A%2A%2Afun%2A%2A%2A")
                                      << QByteArray("This is ***fun***");
    QTest::newRow("UTF-8 bytes, lower-case hex") << QByteArray("J%c3%b6rg") << QByteArray("J\xc3\xb6rg");
    QTest::newRow("other bytes copied, underscore too") << QByteArray("a_b=c+d") << QByteArray("a_b=c+d");
    QTest::newRow("bad hex kept") << QByteArray("100%zz") << QByteArray("100%zz");
    QTest::newRow("'%' at the end kept") << QByteArray("100%") << QByteArray("100%");
    QTest::newRow("one digit at the end kept") << QByteArray("a%4") << QByteArray("a%4");
    // The first '%' is followed by no hex digit and is kept. The second must still be taken as the
    // start of %41.
    QTest::newRow("escape right after a bad one") << QByteArray("%%41") << QByteArray("%A");
}

void QuotedPrintableTest::percentEncoding()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, plain);
    const Codec *percent = Codec::codecForName("x-velmo-rfc2231");
    QCOMPARE(percent->decode(encoded), plain);
    // The result need not equal the text of the row, as the encoder may escape more or use
    // upper-case digits. Only decoding it again has to give the same plain text.
    const QByteArray reencoded = percent->encode(plain);
    QCOMPARE(percent->decode(reencoded), plain);
    for (const char c : reencoded) {
        // Lets through only printable ASCII without the characters that have a meaning of their
        // own in a header parameter. The '=' is among them, so "a_b=c+d" decodes unchanged but
        // cannot be written that way. Where char is signed, 8-bit bytes are negative and fail the
        // first condition.
        QVERIFY2(c > ' ' && c < 127 && !QByteArray("*'()<>@,;:\\\"/[]?=").contains(c), reencoded.constData());
    }
}

QTEST_GUILESS_MAIN(QuotedPrintableTest)
#include "quotedprintable_test.moc"
