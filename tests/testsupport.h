// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// What many tests share: entities parsed from raw bytes and the names of their fields, the
// addresses of mailboxes, files written, the real mail of the corpus, the uuencoded and yEnc files
// of plain bodies, hostile inputs built by repetition, and the check that work on such input grows
// linearly with its size. Includes nothing of the library, so the tests of the tools can use it
// too.

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QVector>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

#include <malloc.h>
#include <time.h>

namespace TestSupport {

// ---- Entities parsed from raw bytes ------------------------------------------------------------

// A new entity of class @p T (Velmo::Content, Velmo::Message, Velmo::NewsArticle) given @p raw
// and parsed; frozen first with @p frozen, so that it writes @p raw back exactly.
template<typename T>
std::unique_ptr<T> parsed(const QByteArray &raw, bool frozen = false)
{
    std::unique_ptr<T> entity(new T);
    entity->setFrozen(frozen);
    entity->setContent(raw);
    entity->parse();
    return entity;
}

// The names of the fields of @p entity's head (a Velmo::Content or one derived from it), in the
// order of the head.
template<typename Entity>
QByteArrayList headerNames(const Entity &entity)
{
    QByteArrayList names;
    for (const auto *header : entity.headers()) {
        names << QByteArray(header->type());
    }
    return names;
}

// The addresses of @p mailboxes (Velmo::Types::Mailbox) as text.
template<typename Mailboxes>
QStringList addressesOf(const Mailboxes &mailboxes)
{
    QStringList addresses;
    for (const auto &mailbox : mailboxes) {
        addresses.append(QString::fromLatin1(mailbox.address()));
    }
    return addresses;
}

// Writes @p bytes to the file at @p path, which it creates or empties; true when all were written.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---- The corpus: real mail written elsewhere -------------------------------------------------

// $VELMO_CORPUS_DIR when it is set, else the folder the build was configured with.
inline QString corpusDir()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMO_CORPUS_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(VELMO_CORPUS_DIR) : fromEnvironment;
}

inline bool corpusPresent() { return QDir(corpusDir()).exists(); }

// A CI run must not pass by skipping what it cannot find.
inline bool corpusRequired() { return qgetenv("CI") == "true"; }

// The messages of the corpus as paths relative to its folder, sorted: every *.msg, *.eml, *.txt
// and *.ntx file but the licence texts and the decoded bodies that come with some messages.
inline QStringList corpusMessageFiles()
{
    const QDir top(corpusDir());
    QStringList files;
    QDirIterator it(top.path(),
        {QStringLiteral("*.msg"), QStringLiteral("*.eml"), QStringLiteral("*.txt"), QStringLiteral("*.ntx")},
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = top.relativeFilePath(it.next());
        const QString name = it.fileName();
        if (name != QLatin1String("LICENSE.txt") && name != QLatin1String("NOTICE.txt")
            && !name.contains(QLatin1String("_decoded"))) {
            files << path;
        }
    }
    files.sort();
    return files;
}

