// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Internal forms of the lexical readers that share what one scan of the input has learnt with the
// scans that follow it, so a reader that tries again further on never walks the same bytes twice.
// Hostile input can hold thousands of encoded-word starts without a closing "?=", or thousands of
// quoted strings whose closing quote is escaped; without this the work is quadratic.

#include <QBitArray>
#include <QByteArray>
#include <QMap>
#include <QString>

namespace Velmo {
namespace HeaderParsing {
namespace Detail {

class ScanMemo
{
public:
    // Where the "?=" that closes an encoded word whose text starts at @p textStart stands (the
    // position of its '?'), or null when the input ends first. Warns about stray '?'.
    const char *findEncodedWordCloser(const char *textStart, const char *send);

    // Quoted-string dead ends: positions from which the quoted-string reader is known to run into
    // the end of the input. The reader's only state is its position, so a later read that reaches
    // one of them fails the same way. Tracking starts with startDeadEnds().
    void startDeadEnds(const char *begin, const char *send);
    bool tracksDeadEnds() const { return mDeadEndBase != nullptr; }
    // Marks @p pos as visited by a read; true when a read from there is known to fail.
    bool visitIsDeadEnd(const char *pos);

private:
    // Stretches of the input already searched for "?=": from the key up to and including the
    // value, the first closer (null: none before the end). The stretches never overlap, so a
    // search never walks bytes that an earlier one walked.
    QMap<const char *, const char *> mCloserStretches;

    const char *mDeadEndBase = nullptr;
    QBitArray mDeadEnds;
};

// parseGenericQuotedString with a shared memo; @p result may be null to drop the text.
bool readQuoted(const char *&scursor, const char *const send, QString *result, bool isCRLF, char openChar,
    char closeChar, ScanMemo &memo);

// parseComment with a shared memo; @p result may be null to drop the text.
bool readComment(const char *&scursor, const char *const send, QString *result, bool isCRLF, ScanMemo &memo);

// parseEncodedWord with a shared memo.
bool readEncodedWord(const char *&scursor, const char *const send, QString &result, QByteArray &language,
    QByteArray &usedCS, const QByteArray &defaultCS, bool forceCS, ScanMemo &memo);

} // namespace Detail
} // namespace HeaderParsing
} // namespace Velmo
