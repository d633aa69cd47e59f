// SPDX-License-Identifier: LGPL-2.1-or-later
// The contract every codec keeps: lookup by name, true size bounds, feeding in pieces, round trips.
#include "codec/tarsk.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>
#include <memory>

using namespace Tarsk;

// Runs the same contract over each listed codec and both kinds of line end. Generators build
// awkward input for encoders and decoders, and three tests use it: one coder call into a buffer of
// exactly the promised bound, random small pieces against a single call, and encoding followed by
// decoding. A separate test covers the lookup by name. NewlineType is declared as a metatype
// because it is a column of the shared table. The random generators have fixed seeds, so a failure
// can be repeated.
Q_DECLARE_METATYPE(Tarsk::Codec::NewlineType)

namespace {

// contract_data() makes its rows from this list, so a new codec comes under the contract only when
// its name is added here.
const char *const kCodecNames[] = {"base64", "quoted-printable", "b", "q", "x-uuencode", "x-velmo-rfc2231"};

// Inputs an encoder finds hardest: every byte escaped, every byte a line end, blanks before
// line ends, long lines, and plain random bytes.
QVector<QByteArray> encoderInputs(int n, QRandomGenerator &rng)
{
    QVector<QByteArray> inputs;
    QByteArray random(n, '\0');
    for (char &c : random) {
        c = char(rng.bounded(256));
    }
    // The patterns are repeated once more than needed and then cut, so that each input has exactly
    // n bytes: for n = 5 the two-byte pattern is repeated three times and cut from 6 to 5.
    // boundsHold() relies on this when it asks for the bound of n.
    inputs << random << QByteArray(n, '\xff') << QByteArray(n, '=') << QByteArray(n, '\n') << QByteArray(n, ' ')
           << QByteArray(n, 'a') << QByteArray(" \n").repeated(n / 2 + 1).left(n)
           << QByteArray("\t\n=\xe9").repeated(n / 4 + 1).left(n);
    return inputs;
}

// Inputs a decoder finds hardest: encoded text, and random runs of the bytes that mean
// something to one decoder or another.
QVector<QByteArray> decoderInputs(const Codec *codec, int n, QRandomGenerator &rng)
{
    QVector<QByteArray> inputs;
    // Holds escape signs, blanks, line ends and pieces of uuencode framing. There are hex digits
    // as well as the g that just fails to be one, so whole and broken escapes both turn up.
    static const char specials[] = "=%_ \t\r\nA0fg?`M=end\nbegin ";
    QByteArray hostile(n, '\0');
    for (char &c : hostile) {
        c = specials[rng.bounded(int(sizeof(specials) - 1))];
    }
    QByteArray random(n, '\0');
    for (char &c : random) {
        c = char(rng.bounded(256));
    }
    // These inputs are not all n bytes long: the repeated pattern has 3 * n, and encoded text is
    // usually longer than its source. Callers must therefore go by the size of each input.
    inputs << hostile << random << QByteArray(n, '=') << QByteArray(n, '%') << QByteArray("= \r").repeated(n)
           << codec->encode(random, Codec::NewlineLF) << codec->encode(random, Codec::NewlineCRLF);
    return inputs;
}

using Step = std::function<bool(const char *&, const char *, char *&, const char *)>;
using Finish = std::function<bool(char *&, const char *)>;

// Feeds @p in in random pieces, each copied to a buffer of its exact size, into output ranges of
// random exact sizes (none at all sometimes), so that the sanitizer sees any access outside them.
QByteArray runPiecewise(const Step &step, const Finish &finish, const QByteArray &in, QRandomGenerator &rng)
{
    QByteArray out;
    int stalls = 0;
    // Calls the coder with one fresh buffer after another until it reports that it is done, and
    // collects what each call wrote. Both the coding steps and the final finish go through it.
    auto writeInto = [&](const std::function<bool(char *&, const char *)> &call) {
        bool done = false;
        while (!done) {
            // The upper limit of bounded() is exclusive, so the room is 1 to 23 bytes, and none at
            // all in about one call of eight.
            const int room = rng.bounded(8) == 0 ? 0 : rng.bounded(1, 24);
            std::unique_ptr<char[]> buffer(new char[size_t(room)]);
            char *d = buffer.get();
            done = call(d, buffer.get() + room);
            if (d < buffer.get() || d > buffer.get() + room) {
                qFatal("output cursor left its range");
            }
            out.append(buffer.get(), int(d - buffer.get()));
            // Counts calls in a row that neither wrote anything nor finished. A few are normal,
            // since a call may get no room, but more than 100 mean that the loop would not end.
            stalls = d == buffer.get() && !done ? stalls + 1 : 0;
            if (stalls > 100) {
                qFatal("coder makes no progress");
            }
        }
    };
    int pos = 0;
    // The loop body runs at least once, so a coder also gets a call with an empty range when the
    // input is empty, before finish is called.
    do {
        const int length = qMin(in.size() - pos, rng.bounded(0, 40));
        std::unique_ptr<char[]> piece(new char[size_t(length)]);
        std::copy(in.constData() + pos, in.constData() + pos + length, piece.get());
        const char *s = piece.get();
        const char *const send = s + length;
        writeInto([&](char *&d, const char *dend) {
            const bool done = step(s, send, d, dend);
            // A coder may stop early for lack of room, but may report done only when it has used
            // up the whole piece. As s is captured by reference, the next call goes on where the
            // last one stopped.
            if (s < piece.get() || s > send || (done && s != send)) {
                qFatal("input cursor wrong");
            }
            return done;
        });
        pos += length;
    } while (pos < in.size());
    // Comes after the last piece, because only now may the coder write out what it has held back.
    writeInto(finish);
    return out;
}

QByteArray encodePiecewise(const Codec *codec, Codec::NewlineType newline, const QByteArray &in, QRandomGenerator &rng)
{
    // makeEncoder() hands over ownership. The pointer bound below does not own the encoder, so
    // this object has to outlive the call of runPiecewise().
    std::unique_ptr<Encoder> encoder(codec->makeEncoder(newline));
    using namespace std::placeholders;
    return runPiecewise(std::bind(&Encoder::encode, encoder.get(), _1, _2, _3, _4),
        std::bind(&Encoder::finish, encoder.get(), _1, _2), in, rng);
}

QByteArray decodePiecewise(const Codec *codec, Codec::NewlineType newline, const QByteArray &in, QRandomGenerator &rng)
{
    std::unique_ptr<Decoder> decoder(codec->makeDecoder(newline));
    using namespace std::placeholders;
    return runPiecewise(std::bind(&Decoder::decode, decoder.get(), _1, _2, _3, _4),
        std::bind(&Decoder::finish, decoder.get(), _1, _2), in, rng);
}

// One call into a buffer of exactly the bound: both the call and finish must succeed.
template<typename Coder, typename Call>
bool fitsBound(Coder *coder, Call call, const QByteArray &in, qint64 bound)
{
    // Takes over the coder the caller has just made, so that it is deleted on return.
    std::unique_ptr<Coder> owner(coder);
    std::unique_ptr<char[]> buffer(new char[size_t(bound)]);
    const char *s = in.constData();
    char *d = buffer.get();
    const bool stepped = (coder->*call)(s, s + in.size(), d, buffer.get() + bound);
    // finish continues at d in the same buffer, so the bound has to cover the output of both calls
    // together. If the step already failed, finish is not called.
    return stepped && coder->finish(d, buffer.get() + bound);
}

} // namespace

class CodecsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void codecForName_data();
    void codecForName();
    void contract_data();
    void boundsHold();
    // QTest looks for data under the name of the test with _data added, so each of the three tests
    // needs such a function to reach the shared table.
    void boundsHold_data() { contract_data(); }
    void piecewiseEqualsOneCall();
    void piecewiseEqualsOneCall_data() { contract_data(); }
    void roundTrip();
    void roundTrip_data() { contract_data(); }
};

void CodecsTest::codecForName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("base64") << QByteArray("base64") << QByteArray("base64");
    QTest::newRow("base64 upper case") << QByteArray("BASE64") << QByteArray("base64");
    QTest::newRow("quoted-printable mixed case") << QByteArray("Quoted-Printable") << QByteArray("quoted-printable");
    QTest::newRow("B encoding letter") << QByteArray("B") << QByteArray("b");
    QTest::newRow("q encoding letter") << QByteArray("q") << QByteArray("q");
    QTest::newRow("uuencode") << QByteArray("X-UUencode") << QByteArray("x-uuencode");
    QTest::newRow("rfc2231 percent") << QByteArray("x-velmo-rfc2231") << QByteArray("x-velmo-rfc2231");
    QTest::newRow("unknown encoding letter") << QByteArray("x") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("prefix of a name") << QByteArray("base") << QByteArray();
    // The length is given so that the bytes behind the NUL count. A lookup that stopped at the NUL
    // would wrongly find "b".
    QTest::newRow("name with NUL inside") << QByteArray("b\0x", 3) << QByteArray();
}