// The bytes of one file below the corpus folder; empty when it cannot be read.
inline QByteArray corpusFile(const QString &relativePath)
{
    QFile file(QDir(corpusDir()).filePath(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same with CR LF line ends made LF, as the library reads messages.
inline QByteArray corpusMessage(const QString &relativePath) { return corpusFile(relativePath).replace("\r\n", "\n"); }

// A line of a corpus message that looks like a header field, continuation lines unfolded
// (RFC 5322 2.2.3).
struct CorpusField
{
    QString file;
    QByteArray name;
    QByteArray value;
};

// Every field of the corpus messages: the heads of nested messages and parts count too, and body
// lines that look like fields do no harm to tests that only read them.
inline QVector<CorpusField> corpusFields()
{
    QVector<CorpusField> fields;
    for (const QString &file : corpusMessageFiles()) {
        bool inField = false;
        for (const QByteArray &line : corpusMessage(file).split('\n')) {
            if (inField && (line.startsWith(' ') || line.startsWith('\t'))) {
                fields.last().value += line;
                continue;
            }
            const int colon = line.indexOf(':');
            inField = colon > 0 && !line.left(colon).contains(' ');
            if (inField) {
                fields.append({file, line.left(colon), line.mid(colon + 1)});
            }
        }
    }
    for (CorpusField &field : fields) {
        field.value = field.value.trimmed();
    }
    return fields;
}

// The fields called @p name, ASCII case ignored.
inline QVector<CorpusField> corpusFields(const QByteArray &name)
{
    QVector<CorpusField> named;
    for (const CorpusField &field : corpusFields()) {
        if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
            named.append(field);
        }
    }
    return named;
}

// The number of messages that @p fields come from.
inline int messagesWithFields(const QVector<CorpusField> &fields)
{
    QStringList files;
    for (const CorpusField &field : fields) {
        files << field.file;
    }
    files.removeDuplicates();
    return int(files.size());
}

// ---- Files in plain bodies ---------------------------------------------------------------------

// The uuencoded lines of @p data: 45 bytes a line, each led by its length character (so full
// lines start with "M"), "`" for zero. Neither the "begin" line nor the empty line ("`") and the
// "end" line that close a file.
inline QByteArray uuencodeLines(const QByteArray &data)
{
    auto enc = [](int v) { return char(v ? v + 32 : '`'); };
    QByteArray out;
    for (int i = 0; i < data.size(); i += 45) {
        const int n = qMin(45, data.size() - i);
        out += enc(n);
        for (int j = 0; j < n; j += 3) {
            const quint8 a = quint8(data[i + j]);
            const quint8 b = j + 1 < n ? quint8(data[i + j + 1]) : 0;
            const quint8 c = j + 2 < n ? quint8(data[i + j + 2]) : 0;
            out += enc(a >> 2);
            out += enc(((a << 4) | (b >> 4)) & 63);
            out += enc(((b << 2) | (c >> 6)) & 63);
            out += enc(c & 63);
        }
        out += '\n';
    }
    return out;
}

// The yEnc encoding of @p data on one line: each byte plus 42, and '=' and the byte plus 64
// where that gives NUL, LF, CR or '='.
inline QByteArray yencEncode(const QByteArray &data)
{
    QByteArray out;
    for (char c : data) {
        const char e = char(quint8(c) + 42);
        if (e == '\0' || e == '\n' || e == '\r' || e == '=') {
            out += '=';
            out += char(e + 64);
        } else {
            out += e;
        }
    }
    return out;
}

// One of the yEnc articles of the corpus.
inline QByteArray yencCorpusFile(const QString &name) { return corpusFile(QStringLiteral("mimekit/yenc/") + name); }

// ---- Hostile inputs and their cost -------------------------------------------------------------

// Sanitizer and memcheck runs are ten to fifty times slower than a plain build, so they divide
// the sizes of big inputs by $VELMO_TEST_SIZE_DIVISOR (10 in a sanitizer build when unset);
// a quadratic step still shows at a tenth of the size.
inline int sizeDivisor()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("VELMO_TEST_SIZE_DIVISOR", &ok);
    if (ok && fromEnvironment > 0) {
        return fromEnvironment;
    }
#ifdef VELMO_TEST_SANITIZED
    return 10;
#else
    return 1;
#endif
}

inline int scaled(int n) { return std::max(1, n / sizeDivisor()); }

// A hostile input of n units (entries, bytes, levels): rows of data-driven tests carry one.
using Input = std::function<QByteArray(int n)>;

// prefix, then @p piece n times, then suffix.
inline Input repeating(
    const QByteArray &piece, const QByteArray &prefix = QByteArray(), const QByteArray &suffix = QByteArray())
{
    return [=](int n) { return prefix + piece.repeated(n) + suffix; };
}

// The processor time of the calling thread, which other processes and threads do not take from
// as they do from the clock on the wall.
inline qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 * 1000 * 1000 + now.tv_nsec;
}

// The time that one step took on n and on 4 n units. A linear step takes about four times as
// long on the larger input, a quadratic one sixteen times; more than six times fails.
struct Growth
{
    int n = 0;
    qint64 smallNs = 0;
    qint64 largeNs = 0;
    bool checkFailed = false; // a check inside the step failed and has been reported already
    double allowedRatio = 6;

