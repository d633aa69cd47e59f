// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mboxsplitter_p.h"

#include "envelopeline_p.h"
#include "mboxlines_p.h"
#include "mboxmessage_p.h"

namespace Velmo {

using namespace Mbox;

namespace {

Unquoting unquotingFor(MboxReader::Format format)
{
    switch (format) {
    case MboxReader::Mboxrd:
        return Unquoting::Mboxrd;
    case MboxReader::Mboxo:
    case MboxReader::Mboxcl:
        return Unquoting::Mboxo;
    case MboxReader::Mboxcl2:
        break;
    }
    return Unquoting::None;
}

bool usesContentLength(MboxReader::Format format)
{
    return format == MboxReader::Mboxcl || format == MboxReader::Mboxcl2;
}

// "Content-Length:" blanks digits blanks: the value, or -1 for any other line.
qint64 contentLengthValue(const char *line, const char *end)
{
    static const char name[] = "content-length:";
    const int nameLength = int(sizeof name) - 1;
    if (end - line < nameLength || qstrnicmp(line, name, uint(nameLength)) != 0) {
        return -1;
    }
    const char *p = line + nameLength;
    while (p < end && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    qint64 value = 0;
    const char *digits = p;
    // 15 digits hold any length a message can have, and cannot overflow.
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 15) {
        value = value * 10 + (*p++ - '0');
    }
    if (p == digits) {
        return -1;
    }
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) {
        ++p;
    }
    return p == end || *p == '\n' ? value : -1;
}

// Whether a stored message can end where the bytes [p, end) begin, @p before being the byte in
// front of them: the mailbox ends there, or the next envelope line begins, or an empty line and
// then the end or the next envelope line. Returns the length of that empty line (0 without
// one), or -1 when the data does not agree.
int separatorAfterMessage(char before, const char *p, const char *end, bool endOfMailbox)
{
    if (p == end) {
        return endOfMailbox ? 0 : -1;
    }
    int separator = 0;
    if (*p == '\n') {
        separator = 1;
    } else if (end - p >= 2 && p[0] == '\r' && p[1] == '\n') {
        separator = 2;
    } else if (before != '\n') {
        return -1;
    }
    const char *next = p + separator;
    return (next == end && endOfMailbox) || startsWithFrom(next, end) ? separator : -1;
}

// The bytes that decide whether a Content-Length agrees with the data: an empty line in CR LF
// and "From ".
constexpr int separatorProbe = 2 + fromPrefixLength;

bool onlyLineBreaks(const char *begin, const char *end)
{
    for (const char *p = begin; p < end; ++p) {
        if (*p != '\n' && *p != '\r') {
            return false;
        }
    }
    return true;
}

} // namespace

// Hands out the lines of the mailbox from an offset on, reading more as needed: each line whole
// with its LF, the last line of the mailbox also without one. The LF search goes on where it
// stopped when a line continues past the bytes held, so a line of any length is searched once.
class MboxSplitter::LineWalker
{
public:
    enum Status { Line, End, Failed };

    LineWalker(MboxSplitter &splitter, qint64 from)
        : mSplitter(splitter)
        , mSource(*splitter.mSource)
        , mNext(from)
        , mSearched(from)
    { }

    Status next()
    {
        for (;;) {
            const qint64 held = mSource.end();
            if (mSearched < held) {
                const void *lf = std::memchr(mSource.at(mSearched), '\n', size_t(held - mSearched));
                if (lf) {
                    mStart = mNext;
                    mNext = mSearched = mSource.offsetOf(static_cast<const char *>(lf)) + 1;
                    return Line;
                }
                mSearched = held;
            }
            if (mSource.exhausted()) {
                if (mNext == held) {
                    return End;
                }
                mStart = mNext;
                mNext = held;
                return Line;
            }
            if (!mSplitter.fill()) {
                return Failed;
            }
        }
    }

    qint64 start() const { return mStart; }
    qint64 end() const { return mNext; }

private:
    MboxSplitter &mSplitter;
    Source &mSource;
    qint64 mStart = 0;
    qint64 mNext;
    qint64 mSearched;
};

MboxSplitter::MboxSplitter(std::unique_ptr<Source> source, qint64 maxMessageSize)
    : mSource(std::move(source))
    , mMaxMessageSize(maxMessageSize)
    , mPosition(mSource->begin())
{
    if (!mSource->errorString().isEmpty()) {
        fail(MboxReader::ReadError, mSource->errorString());
    }
}

MboxSplitter::~MboxSplitter() = default;

