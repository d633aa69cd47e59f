// SPDX-License-Identifier: LGPL-2.1-or-later
// Header families: parse (from7BitString) and render (as7BitString), nanoseconds per header.
#include <velmo/velmo.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One header to measure: the field name, which createHeader() gets and the report shows as label,
// and the field body without name or line end.
struct Sample
{
    const char *name;
    const char *value;
};

// The position in this array is the benchmark argument. The ranges at the end are taken from its
// size, so a new entry is measured without further changes.
const Sample samples[] = {
    {"Subject", "=?utf-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?= and =?iso-8859-1?q?J=F6rg?= said hello"},
    {"From", "=?utf-8?B?SsO2cmcgTcO8bGxlcg==?= <joerg.mueller@example.org>"},
    {"To",
        "Anna Schmidt <anna@example.org>, \"Doe, John\" <jd@example.com>, team: a@x.example, b@y.example;, "
        "bob@example.net (Bob)"},
    {"Date", "Tue, 22 Dec 2026 10:52:37 +0200 (CEST)"},
    {"Message-ID", "<20261222105237.12345.abcdef@mail.example.org>"},
    {"References", "<a1@example.org> <b2@example.org> <c3@example.org> <d4@example.org> <e5@example.org>"},
    {"Content-Type", "text/plain; charset=\"utf-8\"; format=flowed; delsp=yes"},
    {"Content-Disposition", "attachment; filename*0*=utf-8''Ber%C3%BCcht_%E6%97%A5; filename*1=\".pdf\"; size=1234"},
    {"Content-Transfer-Encoding", "quoted-printable"},
};

// Takes ownership of the raw pointer from createHeader(), so the header is deleted when the
// caller's scope ends.
std::unique_ptr<Velmo::Headers::Base> make(const char *name)
{
    return std::unique_ptr<Velmo::Headers::Base>(Velmo::Headers::createHeader(name));
}

// Each pass makes a new header, so the time includes creating and destroying it as well as the
// parse.
void BM_HeaderParse(benchmark::State &state)
{
    const Sample &s = samples[state.range(0)];
    state.SetLabel(s.name);
    const QByteArray value(s.value);
    for (auto _ : state) {
        auto h = make(s.name);
        h->from7BitString(value);
        benchmark::DoNotOptimize(h.get());
    }
}

void BM_HeaderRender(benchmark::State &state)
{
    const Sample &s = samples[state.range(0)];
    state.SetLabel(s.name);
    auto h = make(s.name);
    // Called once ahead of the loop, which then renders the same object again and again.
    h->from7BitString(QByteArray(s.value));
    for (auto _ : state) {
        benchmark::DoNotOptimize(h->as7BitString(true));
    }
}

} // namespace

// DenseRange includes both ends, hence the - 1: nine samples give the arguments 0 to 8.
BENCHMARK(BM_HeaderParse)->DenseRange(0, int(sizeof samples / sizeof *samples) - 1);
BENCHMARK(BM_HeaderRender)->DenseRange(0, int(sizeof samples / sizeof *samples) - 1);