void CodecsTest::codecForName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    Codec *codec = Codec::codecForName(name);
    // A failed lookup gives a null codec, which becomes an empty array here and so matches the
    // empty names in the table.
    QCOMPARE(QByteArray(codec ? codec->name() : nullptr), expected);
    // The overload for C strings would see only the part before the NUL, so such a name is left
    // out of the comparison.
    if (!name.contains('\0')) {
        QCOMPARE(Codec::codecForName(name.constData()), codec);
    }
    if (codec) {
        QCOMPARE(Codec::codecForName(expected), codec); // one object per codec
    }
}

void CodecsTest::contract_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Codec::NewlineType>("newline");
    for (const char *name : kCodecNames) {
        QTest::addRow("%s LF", name) << QByteArray(name) << Codec::NewlineLF;
        QTest::addRow("%s CRLF", name) << QByteArray(name) << Codec::NewlineCRLF;
    }
}

void CodecsTest::boundsHold()
{
    QFETCH(QByteArray, name);
    QFETCH(Codec::NewlineType, newline);
    const Codec *codec = Codec::codecForName(name);
    QRandomGenerator rng(42);
    QVector<int> lengths;
    for (int n = 0; n <= 300; ++n) {
        lengths << n;
    }
    // Besides every length up to 300 come lengths on both sides of 4096 and a large one, 65543.
    lengths << 1000 << 4095 << 4096 << 4097 << 65536 + 7;
    for (int n : lengths) {
        for (const QByteArray &in : encoderInputs(n, rng)) {
            const qint64 bound = codec->maxEncodedSizeFor(n, newline);
            QVERIFY2(
                fitsBound(codec->makeEncoder(newline), &Encoder::encode, in, bound), qPrintable(QString::number(n)));
        }
        for (const QByteArray &in : decoderInputs(codec, n, rng)) {
            // Uses the size of the input and not n, since decoder inputs differ in length.
            const qint64 bound = codec->maxDecodedSizeFor(in.size(), newline);
            QVERIFY2(
                fitsBound(codec->makeDecoder(newline), &Decoder::decode, in, bound), qPrintable(QString::number(n)));
        }
    }
}

void CodecsTest::piecewiseEqualsOneCall()
{
    QFETCH(QByteArray, name);
    QFETCH(Codec::NewlineType, newline);
    const Codec *codec = Codec::codecForName(name);
    QRandomGenerator rng(7);
    // The lengths include both sides of 57 bytes, one base64 line, and of 76.
    for (int n : {0, 1, 2, 3, 4, 5, 57, 58, 76, 77, 200, 1500}) {
        for (const QByteArray &in : encoderInputs(n, rng)) {
            QCOMPARE(encodePiecewise(codec, newline, in, rng), codec->encode(in, newline));
        }
        for (const QByteArray &in : decoderInputs(codec, n, rng)) {
            QCOMPARE(decodePiecewise(codec, newline, in, rng), codec->decode(in, newline));
        }
    }
}

void CodecsTest::roundTrip()
{
    QFETCH(QByteArray, name);
    QFETCH(Codec::NewlineType, newline);
    const Codec *codec = Codec::codecForName(name);
    QRandomGenerator rng(1);
    // 45 bytes is what a full uuencoded line carries, so the lengths on either side of it are
    // tested as well.
    for (int n : {0, 1, 2, 3, 44, 45, 46, 75, 76, 77, 1000, 100000}) {
        for (const QByteArray &in : encoderInputs(n, rng)) {
            // Both directions get the same newline type. With CRLF the encoder turns the line ends
            // of its text into CR LF, and only a decoder told so turns them back into LF.
            QCOMPARE(codec->decode(codec->encode(in, newline), newline), in);
        }
    }
}

QTEST_GUILESS_MAIN(CodecsTest)
#include "codecs_test.moc"
