// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Internal forms of the lexical readers that share what one scan of the input has learnt with the
// scans that follow it, so a reader that tries again further on never walks the same bytes twice.
// Hostile input can hold thousands of encoded-word starts without a closing "?=", or thousands of
// quoted strings whose closing quote is escaped; without this the work is quadratic. A list reader
// calls the readers once per element, so what they learn is kept for the whole input (MemoScope).

#include <QBitArray>
#include <QByteArray>
#include <QPair>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace Velmo {
namespace HeaderParsing {
namespace Detail {

class ReadTrail;

// What one parse has learnt about the bytes of [begin, send).
class ScanMemo
{
public:
    ScanMemo(const char *begin, const char *send);
    Q_DISABLE_COPY(ScanMemo)

    const char *begin() const { return mBegin; }
    const char *end() const { return mSend; }

    // Where the "?=" that closes an encoded word whose text starts at @p textStart stands (the
    // position of its '?'), or null when the input ends first. Warns about stray '?'.
    const char *findEncodedWordCloser(const char *textStart, const char *send);

private:
    friend class ReadTrail;

    // Adjacent positions [from, to) that a read stood on at one nesting depth, as offsets.
    struct Run
    {
        int from;
        int to;
        int depth;
    };

    // A stretch of the input already searched for "?=": from @c from up to and including
    // @c closer, the first closer (null: none before the end). It is a function of the bytes and
    // the end alone, so any read may use it.
    struct CloserStretch
    {
        const char *from;
        const char *closer;
    };

    // The stretches in the order of the input. They never overlap, so a search never walks bytes
    // that an earlier one walked.
    std::vector<CloserStretch> mCloserStretches;

    const char *const mBegin;
    const char *const mSend;
    // The number of positions whose dead ends are kept: 0 when the range is too long for a
    // QBitArray.
    const int mTracked;
    // Per reader (see ReadTrail), the positions from which a read is known to fail.
    std::map<quint32, QBitArray> mDeadEnds;
    // The path of the read in progress; reads never nest, so one buffer serves them all.
    std::vector<Run> mRuns;
};

// What a caller makes of a read that fails. A failed read leaves partial text and, for a comment,
// a position behind its last inner ')'; only a caller that drops both lets the read stop where an
// earlier one is known to have failed, instead of walking on to the end to produce them.
enum class OnFailure {
    DropOutputs,
    KeepOutputs,
};

// The positions one read of a quoted string, comment or domain literal stands on. A reader's only
// state is its position (and a comment's depth), so when the read fails, a read from any of them
// fails too (of a comment's, those it passed at a depth it never fell below afterwards): they
// become dead ends of that reader. A read that succeeds proves nothing about the positions it
// passed and marks none, so the memo stays sound whatever order the reads come in.
class ReadTrail
{
public:
    ReadTrail(ScanMemo &memo, quint32 reader, OnFailure onFailure);
    Q_DISABLE_COPY(ReadTrail)

    // The key of a reader: its delimiters, its line-end mode, and whether it counts nesting.
    static quint32 reader(char openChar, char closeChar, bool isCRLF, bool isComment);

    // Notes that the read stands on @p pos; true when it may stop there, since a read from there
    // is known to fail.
    bool reachesDeadEnd(const char *pos);
    // Notes that the read stands on the @p count positions from @p from on, one after the other,
    // up to the first dead end among them; returns how many it passed before that one (@p count
    // when none is a dead end).
    int passUpToDeadEnd(const char *from, int count);
    // The nesting depth of a comment from the next position on.
    void setDepth(int depth) { mDepth = depth; }
    // The read failed: marks the positions it stood on as dead ends.
    void markFailed();

private:
    ScanMemo &mMemo;
    const quint32 mReader;
    const QBitArray *mDeadEnds;
    int mDepth = 0;
};

// Shares one ScanMemo among all reads of [begin, send) on this thread while it lives. A scope
// whose range lies inside that of the scope in force (same end, begin not before its begin) uses
// that one's memo; any other installs a memo of its own until it ends.
class MemoScope
{
public:
    MemoScope(const char *begin, const char *send);
    ~MemoScope();
    Q_DISABLE_COPY(MemoScope)

    ScanMemo &memo() { return *mMemo; }

private:
    MemoScope *const mOuter;
    ScanMemo *mMemo;
    std::optional<ScanMemo> mOwn;
};

// While one lives, every MemoScope on this thread starts a memo of its own, so each public call
// learns only from itself. For tests that compare both ways of reading.
class MemoSharingOff
{
public:
    MemoSharingOff();
    ~MemoSharingOff();
    Q_DISABLE_COPY(MemoSharingOff)

private:
    const bool mWasOff;
};

// The first byte from @p from on that does not stand for itself inside a quoted string or
// comment opened by @p openChar and closed by @p closeChar, whatever follows it: an 8-bit byte,
// CR, LF, '\\', '=' (an encoded word may start there) or either delimiter; @p send when there is
// none.
const char *endOfPlainQuoted(const char *from, const char *send, char openChar, char closeChar);

// parseGenericQuotedString with a shared memo; @p result may be null to drop the text.
bool readQuoted(const char *&scursor, const char *const send, QString *result, bool isCRLF, char openChar,
    char closeChar, ScanMemo &memo, OnFailure onFailure);

// parseComment with a shared memo; @p result may be null to drop the text.
bool readComment(
    const char *&scursor, const char *const send, QString *result, bool isCRLF, ScanMemo &memo, OnFailure onFailure);

// parseDotAtom, with 8-bit bytes in the atoms when @p allow8Bit is set (the UTF8-non-ascii of
// RFC 6532 3.2).
bool readDotAtom(const char *&scursor, const char *const send, QByteArray &result, bool isCRLF, bool allow8Bit);

// parseAtom telling in @p eightBit whether the atom holds 8-bit bytes.
bool readAtom(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool allow8Bit, bool &eightBit);

// readDotAtom giving the range of the input that the dot-atom-text covers, behind any CFWS.
bool readDotAtomText(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool isCRLF, bool allow8Bit);

// parseEncodedWord with a shared memo.
bool readEncodedWord(const char *&scursor, const char *const send, QString &result, QByteArray &language,
    QByteArray &usedCS, const QByteArray &defaultCS, bool forceCS, ScanMemo &memo);

} // namespace Detail
} // namespace HeaderParsing
} // namespace Velmo
