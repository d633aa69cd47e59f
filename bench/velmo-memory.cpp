// SPDX-License-Identifier: LGPL-2.1-or-later
// velmo-memory: the memory that reading and writing a message takes, per byte of the message,
// on ordinary mail and on inputs built to make as many entities or header fields per byte as
// the formats allow. Each input runs in a process of its own through parse, walk (contents()
// of every entity, contentType() of every leaf), decode (decodedText() of every text leaf,
// decodedContent() of every other leaf) and assemble (assemble() and encodedContent()).
//
//   velmo-memory [FILE...]     the dense inputs, then each FILE (a message, an mbox, a folder)
//
// Peak memory is the peak resident set above the resident set once the input is loaded (the
// kernel's high-water mark is reset at that point), so the message itself does not count. The
// allocations are the calls to malloc and its siblings during parse(), per entity.
#include "benchinput.h"

#include <velmo/velmo.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

// Every allocation of the process goes through these, Qt's included.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
}

namespace {

std::atomic<long> allocations {0};

} // namespace

extern "C" void *malloc(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *p, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

namespace {

struct DenseInput
{
    const char *name;
    QByteArray (*make)();
};

constexpr int targetSize = 8 << 20;

QByteArray repeatedTo(const QByteArray &head, const QByteArray &unit, const QByteArray &tail)
{
    return head + unit.repeated((targetSize - head.size()) / unit.size()) + tail;
}

const QByteArray mixed = "Content-Type: multipart/mixed; boundary=b\n\n";

const DenseInput denseInputs[] = {
    {"empty parts", [] { return repeatedTo(mixed, "--b\n\n", "--b--\n"); }},
    {"bare delimiter lines", [] { return repeatedTo(mixed, "--b\n", "--b--\n"); }},
    {"parts of one byte", [] { return repeatedTo(mixed, "--b\n\nx\n", "--b--\n"); }},
    {"parts with a field", [] { return repeatedTo(mixed, "--b\na:\n\n", "--b--\n"); }},
    {"digest of empty messages",
        [] { return repeatedTo("Content-Type: multipart/digest; boundary=b\n\n", "--b\n\n", "--b--\n"); }},
    {"header fields", [] { return repeatedTo(QByteArray(), "a:\n", "\nbody\n"); }},
    {"uuencoded files",
        [] {
            const QByteArray line = "M" + QByteArray(60, 'A') + "\n";
            return repeatedTo("Subject: files\n\n", "begin 644 f\n" + line + line + "`\nend\n", QByteArray());
        }},
    {"yEnc files",
        [] {
            return repeatedTo("Subject: files\n\n", "=ybegin line=128 size=1 name=f\nx\n=yend size=1\n", QByteArray());
        }},
};

long residentKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// Lets the kernel's peak resident set start again from the current one (Linux 4.0 and later).
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
    }
}

struct Tally
{
    long entities = 0;
    long bytes = 0;
};

void walk(Velmo::Content *c, Tally &tally)
{
    QVector<Velmo::Content *> pending {c};
    while (!pending.isEmpty()) {
        Velmo::Content *entity = pending.takeLast();
        ++tally.entities;
        const QVector<Velmo::Content *> contents = entity->contents();
        if (contents.isEmpty()) {
            tally.bytes
                += entity->contentType()->isText() ? entity->decodedText().size() : entity->decodedContent().size();
        }
        pending += contents;
    }
}

// One input in this process: prints name, size, entities, peak and allocations.
int measure(const QString &name, const QVector<QByteArray> &messages)
{
    qint64 size = 0;
    for (const QByteArray &m : messages) {
        size += m.size();
    }
    if (size == 0) {
        std::printf("%-26s no messages\n", qPrintable(name));
        return 0;
    }
    resetPeak();
    const long baseline = residentKiB("VmRSS:");
    Tally tally;
    long parseAllocations = 0;
    {
        std::vector<std::unique_ptr<Velmo::Message>> trees;
        QVector<QByteArray> wire;
        for (const QByteArray &raw : messages) {
            auto m = std::make_unique<Velmo::Message>();
            m->setContent(raw);
            const long before = allocations.load();
            m->parse();
            parseAllocations += allocations.load() - before;
            trees.push_back(std::move(m));
        }
        for (auto &m : trees) {
            walk(m.get(), tally);
        }
        for (auto &m : trees) {
            m->assemble();
            wire.append(m->encodedContent(false));
        }
    }
    const long peak = residentKiB("VmHWM:");
    std::printf("%-26s %8.2f %10ld %10.1f %10.1f %10.2f\n", qPrintable(name), size / 1048576.0, tally.entities,
        (peak - baseline) / 1024.0, (peak - baseline) * 1024.0 / double(size),
        double(parseAllocations) / tally.entities);
    return 0;
}

int runChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    return child.waitForFinished(-1) && child.exitCode() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--dense")) {
        const DenseInput &input = denseInputs[arguments.at(1).toInt()];
        return measure(QLatin1String(input.name), {input.make()});
    }
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--file")) {
        return measure(arguments.at(1).section(QLatin1Char('/'), -1), BenchInput::load({arguments.at(1)}));
    }
    std::printf("%-26s %8s %10s %10s %10s %10s\n", "input", "MiB", "entities", "peak MiB", "B/byte", "allocs/ent");
    std::fflush(stdout);
    int status = 0;
    for (size_t i = 0; i < sizeof denseInputs / sizeof *denseInputs; ++i) {
        status |= runChild({QStringLiteral("--dense"), QString::number(i)});
    }
    for (const QString &file : qAsConst(arguments)) {
        status |= runChild({QStringLiteral("--file"), file});
    }
    return status;
}
