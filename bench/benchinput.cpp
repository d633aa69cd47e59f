// SPDX-License-Identifier: LGPL-2.1-or-later
#include "benchinput.h"

#include <velmo/util.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace BenchInput {

QVector<QByteArray> splitMbox(const QByteArray &mbox)
{
    QVector<QByteArray> messages;
    int start = 0;
    while (start < mbox.size()) {
        const int bodyStart = mbox.indexOf('\n', start) + 1; // past the envelope line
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

static void loadFile(const QString &path, QVector<QByteArray> &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray data = Velmo::CRLFtoLF(f.readAll());
    if (data.startsWith("From ")) {
        out += splitMbox(data);
    } else {
        out.append(data);
    }
}

QVector<QByteArray> load(const QStringList &paths)
{
    QVector<QByteArray> out;
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, {QStringLiteral("*.msg"), QStringLiteral("*.eml"), QStringLiteral("*.txt")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                loadFile(it.next(), out);
            }
        } else {
            loadFile(path, out);
        }
    }
    return out;
}

} // namespace BenchInput
