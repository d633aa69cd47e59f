// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole messages: parse of representative messages, assemble + encodedContent, and the hostile
// inputs whose cost per byte must stay close to that of ordinary mail.
#include "benchinput.h"

#include <velmo/velmo.h>

#include <benchmark/benchmark.h>

#include <QDir>

namespace {

// The corpus is read on the first call only. Later calls return a copy that shares its data with
// the static vector, so several benchmarks can use it without touching the disk again.
QVector<QByteArray> corpusMessages()
{
    static const QVector<QByteArray> messages = BenchInput::load({QStringLiteral(VELMO_CORPUS_DIR)});
    return messages;
}

// Uses a new Message for every parse, so no state carries over from one message to the next. The
// input size is the same in each pass, so it is summed once after the loop and multiplied by the
// passes.
void parseAll(const QVector<QByteArray> &messages, benchmark::State &state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const QByteArray &raw : messages) {
            Velmo::Message m;
            m.setContent(raw);
            m.parse();
            benchmark::DoNotOptimize(m.contents().size());
        }
    }
    for (const QByteArray &raw : messages) {
        bytes += raw.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ParseCorpus(benchmark::State &state)
{
    const QVector<QByteArray> messages = corpusMessages();
    if (messages.isEmpty()) {
        // Reports the benchmark as failed instead of showing a figure for no messages at all.
        state.SkipWithError("corpus not found");
        return;
    }
    parseAll(messages, state);
}

void BM_AssembleCorpus(benchmark::State &state)
{
    const QVector<QByteArray> messages = corpusMessages();
    if (messages.isEmpty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const QByteArray &raw : messages) {
            Velmo::Message m;
            m.setContent(raw);
            m.parse();
            m.assemble();
            // Counts the bytes written, which are known only after assembling. The sum already
            // covers all passes, so it isn't multiplied by iterations() below.
            bytes += m.encodedContent(true).size();
        }
    }
    state.SetBytesProcessed(bytes);
}

void BM_ParseHostile(benchmark::State &state)
{
    state.SetLabel(BenchInput::slowInputName(int(state.range(0))));
    const QByteArray raw = BenchInput::slowInput(int(state.range(0)));
    for (auto _ : state) {
        Velmo::Message m;
        m.setContent(raw);
        m.parse();
        // Input 6 has its load in To, and inputs 7 and 8 have theirs in From. Reading both as text
        // brings that work into the measurement.
        benchmark::DoNotOptimize(m.from()->asUnicodeString());
        benchmark::DoNotOptimize(m.to()->asUnicodeString());
    }
    state.SetBytesProcessed(state.iterations() * raw.size());
}

} // namespace

BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleCorpus)->Unit(benchmark::kMillisecond);
// Runs during static initialisation. That is fine across source files, because slowInputCount()
// depends only on a size fixed at compile time.
BENCHMARK(BM_ParseHostile)->DenseRange(0, BenchInput::slowInputCount() - 1)->Unit(benchmark::kMillisecond);
