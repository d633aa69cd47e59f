// SPDX-License-Identifier: LGPL-2.1-or-later
// velmo-vs-gmime: runs Velmo and GMime 3 alternately on the same messages, held in memory, and
// prints each one's throughput and the ratio for four workloads:
//   parse     parse and walk the tree
//   headers   parse, walk, and From, To, Subject, Date, Message-ID as Unicode text
//   decode    parse, walk, and every leaf body decoded (text bodies converted to Unicode)
//   write     parse and write the message back out
//   head      the head alone (up to the empty line), and the same five fields as "headers"
// Times are the CPU time of the measuring thread (wall time for the thread comparison), the
// median of the rounds, each library in turn within a round. The other modes measure Velmo's
// growth and scaling, and peak memory per library:
//
//   velmo-vs-gmime [--rounds N] [--only velmo|gmime] [--workload W] INPUT...
//   velmo-vs-gmime --growth [--rounds N] SMALL LARGE     time of LARGE over time of SMALL
//   velmo-vs-gmime --threads T [--rounds N] INPUT...      T threads against one, both libraries
//   velmo-vs-gmime --slow-inputs [--rounds N]             time per byte against ordinary mail
//   velmo-vs-gmime --memory velmo|gmime|both FILE         peak memory, one process per library
//   velmo-vs-gmime --codecs [--simd none|avx2] [--rounds N]   base64 and quoted-printable, 64 KB and 8 MB
//
// INPUT is an mbox file, a message file or a directory of message files.
#include "benchinput.h"
#include "codec/codec_p.h"

#include <velmo/velmo.h>

#include <gmime/gmime.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

enum Workload { Parse, Headers, Decode, Write, Head };
const char *const workloadNames[] = {"parse", "headers", "decode", "write", "head"};
const Workload allWorkloads[] = {Parse, Headers, Decode, Write, Head};

// The head of a message up to the LF of its last field, as a folder listing reads it: a view of
// the message, so neither library is handed a copy. Found with memchr from one LF to the next, as
// the libraries do; QByteArray::indexOf("\n\n") hashes every byte and would cost more than some
// heads take to parse.
QByteArray headOf(const QByteArray &raw)
{
    const char *const begin = raw.constData();
    const char *const end = begin + raw.size();
    for (const char *lf = begin; (lf = static_cast<const char *>(std::memchr(lf, '\n', size_t(end - lf)))); ++lf) {
        if (lf + 1 != end && lf[1] == '\n') {
            return QByteArray::fromRawData(begin, int(lf + 1 - begin));
        }
    }
    return raw;
}

// Velmo ---------------------------------------------------------------------------------------

long velmoWalk(Velmo::Content *c, Workload w)
{
    const QVector<Velmo::Content *> children = c->contents();
    long work = 1;
    if (children.isEmpty() && w == Decode) {
        work += c->contentType()->isText() ? c->decodedText().size() : c->decodedContent().size();
    }
    for (Velmo::Content *child : children) {
        work += velmoWalk(child, w);
    }
    return work;
}

long velmoRun(const QByteArray &raw, Workload w)
{
    Velmo::Message m;
    if (w == Head) {
        m.setHead(headOf(raw));
    } else {
        m.setContent(raw);
    }
    m.parse();
    long work = velmoWalk(&m, w);
    if (w == Headers || w == Head) {
        work += m.from()->asUnicodeString().size() + m.to()->asUnicodeString().size()
            + m.subject()->asUnicodeString().size() + m.date()->dateTime().toSecsSinceEpoch() % 7
            + m.messageID()->asUnicodeString().size();
    } else if (w == Write) {
        m.assemble();
        work += m.encodedContent(false).size();
    }
    return work;
}

// GMime ---------------------------------------------------------------------------------------