    bool isLinear() const
    {
        // Below a millisecond, caches and the timer decide more than the work does.
        const qint64 floorNs = 1000 * 1000;
        return checkFailed || largeNs <= allowedRatio * std::max(smallNs, floorNs);
    }
    QByteArray report() const
    {
        return "n = " + QByteArray::number(n) + ": " + QByteArray::number(smallNs / 1000)
            + " us, 4 n: " + QByteArray::number(largeNs / 1000) + " us (ratio "
            + QByteArray::number(double(largeNs) / double(std::max<qint64>(smallNs, 1)), 'f', 1) + ", at most "
            + QByteArray::number(allowedRatio) + " allowed)";
    }
};

// Times @p step on make(n) and on make(4 n) in processor time; building the input is not
// timed. n starts at scaled(@p n) and doubles (up to 16 times) until the step takes 10 ms, well
// above the timer's noise in every build. The larger input runs once untimed, so that the heap
// has grown to its size. Other work on the machine only ever makes a run slower (it shares the
// caches), so the best of five runs of each size counts. Use as
//     const auto growth = TestSupport::measureGrowth(n, make, step);
//     QVERIFY2(growth.isLinear(), growth.report().constData());
// A step whose every unit is a lookup in a hash table of all units may be allowed a larger
// ratio (@p allowedRatio, below 16): each lookup misses the caches more as the table grows.
template<typename Make, typename Step>
Growth measureGrowth(int n, Make make, Step step, double allowedRatio = 6)
{
    // Blocks above 32 MB would come fresh from mmap on every run, and pay for their pages each
    // time, where smaller ones reuse freed memory: keep every block in the heap, and the heap.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    Growth growth;
    growth.allowedRatio = allowedRatio;
    const auto timed = [&](const auto &input) {
        const qint64 start = threadCpuNs();
        step(input);
        growth.checkFailed |= QTest::currentTestFailed();
        return threadCpuNs() - start;
    };
    const qint64 enoughNs = 10 * 1000 * 1000;
    growth.n = scaled(n);
    auto small = make(growth.n);
    for (int doubled = 0; timed(small) < enoughNs && doubled < 4 && !growth.checkFailed; ++doubled) {
        growth.n *= 2;
        small = make(growth.n);
    }
    // An input that just outgrows a cache makes one size look slow, though never twelve times as
    // slow as the smaller; a quadratic step is slow at every size. So a size that fails by less
    // is tried again at twice the size, and one that fails by more twice is not.
    for (int sizes = 0; sizes < 2 && !growth.checkFailed; ++sizes) {
        if (sizes > 0) {
            growth.n *= 2;
            small = make(growth.n);
        }
        const auto large = make(4 * growth.n);
        timed(large);
        for (int attempt = 0; attempt < 5 && !growth.checkFailed; ++attempt) {
            const qint64 smallNs = timed(small);
            const qint64 largeNs = timed(large);
            growth.smallNs = attempt == 0 ? smallNs : std::min(growth.smallNs, smallNs);
            growth.largeNs = attempt == 0 ? largeNs : std::min(growth.largeNs, largeNs);
            if (growth.isLinear()) {
                return growth;
            }
            if (attempt > 0 && growth.largeNs > 12 * growth.smallNs) {
                return growth; // twice far beyond what noise does: quadratic
            }
        }
    }
    return growth;
}

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::Input)

#ifdef VELMO_TEST_SANITIZED
// The address sanitizer checks the whole haystack of every memmem call, where the search stops
// at the first match: scanning on from one match to the next, as the parsers do, becomes
// quadratic under it. Its own reads are what the library's instrumented code checks anyway.
extern "C" __attribute__((weak, visibility("default"))) const char *__asan_default_options()
{
    return "intercept_memmem=0";
}
#endif

// Skips the calling test when the corpus is absent, and fails it in CI, where it must be there.
#define REQUIRE_CORPUS()                                                                                               \
    do {                                                                                                               \
        if (!TestSupport::corpusPresent()) {                                                                           \
            if (TestSupport::corpusRequired()) {                                                                       \
                QFAIL(qPrintable(QStringLiteral("CI=true, but no corpus at ") + TestSupport::corpusDir()));            \
            }                                                                                                          \
            QSKIP("no corpus (VELMO_CORPUS_DIR names its folder)");                                                    \
        }                                                                                                              \
    } while (false)
