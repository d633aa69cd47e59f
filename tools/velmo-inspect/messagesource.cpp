// SPDX-License-Identifier: LGPL-2.1-or-later
#include "messagesource.h"

#include <velmo/util.h>

#include <cstdio>

namespace Inspect {

namespace {

const QByteArray envelopePrefix = QByteArrayLiteral("From ");

bool isEmptyLine(const QByteArray &line) { return line == "\n" || line == "\r\n"; }

// mboxrd: a writer adds one '>' to every line matching ^>*From ; the reader takes it away.
bool isQuotedFromLine(const QByteArray &line)
{
    int quotes = 0;
    while (quotes < line.size() && line.at(quotes) == '>') {
        ++quotes;
    }
    return quotes > 0 && line.size() - quotes >= envelopePrefix.size()
        && qstrncmp(line.constData() + quotes, envelopePrefix.constData(), uint(envelopePrefix.size())) == 0;
}

} // namespace

bool MessageSource::open(const QString &path, Format format)
{
    mSource = path;
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = mFile.open(stdin, QIODevice::ReadOnly);
    } else {
        mFile.setFileName(path);
        opened = mFile.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        mError = mFile.errorString();
        return false;
    }
    mMbox = format == Format::Mbox || mFile.peek(envelopePrefix.size()) == envelopePrefix;
    if (mFile.error() != QFileDevice::NoError) {
        mError = mFile.errorString();
        return false;
    }
    return true;
}

bool MessageSource::next(RawMessage &message)
{
    if (mEnded) {
        return false;
    }
    const bool found = mMbox ? nextMboxMessage(message) : nextSingleMessage(message);
    if (mFile.error() != QFileDevice::NoError) {
        mError = mFile.errorString();
        mEnded = true;
        return false;
    }
    if (found) {
        message.source = mSource;
        message.number = ++mCount;
        message.fromMbox = mMbox;
    }
    return found;
}

bool MessageSource::nextSingleMessage(RawMessage &message)
{
    mEnded = true;
    const QByteArray bytes = mFile.readAll();
    mPosition += bytes.size();
    message.bytes = Velmo::CRLFtoLF(bytes);
    message.offset = 0;
    return true;
}

bool MessageSource::nextMboxMessage(RawMessage &message)
{
    QByteArray text;
    bool haveEnvelope = mHaveEnvelope;
    qint64 start = haveEnvelope ? mEnvelopeOffset : mPosition;
    mHaveEnvelope = false;
    // The start of the input counts as following an empty line.
    bool afterEmptyLine = mPosition == 0;
    int lastEmptyLineSize = 0;

    for (;;) {
        const qint64 lineStart = mPosition;
        const QByteArray line = readLine();
        if (line.isEmpty()) {
            mEnded = true;
            break;
        }
        if (afterEmptyLine && line.startsWith(envelopePrefix)) {
            if (haveEnvelope || !text.isEmpty()) {
                mHaveEnvelope = true;
                mEnvelopeOffset = lineStart;
                break;
            }
            haveEnvelope = true;
            start = lineStart;
            afterEmptyLine = false;
            continue;
        }
        afterEmptyLine = isEmptyLine(line);
        lastEmptyLineSize = afterEmptyLine ? line.size() : 0;
        if (isQuotedFromLine(line)) {
            text.append(line.constData() + 1, line.size() - 1);
        } else {
            text.append(line);
        }
    }
    if (!haveEnvelope && text.isEmpty()) {
        return false;
    }
    // The empty line that mbox writers put after every message.
    text.chop(lastEmptyLineSize);
    message.bytes = Velmo::CRLFtoLF(text);
    message.offset = start;
    return true;
}

QByteArray MessageSource::readLine()
{
    QByteArray line = mFile.readLine();
    mPosition += line.size();
    return line;
}

bool MessageSource::isMbox() const { return mMbox; }

QString MessageSource::errorString() const { return mError; }

qint64 MessageSource::bytesRead() const { return mPosition; }

qint64 MessageSource::totalBytes() const { return mFile.isSequential() ? -1 : mFile.size(); }

} // namespace Inspect