long gmimeDecodeLeaf(GMimePart *part)
{
    if (GMIME_IS_TEXT_PART(part)) {
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        const long n = text ? long(strlen(text)) : 0;
        g_free(text);
        return n;
    }
    GMimeDataWrapper *wrapper = g_mime_part_get_content(part);
    if (!wrapper) {
        return 0;
    }
    GMimeStream *mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(wrapper, mem);
    const long n = long(g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem))->len);
    g_object_unref(mem);
    return n;
}

long gmimeWalk(GMimeObject *o, Workload w)
{
    long work = 1;
    if (GMIME_IS_MULTIPART(o)) {
        GMimeMultipart *mp = GMIME_MULTIPART(o);
        const int n = g_mime_multipart_get_count(mp);
        for (int i = 0; i < n; ++i) {
            work += gmimeWalk(g_mime_multipart_get_part(mp, i), w);
        }
    } else if (GMIME_IS_MESSAGE_PART(o)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(o));
        if (inner && g_mime_message_get_mime_part(inner)) {
            work += gmimeWalk(g_mime_message_get_mime_part(inner), w);
        }
    } else if (GMIME_IS_PART(o) && w == Decode) {
        work += gmimeDecodeLeaf(GMIME_PART(o));
    }
    return work;
}

long gmimeAddresses(InternetAddressList *list)
{
    if (!list) {
        return 0;
    }
    char *s = internet_address_list_to_string(list, nullptr, FALSE);
    const long n = s ? long(strlen(s)) : 0;
    g_free(s);
    return n;
}

// A memory stream over the message where it lies, as Velmo reads it: the stream neither copies
// the bytes (g_mime_stream_mem_new_with_buffer would) nor frees them.
class GMimeInPlaceStream
{
public:
    explicit GMimeInPlaceStream(const QByteArray &raw)
        : mBytes(
            g_byte_array_new_take(reinterpret_cast<guint8 *>(const_cast<char *>(raw.constData())), gsize(raw.size())))
        , mStream(g_mime_stream_mem_new_with_byte_array(mBytes))
    {
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(mStream), FALSE);
    }
    ~GMimeInPlaceStream()
    {
        g_object_unref(mStream);
        g_byte_array_free(mBytes, FALSE); // the wrapper only, not the bytes
    }
    Q_DISABLE_COPY(GMimeInPlaceStream)

    GMimeStream *stream() const { return mStream; }

private:
    GByteArray *const mBytes;
    GMimeStream *const mStream;
};

long gmimeRun(const QByteArray &raw, Workload w)
{
    const GMimeInPlaceStream input(w == Head ? headOf(raw) : raw);
    GMimeParser *parser = g_mime_parser_new_with_stream(input.stream());
    GMimeMessage *m = g_mime_parser_construct_message(parser, nullptr);
    long work = 0;
    if (m) {
        if (GMimeObject *top = g_mime_message_get_mime_part(m)) {
            work += gmimeWalk(top, w);
        }
        if (w == Headers || w == Head) {
            const char *subject = g_mime_message_get_subject(m);
            const char *id = g_mime_message_get_message_id(m);
            GDateTime *date = g_mime_message_get_date(m);
            work += gmimeAddresses(g_mime_message_get_from(m)) + gmimeAddresses(g_mime_message_get_to(m))
                + (subject ? long(strlen(subject)) : 0) + (id ? long(strlen(id)) : 0)
                + (date ? g_date_time_to_unix(date) % 7 : 0);
        } else if (w == Write) {
            GMimeStream *out = g_mime_stream_mem_new();
            work += long(g_mime_object_write_to_stream(GMIME_OBJECT(m), nullptr, out));
            g_object_unref(out);
        }
        g_object_unref(m);
    }
    g_object_unref(parser);
    return work;
}

// Harness -------------------------------------------------------------------------------------

using Run = std::function<long(const QByteArray &)>;

// Keeps the work observable, so that no run is optimised away.
void consume(long work)
{
    if (work < 0) {
        std::printf("%ld\n", work);
    }
}

