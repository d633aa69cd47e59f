// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole messages: parse of representative messages, assemble + encodedContent, and the hostile
// inputs whose cost per byte must stay close to that of ordinary mail.
#include "benchinput.h"

#include <velmo/velmo.h>

#include <benchmark/benchmark.h>

#include <QDir>

namespace {

QVector<QByteArray> corpusMessages()
{
    static const QVector<QByteArray> messages = BenchInput::load({QStringLiteral(VELMO_CORPUS_DIR)});
    return messages;
}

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
            bytes += m.encodedContent(true).size();
        }
    }
    state.SetBytesProcessed(bytes);
}

QByteArray repeated(const QByteArray &unit, int count)
{
    QByteArray out;
    out.reserve(unit.size() * count);
    for (int i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

// The hostile inputs, each a few megabytes, measured in bytes per second.
QByteArray hostile(int which)
{
    switch (which) {
    case 0: // ordinary mail, for comparison
        return "From: a@example.org\nSubject: hello\n\n" + repeated("Some ordinary text of a message body.\n", 100000);
    case 1: // 100,000 header fields
        return repeated("X-Field: value\n", 100000) + "\nbody\n";
    case 2: // one 10 MB field
        return "Subject: " + repeated("word ", 2000000) + "\n\nbody\n";
    case 3: // 100,000 parts
        return "Content-Type: multipart/mixed; boundary=b\n\n" + repeated("--b\n\npart\n", 100000) + "--b--\n";
    case 4: // 10 MB of lines starting with "--"
        return "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n" + repeated("--bogus-line\n", 800000);
    case 5: // 100,000 parameters
        return "Content-Type: text/plain" + repeated("; p=v", 100000) + "\n\nbody\n";
    case 6: // an address list of 100,000 entries
        return "To: " + repeated("a@example.org, ", 100000) + "\n\nbody\n";
    case 7: // 10,000 nested comments
        return "From: " + repeated("(", 10000) + "a@example.org" + repeated(")", 10000) + "\n\nbody\n";
    default: // a 1 MB display name
        return "From: " + repeated("Name ", 200000) + "<a@example.org>\n\nbody\n";
    }
}

const char *const hostileNames[] = {"ordinary", "100k-fields", "10MB-field", "100k-parts", "dash-lines",
                                    "100k-params", "100k-addresses", "nested-comments", "1MB-name"};

void BM_ParseHostile(benchmark::State &state)
{
    state.SetLabel(hostileNames[state.range(0)]);
    const QByteArray raw = hostile(int(state.range(0)));
    for (auto _ : state) {
        Velmo::Message m;
        m.setContent(raw);
        m.parse();
        benchmark::DoNotOptimize(m.from()->asUnicodeString());
        benchmark::DoNotOptimize(m.to()->asUnicodeString());
    }
    state.SetBytesProcessed(state.iterations() * raw.size());
}

} // namespace

BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseHostile)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
