// SPDX-License-Identifier: LGPL-2.1-or-later
// velmo-vs-gmime: runs Velmo and GMime 3 alternately on the same messages, held in memory, and
// prints each one's throughput and the ratio for four workloads:
//   parse     parse and walk the tree
//   headers   parse, walk, and From, To, Subject, Date, Message-ID as Unicode text
//   decode    parse, walk, and every leaf body decoded (text bodies converted to Unicode)
//   write     parse and write the message back out
// Peak memory is measured per library in a separate process (--memory LIBRARY FILE).
//
//   velmo-vs-gmime [--rounds N] INPUT...      (mbox files, message files or directories)
//   velmo-vs-gmime --memory velmo|gmime FILE
#include "benchinput.h"

#include <velmo/velmo.h>

#include <gmime/gmime.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

enum Workload { Parse, Headers, Decode, Write };
const char *const workloadNames[] = {"parse", "headers", "decode", "write"};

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
    m.setContent(raw);
    m.parse();
    long work = velmoWalk(&m, w);
    if (w == Headers) {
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

long gmimeRun(const QByteArray &raw, Workload w)
{
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *m = g_mime_parser_construct_message(parser, nullptr);
    long work = 0;
    if (m) {
        if (GMimeObject *top = g_mime_message_get_mime_part(m)) {
            work += gmimeWalk(top, w);
        }
        if (w == Headers) {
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
    g_object_unref(stream);
    return work;
}

// Harness -------------------------------------------------------------------------------------

double secondsFor(const QVector<QByteArray> &messages, const std::function<long(const QByteArray &)> &run)
{
    QElapsedTimer timer;
    timer.start();
    long work = 0;
    for (const QByteArray &m : messages) {
        work += run(m);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (work < 0) { // keeps the work observable
        std::printf("%ld\n", work);
    }
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long peakRssKiB()
{
    struct rusage usage {
    };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int measureMemory(const QString &library, const QString &file)
{
    const long baseline = peakRssKiB();
    const QVector<QByteArray> messages = BenchInput::load({file});
    qint64 bytes = 0;
    for (const QByteArray &m : messages) {
        bytes += m.size();
        if (library == QLatin1String("velmo")) {
            velmoRun(m, Decode);
        } else {
            gmimeRun(m, Decode);
        }
    }
    const long peak = peakRssKiB();
    std::printf("%s peak %.1f MiB above baseline for %.1f MiB of mail: %.2f times the size\n", qPrintable(library),
                (peak - baseline) / 1024.0, bytes / 1048576.0, (peak - baseline) * 1024.0 / double(bytes));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_mime_init();
    QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--memory")) {
        return measureMemory(args[1], args[2]);
    }
    int rounds = 5;
    if (args.size() >= 2 && args[0] == QLatin1String("--rounds")) {
        rounds = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    const QVector<QByteArray> messages = BenchInput::load(args);
    if (messages.isEmpty()) {
        std::fprintf(stderr, "usage: velmo-vs-gmime [--rounds N] INPUT... | --memory velmo|gmime FILE\n");
        return 2;
    }
    qint64 bytes = 0;
    for (const QByteArray &m : messages) {
        bytes += m.size();
    }
    const double mib = bytes / 1048576.0;
    std::printf("%d messages, %.1f MiB, %d rounds, median throughput\n", int(messages.size()), mib, rounds);
    std::printf("%-8s %12s %12s %8s\n", "workload", "Velmo MiB/s", "GMime MiB/s", "ratio");
    for (Workload w : {Parse, Headers, Decode, Write}) {
        std::vector<double> velmo, gmime;
        for (int r = 0; r < rounds; ++r) {
            velmo.push_back(secondsFor(messages, [w](const QByteArray &m) { return velmoRun(m, w); }));
            gmime.push_back(secondsFor(messages, [w](const QByteArray &m) { return gmimeRun(m, w); }));
        }
        const double v = mib / median(velmo);
        const double g = mib / median(gmime);
        std::printf("%-8s %12.1f %12.1f %8.2f\n", workloadNames[w], v, g, v / g);
    }
    return 0;
}