bool MboxSplitter::next(MboxMessage &message)
{
    while (!mEnded) {
        mMessageStart = mPosition;
        LineWalker lines(*this, mPosition);
        const LineWalker::Status first = lines.next();
        if (first != LineWalker::Line) {
            mEnded = true;
            return false;
        }
        const bool hasEnvelope = startsWithFrom(mSource->at(lines.start()), mSource->at(lines.end()));
        const qint64 contentStart = hasEnvelope ? lines.end() : mPosition;
        // Without an envelope, the first line is the message's own.
        LineWalker content = hasEnvelope ? lines : LineWalker(*this, contentStart);
        Cut cut;
        if (!findEnd(content, contentStart, cut)) {
            return false;
        }
        if (cut.next - mMessageStart >= mMaxMessageSize) {
            fail(MboxReader::MessageTooLarge, QStringLiteral("a message of 2 GiB or more"));
            return false;
        }
        // Empty lines before the first envelope line are no message.
        const bool skip = !hasEnvelope && onlyLineBreaks(mSource->at(mMessageStart), mSource->at(cut.next));
        if (!skip) {
            message = this->message(contentStart, cut, hasEnvelope);
        }
        mPosition = cut.next;
        mSource->release(mPosition);
        if (!skip) {
            return true;
        }
    }
    return false;
}

MboxMessage MboxSplitter::message(qint64 contentStart, const Cut &cut, bool hasEnvelope) const
{
    MboxMessage message;
    MboxMessagePrivate *d = message.d.data();
    d->offset = mMessageStart;
    d->storedSize = cut.next - mMessageStart;
    d->hasEnvelope = hasEnvelope;
    if (hasEnvelope) {
        const char *envelope = mSource->at(mMessageStart) + fromPrefixLength;
        const char *envelopeEnd = mSource->at(contentStart);
        while (envelopeEnd > envelope && (envelopeEnd[-1] == '\n' || envelopeEnd[-1] == '\r')) {
            --envelopeEnd;
        }
        d->envelope = QByteArray(envelope, int(envelopeEnd - envelope));
    }
    d->data = cut.rewrite ? rewrittenLines(mSource->at(contentStart), mSource->at(cut.contentEnd), unquotingFor(format))
                          : mSource->bytes(contentStart, cut.contentEnd);
    return message;
}

// The stored message runs to the next envelope line, less the empty line in front of it (or at
// the end of the mailbox), which belongs to the mailbox. With a Content-Length format, a length
// in the head that the data agrees with decides instead, so the body may hold "From " lines.
bool MboxSplitter::findEnd(LineWalker &lines, qint64 contentStart, Cut &cut)
{
    if (!usesContentLength(format)) {
        return scanBody(contentStart, contentStart, false, cut);
    }
    const Unquoting unquoting = unquotingFor(format);
    qint64 contentLength = -1;
    bool rewrite = false;
    for (;;) {
        const LineWalker::Status status = lines.next();
        if (status == LineWalker::Failed) {
            return false;
        }
        if (status == LineWalker::End) {
            cut = cutAt(contentStart, mSource->end(), rewrite);
            return true;
        }
        const char *line = mSource->at(lines.start());
        const char *end = mSource->at(lines.end());
        // No line of a head follows an empty line.
        if (*line == 'F' && startsMessage(line, end, false)) {
            cut = cutAt(contentStart, lines.start(), rewrite);
            return true;
        }
        rewrite = rewrite || lineNeedsRewrite(line, end, unquoting);
        if (isEmptyLine(line, end)) {
            const Fit fit
                = contentLength >= 0 ? fitContentLength(contentStart, lines.end(), contentLength, cut) : Fit::No;
            return fit == Fit::No ? scanBody(contentStart, lines.end(), rewrite, cut) : fit == Fit::Yes;
        }
        if (contentLength < 0) {
            contentLength = contentLengthValue(line, end);
        }
    }
}

// From the line that begins at @p from on, only the lines that begin with 'F' or '>' are looked
// at, and the first CR noted; the others pass at the speed of the search.
bool MboxSplitter::scanBody(qint64 contentStart, qint64 from, bool rewrite, Cut &cut)
{
    const Unquoting unquoting = unquotingFor(format);
    qint64 line = from;
    qint64 searchFrom = from;
    for (;;) {
        if (line < 0) {
            const char *hit = findLineOfInterest(mSource->at(searchFrom), mSource->at(mSource->end()), !rewrite);
            if (!hit) {
                if (mSource->exhausted()) {
                    cut = cutAt(contentStart, mSource->end(), rewrite);
                    return true;
                }
                // An LF in the last byte held is decided once the next byte is there.
                searchFrom = qMax(searchFrom, mSource->end() - 1);
                if (!fill()) {
                    return false;
                }
                continue;
            }
            const qint64 offset = mSource->offsetOf(hit);
            if (*hit == '\r') {
                rewrite = true;
                searchFrom = offset + 1;
                continue;
            }
            line = offset;
        }
        qint64 lineEnd = 0;
        if (!wholeLine(line, lineEnd)) {
            return false;
        }
        const char *begin = mSource->at(line);
        const char *end = mSource->at(lineEnd);
        if (begin < end && *begin == 'F' && startsMessage(begin, end, emptyLineBefore(contentStart, line) >= 0)) {
            cut = cutAt(contentStart, line, rewrite);
            return true;
        }
        rewrite = rewrite || isQuotedLine(begin, end, unquoting);
        searchFrom = line;
        line = -1;
    }
}