long runAll(const QVector<QByteArray> &messages, const Run &run, int first = 0, int step = 1)
{
    long work = 0;
    for (int i = first; i < messages.size(); i += step) {
        work += run(messages.at(i));
    }
    return work;
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// CPU time of this thread, not wall time: on a shared machine the time other processes take
// the core away would otherwise count against whichever library was running.
double secondsFor(const QVector<QByteArray> &messages, const Run &run)
{
    const double start = threadCpuSeconds();
    consume(runAll(messages, run));
    return threadCpuSeconds() - start;
}

// Wall time for @p threads threads, each taking every threads-th message.
double secondsInThreads(const QVector<QByteArray> &messages, const Run &run, int threads)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> pool;
    std::vector<long> work(size_t(threads), 0);
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] { work[size_t(t)] = runAll(messages, run, t, threads); });
    }
    for (std::thread &thread : pool) {
        thread.join();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (long w : work) {
        consume(w);
    }
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median over @p rounds of each of the timings, taken in turn within every round, so that
// drifting machine load affects them alike. An untimed first round warms caches and allocator.
std::vector<double> alternately(int rounds, const std::vector<std::function<double()>> &timings)
{
    for (const std::function<double()> &timing : timings) {
        timing();
    }
    std::vector<std::vector<double>> samples(timings.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < timings.size(); ++i) {
            samples[i].push_back(timings[i]());
        }
    }
    std::vector<double> medians;
    for (const std::vector<double> &s : samples) {
        medians.push_back(median(s));
    }
    return medians;
}

Run velmoWorkload(Workload w)
{
    return [w](const QByteArray &m) { return velmoRun(m, w); };
}

Run gmimeWorkload(Workload w)
{
    return [w](const QByteArray &m) { return gmimeRun(m, w); };
}

qint64 totalBytes(const QVector<QByteArray> &messages)
{
    qint64 bytes = 0;
    for (const QByteArray &m : messages) {
        bytes += m.size();
    }
    return bytes;
}

// What a workload reads: the heads for "head", whole messages for the others.
qint64 bytesReadBy(Workload w, const QVector<QByteArray> &messages)
{
    if (w != Head) {
        return totalBytes(messages);
    }
    qint64 bytes = 0;
    for (const QByteArray &m : messages) {
        bytes += headOf(m).size();
    }
    return bytes;
}

void printInputLine(const char *what, const QVector<QByteArray> &messages, int rounds)
{
    std::printf("%s%d messages, %.1f MiB (heads %.1f MiB), %d rounds, medians\n", what, int(messages.size()),
        totalBytes(messages) / 1048576.0, bytesReadBy(Head, messages) / 1048576.0, rounds);
}

int sideBySide(const QVector<QByteArray> &messages, int rounds, const QString &only, const std::vector<Workload> &which)
{
    printInputLine("", messages, rounds);
    std::printf("%-8s %12s %12s %8s\n", "workload", "Velmo MiB/s", "GMime MiB/s", "ratio");
    for (Workload w : which) {
        const double mib = bytesReadBy(w, messages) / 1048576.0;
        const bool velmo = only != QLatin1String("gmime");
        const bool gmime = only != QLatin1String("velmo");
        std::vector<std::function<double()>> timings;
        if (velmo) {
            timings.push_back([&] { return secondsFor(messages, velmoWorkload(w)); });
        }
        if (gmime) {
            timings.push_back([&] { return secondsFor(messages, gmimeWorkload(w)); });
        }
        const std::vector<double> t = alternately(rounds, timings);
        const double v = velmo ? mib / t.front() : 0;
        const double g = gmime ? mib / t.back() : 0;
        std::printf("%-8s %12.1f %12.1f %8.2f\n", workloadNames[w], v, g, velmo && gmime ? v / g : 0.0);
    }
    return 0;
}

