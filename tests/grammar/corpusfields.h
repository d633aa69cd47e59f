// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The unfolded values of every field of one name in the real mail of the corpus, heads of
// nested messages and parts included. Returns an empty list when the corpus is absent.

#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QPair>

// (file name, value) for each field called @p name (ASCII case ignored).
inline QList<QPair<QString, QByteArray>> corpusFields(const QByteArray &name)
{
    QList<QPair<QString, QByteArray>> fields;
    const QByteArray prefix = name.toLower() + ':';
    QDirIterator files(QStringLiteral(VELMO_CORPUS_DIR),
        {QStringLiteral("*.msg"), QStringLiteral("*.txt"), QStringLiteral("*.eml")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> lines = file.readAll().replace("\r\n", "\n").split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (!lines.at(i).toLower().startsWith(prefix)) {
                continue;
            }
            QByteArray value = lines.at(i).mid(prefix.size());
            while (i + 1 < lines.size() && (lines.at(i + 1).startsWith(' ') || lines.at(i + 1).startsWith('\t'))) {
                value += lines.at(++i);
            }
            fields.append(qMakePair(files.fileName(), value.trimmed()));
        }
    }
    return fields;
}
