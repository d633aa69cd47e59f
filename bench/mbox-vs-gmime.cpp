// SPDX-License-Identifier: LGPL-2.1-or-later
// mbox-vs-gmime: reads one mbox file with Velmo's MboxReader and with GMime's mbox parser, in
// turn within every round, and parses every message:
//   velmo device   MboxReader over the QFile, Message::setContent and parse, walk the tree
//   velmo mapped   the same over the file mapped into memory (messages are views of it)
//   velmo split    MboxReader over the QFile alone: the splitting, without parsing
//   gmime          g_mime_parser_set_format(GMIME_FORMAT_MBOX) over a file stream,
//                  g_mime_parser_construct_message for each message, walk the tree
// Each figure is the median of the rounds, with the range, in CPU time of the measuring thread
// (reading the file from the page cache included). The order of the readers alternates from one
// round to the next. Every reader must find the same number of messages.
//
//   mbox-vs-gmime [--rounds N] MBOX
#include <velmo/mailbox.h>
#include <velmo/message.h>

#include <gmime/gmime.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The entities of a tree, so that no reader can skip building it.
long countEntities(Velmo::Content *content)
{
    long count = 1;
    for (Velmo::Content *child : content->contents()) {
        count += countEntities(child);
    }
    return count;
}

long velmoReadAll(Velmo::MboxReader &reader, bool parse)
{
    long messages = 0;
    long entities = 0;
    Velmo::MboxMessage stored;
    while (reader.next(stored)) {
        ++messages;
        if (parse) {
            Velmo::Message message;
            message.setContent(stored.data());
            message.parse();
            entities += countEntities(&message);
        }
    }
    if (reader.error() != Velmo::MboxReader::NoError) {
        std::fprintf(stderr, "velmo: %s at byte %lld\n", qPrintable(reader.errorString()), reader.errorOffset());
    }
    return entities >= 0 ? messages : 0;
}

long velmoFromDevice(const QString &path, bool parse)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    Velmo::MboxReader reader(&file);
    return velmoReadAll(reader, parse);
}

long velmoFromMapping(const QString &path)
{
    QFile file(path);
    uchar *mapping = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
    if (!mapping) {
        return -1;
    }
    Velmo::MboxReader reader(mapping, file.size());
    const long messages = velmoReadAll(reader, true);
    file.unmap(mapping);
    return messages;
}

void countPart(GMimeObject *, GMimeObject *, gpointer count) { ++*static_cast<long *>(count); }

long gmimeFromFile(const QString &path)
{
    GMimeStream *stream = g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_RDONLY, 0, nullptr);
    if (!stream) {
        return -1;
    }
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
    long messages = 0;
    long entities = 0;
    while (!g_mime_parser_eos(parser)) {
        GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
        if (!message) {
            break;
        }
        ++messages;
        g_mime_message_foreach(message, countPart, &entities);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return entities >= 0 ? messages : 0;
}

struct Reader
{
    const char *name;
    std::function<long()> run;
    std::vector<double> seconds;
    long messages = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Reads and parses an mbox with Velmo and with GMime."));
    options.addHelpOption();
    options.addOption(
        {QStringLiteral("rounds"), QStringLiteral("Rounds (default 9)."), QStringLiteral("N"), QStringLiteral("9")});
    options.addPositionalArgument(QStringLiteral("mbox"), QStringLiteral("The mbox file."));
    options.process(app);
    if (options.positionalArguments().size() != 1) {
        options.showHelp(2);
    }
    const QString path = options.positionalArguments().first();
    const int rounds = qMax(1, options.value(QStringLiteral("rounds")).toInt());
    const double mebibytes = double(QFile(path).size()) / (1 << 20);
    g_mime_init();

    std::vector<Reader> readers = {
        {"velmo device", [&] { return velmoFromDevice(path, true); }, {}},
        {"velmo mapped", [&] { return velmoFromMapping(path); }, {}},
        {"velmo split", [&] { return velmoFromDevice(path, false); }, {}},
        {"gmime", [&] { return gmimeFromFile(path); }, {}},
    };
    for (Reader &reader : readers) {
        reader.messages = reader.run(); // warms the page cache and checks the count
    }
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < readers.size(); ++i) {
            Reader &reader = readers.at(round % 2 ? readers.size() - 1 - i : i);
            const double start = threadSeconds();
            reader.run();
            reader.seconds.push_back(threadSeconds() - start);
        }
    }

    std::printf("%s: %.1f MiB, %d rounds\n\n", qPrintable(path), mebibytes, rounds);
    std::printf("| reader | messages | seconds (median) | range | MiB/s | GMime's time over this |\n");
    std::printf("|---|---|---|---|---|---|\n");
    const double gmime = median(readers.back().seconds);
    for (const Reader &reader : readers) {
        const double seconds = median(reader.seconds);
        const auto [low, high] = std::minmax_element(reader.seconds.begin(), reader.seconds.end());
        std::printf("| %s | %ld | %.3f | %.3f-%.3f | %.0f | %.2f |\n", reader.name, reader.messages, seconds, *low,
            *high, mebibytes / seconds, gmime / seconds);
    }
    const bool agree = std::all_of(
        readers.begin(), readers.end(), [&](const Reader &r) { return r.messages == readers.front().messages; });
    if (!agree) {
        std::fprintf(stderr, "mbox-vs-gmime: the readers found different numbers of messages\n");
        return 1;
    }
    return 0;
}
