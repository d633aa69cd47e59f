// SPDX-License-Identifier: LGPL-2.1-or-later
// Codec throughput: Velmo's codec layer beside Qt's base64 and GMime's decoders, 64 KB and 8 MB.
#include "benchinput.h"
#include "codec/tarsk.h"

#include <benchmark/benchmark.h>

#ifdef VELMO_BENCH_GMIME
#include <gmime/gmime.h>
#endif

namespace {

using BenchInput::randomBytes;
using BenchInput::textBytes;

// Call this after the timing loop, because iterations() then holds the number of passes made. The
// 64-bit perIteration keeps the product from overflowing: 1,000 passes over 8,388,608 bytes are
// about 8.4 billion.
void setBytes(benchmark::State &state, qint64 perIteration)
{
    state.SetBytesProcessed(state.iterations() * perIteration);
}

void BM_Base64Encode_Velmo(benchmark::State &state)
{
    // Made before the loop, so that building the input isn't timed. randomBytes() starts from a
    // fixed seed on each call, so the Qt benchmark encodes the same bytes.
    const QByteArray in = randomBytes(int(state.range(0)));
    for (auto _ : state) {
        // DoNotOptimize counts the result as used; without it the compiler could drop work whose
        // result nobody reads.
        benchmark::DoNotOptimize(Tarsk::base64Encode(in, false));
    }
    setBytes(state, in.size());
}

void BM_Base64Encode_Qt(benchmark::State &state)
{
    const QByteArray in = randomBytes(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.toBase64());
    }
    setBytes(state, in.size());
}

void BM_Base64Decode_Velmo(benchmark::State &state)
{
    // The argument is the size before encoding, while the throughput counts the encoded text:
    // 65,536 bytes need 87,384 base64 characters.
    const QByteArray in = Tarsk::base64Encode(randomBytes(int(state.range(0))), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tarsk::base64Decode(in));
    }
    setBytes(state, in.size());
}

void BM_Base64Decode_Qt(benchmark::State &state)
{
    // Encoded by Tarsk here too, so that both decoders read identical text. By default
    // fromBase64() skips characters outside the alphabet, line ends included.
    const QByteArray in = Tarsk::base64Encode(randomBytes(int(state.range(0))), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QByteArray::fromBase64(in));
    }
    setBytes(state, in.size());
}

void BM_QuotedPrintableEncode_Velmo(benchmark::State &state)
{
    const QByteArray in = textBytes(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tarsk::quotedPrintableEncode(in, false));
    }
    setBytes(state, in.size());
}

void BM_QuotedPrintableDecode_Velmo(benchmark::State &state)
{
    // The throughput is that of the encoded text, which is longer than the text from textBytes()
    // wherever a byte was escaped.
    const QByteArray in = Tarsk::quotedPrintableEncode(textBytes(int(state.range(0))), false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tarsk::quotedPrintableDecode(in));
    }
    setBytes(state, in.size());
}

#ifdef VELMO_BENCH_GMIME
// The decoder is a template argument, so one loop serves both GMime step functions, which share
// this signature.
template<size_t (*step)(const unsigned char *, size_t, unsigned char *, int *, guint32 *)>
void gmimeDecode(benchmark::State &state, const QByteArray &in)
{
    // Allocated once and overwritten by each pass, since neither decoding makes the data longer
    // than its input.
    QByteArray out(in.size() + 16, Qt::Uninitialized);
    for (auto _ : state) {
        // The step functions carry unfinished input from call to call in these two, so each pass
        // must start from zero.
        int s = 0;
        guint32 save = 0;
        benchmark::DoNotOptimize(step(reinterpret_cast<const unsigned char *>(in.constData()), size_t(in.size()),
            reinterpret_cast<unsigned char *>(out.data()), &s, &save));
    }
    setBytes(state, in.size());
}

void BM_Base64Decode_GMime(benchmark::State &state)
{
    gmimeDecode<g_mime_encoding_base64_decode_step>(state, Tarsk::base64Encode(randomBytes(int(state.range(0))), true));
}

void BM_QuotedPrintableDecode_GMime(benchmark::State &state)
{
    gmimeDecode<g_mime_encoding_quoted_decode_step>(
        state, Tarsk::quotedPrintableEncode(textBytes(int(state.range(0))), false));
}
// Encoding into a buffer of GMime's bound for the input, made once, as its stream filters do.
void BM_QuotedPrintableEncode_GMime(benchmark::State &state)
{
    const QByteArray in = textBytes(int(state.range(0)));
    GMimeEncoding encoding;
    g_mime_encoding_init_encode(&encoding, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    QByteArray out(int(g_mime_encoding_outlen(&encoding, size_t(in.size()))), Qt::Uninitialized);
    for (auto _ : state) {
        // Clears what the previous pass left in the encoder, so that each pass encodes the input
        // from the same state.
        g_mime_encoding_reset(&encoding);
        benchmark::DoNotOptimize(g_mime_encoding_flush(&encoding, in.constData(), size_t(in.size()), out.data()));
    }
    setBytes(state, in.size());
}
// 64 << 10 is 65,536 and 8 << 20 is 8,388,608, both within the int that the benchmarks cast the
// argument to.
BENCHMARK(BM_Base64Decode_GMime)->Arg(64 << 10)->Arg(8 << 20);
BENCHMARK(BM_QuotedPrintableDecode_GMime)->Arg(64 << 10)->Arg(8 << 20);
BENCHMARK(BM_QuotedPrintableEncode_GMime)->Arg(64 << 10)->Arg(8 << 20);
#endif

} // namespace

BENCHMARK(BM_Base64Encode_Velmo)->Arg(64 << 10)->Arg(8 << 20);
BENCHMARK(BM_Base64Encode_Qt)->Arg(64 << 10)->Arg(8 << 20);
BENCHMARK(BM_Base64Decode_Velmo)->Arg(64 << 10)->Arg(8 << 20);
BENCHMARK(BM_Base64Decode_Qt)->Arg(64 << 10)->Arg(8 << 20);
BENCHMARK(BM_QuotedPrintableEncode_Velmo)->Arg(64 << 10)->Arg(8 << 20);
BENCHMARK(BM_QuotedPrintableDecode_Velmo)->Arg(64 << 10)->Arg(8 << 20);