// Reads on until the line that begins at @p line is held whole; @p lineEnd is past its LF, or
// the end of the mailbox.
bool MboxSplitter::wholeLine(qint64 line, qint64 &lineEnd)
{
    LineWalker walker(*this, line);
    if (walker.next() == LineWalker::Failed) {
        return false;
    }
    lineEnd = walker.end();
    return true;
}

// The start of the empty line that ends at @p offset, or -1 when the line before @p offset is
// not empty (or is not part of the content that begins at @p contentStart).
qint64 MboxSplitter::emptyLineBefore(qint64 contentStart, qint64 offset) const
{
    if (offset - 1 < contentStart || *mSource->at(offset - 1) != '\n') {
        return -1;
    }
    const auto lineStartsAt = [&](qint64 at) { return at == contentStart || *mSource->at(at - 1) == '\n'; };
    if (lineStartsAt(offset - 1)) {
        return offset - 1;
    }
    return *mSource->at(offset - 2) == '\r' && lineStartsAt(offset - 2) ? offset - 2 : -1;
}

MboxSplitter::Cut MboxSplitter::cutAt(qint64 contentStart, qint64 next, bool rewrite) const
{
    const qint64 separator = emptyLineBefore(contentStart, next);
    return {separator >= 0 ? separator : next, next, rewrite};
}

MboxSplitter::Fit MboxSplitter::fitContentLength(qint64 contentStart, qint64 bodyStart, qint64 length, Cut &cut)
{
    const qint64 candidate = bodyStart + length;
    if (length >= mMaxMessageSize || candidate + separatorProbe - mMessageStart >= mMaxMessageSize) {
        return Fit::No;
    }
    if (candidate + separatorProbe > mSource->end() && !mSource->exhausted()) {
        // Looking first spares reading a wrong length's worth of the mailbox into memory.
        if (const std::optional<QByteArray> ahead = mSource->lookAhead(candidate - 1, separatorProbe + 1)) {
            const char *p = ahead->constData();
            if (ahead->isEmpty()
                || separatorAfterMessage(p[0], p + 1, p + ahead->size(), ahead->size() <= separatorProbe) < 0) {
                return Fit::No;
            }
        }
        while (candidate + separatorProbe > mSource->end() && !mSource->exhausted()) {
            if (!fill()) {
                return Fit::Failed;
            }
        }
    }
    if (candidate > mSource->end()) {
        return Fit::No;
    }
    const qint64 probeEnd = qMin(candidate + separatorProbe, mSource->end());
    const int separator = separatorAfterMessage(*mSource->at(candidate - 1), mSource->at(candidate),
        mSource->at(probeEnd), probeEnd < candidate + separatorProbe);
    if (separator < 0) {
        return Fit::No;
    }
    cut.contentEnd = candidate;
    cut.next = candidate + separator;
    cut.rewrite = needsRewrite(mSource->at(contentStart), mSource->at(candidate), unquotingFor(format));
    return Fit::Yes;
}

bool MboxSplitter::startsMessage(const char *line, const char *end, bool afterEmptyLine) const
{
    return startsWithFrom(line, end)
        && (rule == MboxReader::AnyFromLine || afterEmptyLine || hasEnvelopeForm(line, end));
}

// More bytes for the message that begins at mMessageStart, as long as it stays below the limit.
bool MboxSplitter::fill()
{
    if (mSource->end() - mMessageStart >= mMaxMessageSize) {
        return fail(MboxReader::MessageTooLarge, QStringLiteral("a message of 2 GiB or more"));
    }
    if (!mSource->fill()) {
        return fail(MboxReader::ReadError, mSource->errorString());
    }
    return true;
}

bool MboxSplitter::fail(MboxReader::Error error, const QString &reason)
{
    mError = error;
    mErrorString = reason;
    mErrorOffset = mMessageStart;
    mEnded = true;
    return false;
}

bool MboxSplitter::seek(qint64 offset)
{
    if (!mSource->seek(offset)) {
        return false;
    }
    mPosition = mMessageStart = offset;
    mEnded = false;
    mError = MboxReader::NoError;
    mErrorString.clear();
    mErrorOffset = -1;
    return true;
}

} // namespace Velmo