int growth(const QString &smallPath, const QString &largePath, int rounds)
{
    const QVector<QByteArray> small = BenchInput::load({smallPath});
    const QVector<QByteArray> large = BenchInput::load({largePath});
    if (small.isEmpty() || large.isEmpty()) {
        std::fprintf(stderr, "velmo-vs-gmime: --growth needs two non-empty inputs\n");
        return 2;
    }
    const double sizeRatio = double(totalBytes(large)) / double(totalBytes(small));
    printInputLine("small: ", small, rounds);
    printInputLine("large: ", large, rounds);
    std::printf("Velmo, large over small: size %.2f times\n", sizeRatio);
    std::printf("%-8s %10s %10s %10s %14s\n", "workload", "small s", "large s", "time ratio", "per byte ratio");
    for (Workload w : allWorkloads) {
        const Run run = velmoWorkload(w);
        const std::vector<double> t
            = alternately(rounds, {[&] { return secondsFor(small, run); }, [&] { return secondsFor(large, run); }});
        std::printf(
            "%-8s %10.3f %10.3f %10.2f %14.3f\n", workloadNames[w], t[0], t[1], t[1] / t[0], t[1] / t[0] / sizeRatio);
    }
    return 0;
}

// GMime's speed-up is printed beside Velmo's as a control: what both lose, the machine took
// (shared cores, a lower clock with more cores busy, memory bandwidth).
int threads(const QVector<QByteArray> &messages, int rounds, int count)
{
    printInputLine("", messages, rounds);
    std::printf("%d threads on separate messages against one thread (wall time)\n", count);
    std::printf(
        "%-8s %12s %10s %d s %14s %14s\n", "workload", "Velmo 1 s", "Velmo", count, "Velmo speed-up", "GMime speed-up");
    for (Workload w : allWorkloads) {
        const Run velmo = velmoWorkload(w);
        const Run gmime = gmimeWorkload(w);
        const std::vector<double> t = alternately(rounds,
            {[&] { return secondsInThreads(messages, velmo, 1); },
                [&] { return secondsInThreads(messages, velmo, count); },
                [&] { return secondsInThreads(messages, gmime, 1); },
                [&] { return secondsInThreads(messages, gmime, count); }});
        std::printf("%-8s %12.3f %12.3f %14.2f %14.2f\n", workloadNames[w], t[0], t[1], t[0] / t[1], t[2] / t[3]);
    }
    return 0;
}

// The slow-input workload: parse, and the address headers as text.
long velmoSlowInputRun(const QByteArray &raw)
{
    Velmo::Message m;
    m.setContent(raw);
    m.parse();
    return m.from()->asUnicodeString().size() + m.to()->asUnicodeString().size() + velmoWalk(&m, Parse);
}

int slowInputs(int rounds)
{
    std::vector<QVector<QByteArray>> inputs;
    std::vector<std::function<double()>> timings;
    for (int i = 0; i < BenchInput::slowInputCount(); ++i) {
        inputs.push_back({BenchInput::slowInput(i)});
    }
    for (const QVector<QByteArray> &input : inputs) {
        timings.push_back([&input] { return secondsFor(input, velmoSlowInputRun); });
    }
    const std::vector<double> t = alternately(rounds, timings);
    const double ordinaryPerByte = t[0] / inputs[0].first().size();
    std::printf("Velmo, slow inputs, %d rounds, medians\n", rounds);
    std::printf("%-16s %10s %10s %10s\n", "input", "MiB", "ns/byte", "ratio");
    for (size_t i = 0; i < inputs.size(); ++i) {
        const double perByte = t[i] / inputs[i].first().size();
        std::printf("%-16s %10.1f %10.2f %10.2f\n", BenchInput::slowInputName(int(i)),
            inputs[i].first().size() / 1048576.0, perByte * 1e9, perByte / ordinaryPerByte);
    }
    return 0;
}

// Codecs --------------------------------------------------------------------------------------

using CodecRun = std::function<long(const QByteArray &)>;

// One operation of both libraries on the same input. GMime's step functions write into a buffer
// made once; Velmo's functions return a new array each call, as the library uses them.
struct CodecCase
{
    const char *name;
    QByteArray input;
    CodecRun velmo;
    CodecRun gmime;
};

using GMimeStep = size_t (*)(const unsigned char *, size_t, unsigned char *, int *, guint32 *);

