// SPDX-License-Identifier: LGPL-2.1-or-later
#include "benchinput.h"

#include <velmo/util.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <random>

namespace BenchInput {

// Expects LF line ends, and drops the first line as the envelope without looking at it. For "From
// a\nX: 1\n\nhi\n\nFrom b\n..." the first message is "X: 1\n\nhi\n": it keeps one LF of the pair,
// and the next search starts at "From b".
QVector<QByteArray> splitMbox(const QByteArray &mbox)
{
    QVector<QByteArray> messages;
    int start = 0;
    while (start < mbox.size()) {
        const int bodyStart = mbox.indexOf('\n', start) + 1; // past the envelope line
        // indexOf() gives -1 when no LF is left, which the + 1 turns into 0: an envelope line with
        // nothing after it.
        if (bodyStart == 0) {
            break;
        }
        int next = mbox.indexOf("\n\nFrom ", bodyStart);
        const int end = next < 0 ? mbox.size() : next + 1;
        messages.append(mbox.mid(bodyStart, end - bodyStart));
        if (next < 0) {
            break;
        }
        start = next + 2;
    }
    return messages;
}

// A file that can't be opened adds nothing and raises no error, so callers have to check for an
// empty result.
static void loadFile(const QString &path, QVector<QByteArray> &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray data = Velmo::CRLFtoLF(f.readAll());
    // The space matters: a single message may well begin with a "From:" field, and that must not
    // be split as an mbox.
    if (data.startsWith("From ")) {
        out += splitMbox(data);
    } else {
        out.append(data);
    }
}

// Applies only to files found in a directory; a file named directly in load() is read whatever its
// name.
static bool isMessageFile(const QString &name)
{
    return !name.contains(QLatin1String("_decoded")) && name != QLatin1String("LICENSE.txt")
        && name != QLatin1String("NOTICE.txt");
}

QVector<QByteArray> load(const QStringList &paths)
{
    QVector<QByteArray> out;
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            loadFile(path, out);
            continue;
        }
        // Sorted, so that every run sees the messages in the same order.
        QStringList files;
        QDirIterator it(path,
            {QStringLiteral("*.msg"), QStringLiteral("*.eml"), QStringLiteral("*.txt"), QStringLiteral("*.ntx")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // next() has to come first, since fileName() refers to the entry it has just stepped
            // to.
            const QString file = it.next();
            if (isMessageFile(it.fileName())) {
                files.append(file);
            }
        }
        files.sort();
        for (const QString &file : qAsConst(files)) {
            loadFile(file, out);
        }
    }
    return out;
}

// The size is computed as int; the largest use below, 800,000 times 13 bytes, is 10.4 million.
static QByteArray repeated(const QByteArray &unit, int count)
{
    QByteArray out;
    out.reserve(unit.size() * count);
    for (int i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

// The index here is the case number in slowInput(), so both must be changed together. The last
// name belongs to the default case.
static const char *const slowInputNames[] = {"ordinary", "100k-fields", "10MB-field", "100k-parts", "dash-lines",
    "100k-params", "100k-addresses", "nested-comments", "1MB-name"};

int slowInputCount() { return int(sizeof slowInputNames / sizeof *slowInputNames); }

// There is no range check: which must be from 0 to slowInputCount() - 1.
const char *slowInputName(int which) { return slowInputNames[which]; }

QByteArray slowInput(int which)
{
    switch (which) {
    case 0: // ordinary mail
        return "From: a@example.org\nSubject: hello\n\n" + repeated("Some ordinary text of a message body.\n", 100000);
    case 1: // 100,000 header fields
        return repeated("X-Field: value\n", 100000) + "\nbody\n";
    case 2: // one 10 MB field
        return "Subject: " + repeated("word ", 2000000) + "\n\nbody\n";
    case 3: // 100,000 parts
        return "Content-Type: multipart/mixed; boundary=b\n\n" + repeated("--b\n\npart\n", 100000) + "--b--\n";
    case 4: // 10 MB of lines starting with "--"
        // Each line starts with "--b", just like the real delimiter, so a parser must look past
        // that prefix to tell that it isn't one.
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

// A new generator with a fixed seed per call: the same size gives the same bytes, and a longer
// array begins with the shorter one.
QByteArray randomBytes(int size)
{
    std::mt19937 rng(42);
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data) {
        c = char(rng());
    }
    return data;
}

QByteArray textBytes(int size)
{
    std::mt19937 rng(7);
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        const unsigned r = rng() % 100;
        // r runs from 0 to 99: 0 and 1 give a line end, 2 to 5 the byte 0xC3, and the other 94
        // values a letter, such as 'g' for 6.
        data[i] = r < 2 ? '\n' : r < 6 ? char(0xC3) : char('a' + r % 26);
    }
    return data;
}

} // namespace BenchInput
