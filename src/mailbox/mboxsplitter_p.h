// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The work behind MboxReader: finding where each message of an mbox begins and ends, and
// handing it out in the form a mail reader sees.

#include "mboxsource_p.h"

#include <velmo/mailbox.h>

#include <limits>
#include <memory>

namespace Velmo {

class MboxSplitter
{
public:
    // A message of this size or more cannot be handed out in a QByteArray; the rest up to 2 GiB
    // leaves room for the block read past it.
    static constexpr qint64 defaultMaxMessageSize = std::numeric_limits<int>::max() - (4 << 20);

    explicit MboxSplitter(std::unique_ptr<Mbox::Source> source, qint64 maxMessageSize = defaultMaxMessageSize);
    ~MboxSplitter();

    MboxReader::Format format = MboxReader::Mboxrd;
    MboxReader::EnvelopeRule rule = MboxReader::AnyFromLine;

    bool next(MboxMessage &message);
    bool seek(qint64 offset);
    qint64 position() const { return mPosition; }
    bool atEnd() const { return mEnded; }

    MboxReader::Error error() const { return mError; }
    QString errorString() const { return mErrorString; }
    qint64 errorOffset() const { return mErrorOffset; }

private:
    // Where the stored message ends and the next one begins.
    struct Cut
    {
        qint64 contentEnd = 0;
        qint64 next = 0;
        bool rewrite = false;
    };
    enum class Fit { Yes, No, Failed };
    class LineWalker;

    bool findEnd(LineWalker &lines, qint64 contentStart, Cut &cut);
    bool scanBody(qint64 contentStart, qint64 from, bool rewrite, Cut &cut);
    bool wholeLine(qint64 line, qint64 &lineEnd);
    qint64 emptyLineBefore(qint64 contentStart, qint64 offset) const;
    Cut cutAt(qint64 contentStart, qint64 next, bool rewrite) const;
    Fit fitContentLength(qint64 contentStart, qint64 bodyStart, qint64 length, Cut &cut);
    bool startsMessage(const char *line, const char *end, bool afterEmptyLine) const;
    bool fill();
    bool fail(MboxReader::Error error, const QString &reason);
    MboxMessage message(qint64 contentStart, const Cut &cut, bool hasEnvelope) const;

    const std::unique_ptr<Mbox::Source> mSource;
    const qint64 mMaxMessageSize;
    qint64 mPosition;
    qint64 mMessageStart = 0;
    bool mEnded = false;
    MboxReader::Error mError = MboxReader::NoError;
    QString mErrorString;
    qint64 mErrorOffset = -1;
};

} // namespace Velmo