CodecRun gmimeDecoder(GMimeStep step, int inputSize)
{
    const auto out = std::make_shared<QByteArray>(inputSize + 16, Qt::Uninitialized);
    return [step, out](const QByteArray &in) {
        int state = 0;
        guint32 save = 0;
        return long(step(reinterpret_cast<const unsigned char *>(in.constData()), size_t(in.size()),
            reinterpret_cast<unsigned char *>(out->data()), &state, &save));
    };
}

CodecRun gmimeQuotedPrintableEncoder(int inputSize)
{
    const auto encoding = std::make_shared<GMimeEncoding>();
    g_mime_encoding_init_encode(encoding.get(), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    const auto out = std::make_shared<QByteArray>(
        int(g_mime_encoding_outlen(encoding.get(), size_t(inputSize))), Qt::Uninitialized);
    return [encoding, out](const QByteArray &in) {
        g_mime_encoding_reset(encoding.get());
        return long(g_mime_encoding_flush(encoding.get(), in.constData(), size_t(in.size()), out->data()));
    };
}

std::vector<CodecCase> codecCases(int size)
{
    const QByteArray base64 = Tarsk::base64Encode(BenchInput::randomBytes(size), true);
    const QByteArray text = BenchInput::textBytes(size);
    const QByteArray quotedPrintable = Tarsk::quotedPrintableEncode(text, false);
    return {
        {"base64 decode", base64, [](const QByteArray &in) { return long(Tarsk::base64Decode(in).size()); },
            gmimeDecoder(g_mime_encoding_base64_decode_step, base64.size())},
        {"qp decode", quotedPrintable,
            [](const QByteArray &in) { return long(Tarsk::quotedPrintableDecode(in).size()); },
            gmimeDecoder(g_mime_encoding_quoted_decode_step, quotedPrintable.size())},
        {"qp encode", text, [](const QByteArray &in) { return long(Tarsk::quotedPrintableEncode(in, false).size()); },
            gmimeQuotedPrintableEncoder(text.size())},
    };
}

// CPU seconds for @p repeats runs of @p run on @p input.
double secondsForCodec(const QByteArray &input, const CodecRun &run, int repeats)
{
    const double start = threadCpuSeconds();
    long work = 0;
    for (int i = 0; i < repeats; ++i) {
        work += run(input);
    }
    consume(work);
    return threadCpuSeconds() - start;
}

int codecs(int rounds)
{
    std::printf("codecs, %d rounds, medians, MiB/s of input\n", rounds);
    std::printf("%-14s %8s %12s %12s %8s\n", "codec", "size", "Velmo MiB/s", "GMime MiB/s", "ratio");
    for (const int size : {64 << 10, 8 << 20}) {
        // Some 64 MiB of input per timing, so that a timing lasts some tens of milliseconds.
        const int repeats = std::max(1, (64 << 20) / size);
        for (const CodecCase &c : codecCases(size)) {
            const std::vector<double> t = alternately(rounds,
                {[&] { return secondsForCodec(c.input, c.velmo, repeats); },
                    [&] { return secondsForCodec(c.input, c.gmime, repeats); }});
            const double mib = double(c.input.size()) * repeats / 1048576.0;
            std::printf("%-14s %7dK %12.0f %12.0f %8.2f\n", c.name, size >> 10, mib / t[0], mib / t[1], t[1] / t[0]);
        }
    }
    return 0;
}

long peakRssKiB()
{
    struct rusage usage
    { };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Peak memory of loading, parsing and decoding FILE in this process, above the peak before.
int memoryOf(const QString &library, const QString &file)
{
    const long baseline = peakRssKiB();
    const QVector<QByteArray> messages = BenchInput::load({file});
    const qint64 bytes = totalBytes(messages);
    for (const QByteArray &m : messages) {
        consume(library == QLatin1String("velmo") ? velmoRun(m, Decode) : gmimeRun(m, Decode));
    }
    const long peak = peakRssKiB();
    std::printf("%-6s peak %8.1f MiB above baseline for %8.1f MiB of mail: %5.2f times its size\n", qPrintable(library),
        (peak - baseline) / 1024.0, bytes / 1048576.0, (peak - baseline) * 1024.0 / double(bytes));
    return 0;
}

// Each library in a process of its own, so that neither inherits the other's peak.
int memoryOfBoth(const QString &file)
{
    for (const char *library : {"velmo", "gmime"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(
            QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), QLatin1String(library), file});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_mime_init();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velmo and GMime 3 side by side on the same messages."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds per timing (median)."),
        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"), QStringLiteral("Run one library (for profiling)."), QStringLiteral("velmo|gmime"));
    const QCommandLineOption workloadOption(QStringLiteral("workload"), QStringLiteral("Run one workload."),
        QStringLiteral("parse|headers|decode|write|head"));
    const QCommandLineOption memoryOption(QStringLiteral("memory"),
        QStringLiteral("Peak memory of parsing and decoding FILE."), QStringLiteral("velmo|gmime|both"));
    const QCommandLineOption growthOption(QStringLiteral("growth"), QStringLiteral("Time of LARGE over SMALL."));
    const QCommandLineOption threadsOption(
        QStringLiteral("threads"), QStringLiteral("T threads against one."), QStringLiteral("T"));
    const QCommandLineOption codecsOption(
        QStringLiteral("codecs"), QStringLiteral("base64 and quoted-printable against GMime's."));
    const QCommandLineOption simdOption(QStringLiteral("simd"),
        QStringLiteral("Velmo's codecs without the SIMD steps beyond LEVEL, as on a processor without them."),
        QStringLiteral("none|avx2"));
    const QCommandLineOption slowOption(
        QStringLiteral("slow-inputs"), QStringLiteral("Time per byte of the slow inputs against ordinary mail."));
    parser.addOptions({roundsOption, onlyOption, workloadOption, memoryOption, growthOption, threadsOption,
        codecsOption, simdOption, slowOption});
    parser.addPositionalArgument(
        QStringLiteral("input"), QStringLiteral("mbox files, message files, directories"), QStringLiteral("INPUT..."));
    parser.process(app);

    const QStringList inputs = parser.positionalArguments();
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    if (parser.isSet(slowOption)) {
        return slowInputs(rounds);
    }
    if (parser.isSet(codecsOption)) {
        const QString simd = parser.value(simdOption);
        const Tarsk::SimdLevelLimit limit(simd == QLatin1String("none") ? Tarsk::SimdLevel::None
                : simd == QLatin1String("avx2")                         ? Tarsk::SimdLevel::Avx2
                                                                        : Tarsk::SimdLevel::Avx512);
        return codecs(rounds);
    }
    if (parser.isSet(memoryOption)) {
        const QString library = parser.value(memoryOption);
        if (inputs.size() != 1) {
            parser.showHelp(2);
        }
        return library == QLatin1String("both") ? memoryOfBoth(inputs.first()) : memoryOf(library, inputs.first());
    }
    if (parser.isSet(growthOption)) {
        if (inputs.size() != 2) {
            parser.showHelp(2);
        }
        return growth(inputs[0], inputs[1], rounds);
    }
    const QVector<QByteArray> messages = BenchInput::load(inputs);
    if (messages.isEmpty()) {
        std::fprintf(stderr, "velmo-vs-gmime: no messages in the input\n");
        parser.showHelp(2);
    }
    if (parser.isSet(threadsOption)) {
        return threads(messages, rounds, std::max(2, parser.value(threadsOption).toInt()));
    }
    std::vector<Workload> which(std::begin(allWorkloads), std::end(allWorkloads));
    if (parser.isSet(workloadOption)) {
        const QString name = parser.value(workloadOption);
        which.erase(std::remove_if(which.begin(), which.end(),
                        [&](Workload w) { return name != QLatin1String(workloadNames[w]); }),
            which.end());
    }
    return sideBySide(messages, rounds, parser.value(onlyOption), which);
}
