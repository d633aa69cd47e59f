// SPDX-License-Identifier: LGPL-2.1-or-later
// The lowest layer of the header grammar (RFC 5322 section 3.2 with the obsolete forms of RFC 822,
// and the token of RFC 2045 section 5.1): white space and comments, atoms, tokens, quoted
// strings, phrases, dot-atoms and digit runs.

#include "grammar/charclasses.h"
#include "grammar/lexical_p.h"
#include "grammar/warnings.h"
#include "util/undeclaredcharset.h"

#include <velmo/headerparsing.h>

#include <climits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Velmo {
namespace HeaderParsing {

using namespace CharClasses;

namespace {

void warnEightBit(char ch)
{
    VELMO_TOKENIZER_WARNING(
        QLatin1String("8Bit character '") + QString::number(static_cast<signed char>(ch)) + QLatin1Char('\''));
}

// The run of bytes from the cursor that @p isMember accepts, with 8-bit bytes accepted (and noted,
// and @p eightBit set) when @p allow8Bit is set.
template<typename Predicate>
QPair<const char *, int> readRun(
    const char *&scursor, const char *const send, Predicate isMember, bool allow8Bit, bool *eightBit = nullptr)
{
    const char *const start = scursor;
    while (scursor != send) {
        const char ch = *scursor;
        if (isMember(ch)) {
            ++scursor;
        } else if (allow8Bit && isEightBit(ch)) {
            warnEightBit(ch);
            if (eightBit) {
                *eightBit = true;
            }
            ++scursor;
        } else {
            break;
        }
    }
    return qMakePair(start, static_cast<int>(scursor - start));
}

void skipWhiteSpace(const char *&scursor, const char *const send)
{
    while (scursor != send && isWhiteSpace(*scursor)) {
        ++scursor;
    }
}

// A run of the input as text, appended to @p text; 8-bit bytes in it declare no charset.
void appendText(QString &text, const QPair<const char *, int> &run)
{
    appendUndeclaredText(text, run.first, run.second);
}

} // namespace

// atext = ALPHA / DIGIT / "!" / "#" / ... / "~"                  (RFC 5322 3.2.3)
// atom = [CFWS] 1*atext [CFWS]; the caller skips the CFWS.
bool parseAtom(const char *&scursor, const char *const send, QPair<const char *, int> &result, bool allow8Bit)
{
    result = readRun(scursor, send, isAText, allow8Bit);
    return result.second > 0;
}

bool Detail::readAtom(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool allow8Bit, bool &eightBit)
{
    eightBit = false;
    result = readRun(scursor, send, isAText, allow8Bit, &eightBit);
    return result.second > 0;
}

bool parseAtom(const char *&scursor, const char *const send, QByteArray &result, bool allow8Bit)
{
    QPair<const char *, int> run;
    if (!parseAtom(scursor, send, run, allow8Bit)) {
        return false;
    }
    result = QByteArray(run.first, run.second);
    return true;
}

// token = 1*<any (US-ASCII) CHAR except SPACE, CTLs, or tspecials>  (RFC 2045 5.1)
bool parseToken(const char *&scursor, const char *const send, QPair<const char *, int> &result, ParseTokenFlags flags)
{
    const bool slashOk = flags & TokenSlashOk;
    result = readRun(
        scursor, send, [slashOk](char ch) { return isTText(ch) || (slashOk && ch == '/'); }, flags & TokenEightBitOk);
    return result.second > 0;
}

bool parseToken(const char *&scursor, const char *const send, QByteArray &result, ParseTokenFlags flags)
{
    QPair<const char *, int> run;
    if (!parseToken(scursor, send, run, flags)) {
        return false;
    }
    result = QByteArray(run.first, run.second);
    return true;
}

namespace Detail {

namespace {

// Scopes nest on the stack of one thread; each thread parses with its own memos.
thread_local MemoScope *tActiveScope = nullptr;
thread_local bool tSharingOff = false;

} // namespace

ScanMemo::ScanMemo(const char *begin, const char *send)
    : mBegin(begin)
    , mSend(send)
    , mTracked(send - begin <= INT_MAX ? static_cast<int>(send - begin) : 0)
{ }

ReadTrail::ReadTrail(ScanMemo &memo, quint32 reader, OnFailure onFailure)
    : mMemo(memo)
    , mReader(reader)
{
    const auto deadEnds = memo.mDeadEnds.find(reader);
    mDeadEnds = (onFailure == OnFailure::DropOutputs && deadEnds != memo.mDeadEnds.end()) ? &deadEnds->second : nullptr;
    memo.mRuns.clear();
}

quint32 ReadTrail::reader(char openChar, char closeChar, bool isCRLF, bool isComment)
{
    return static_cast<quint32>(static_cast<uchar>(openChar)) << 16
        | static_cast<quint32>(static_cast<uchar>(closeChar)) << 8 | (isCRLF ? 2u : 0u) | (isComment ? 1u : 0u);
}

bool ReadTrail::reachesDeadEnd(const char *pos)
{
    const qint64 offset = pos - mMemo.mBegin;
    if (offset < 0 || offset >= mMemo.mTracked) {
        return false;
    }
    const int index = static_cast<int>(offset);
    if (mDeadEnds && mDeadEnds->testBit(index)) {
        return true;
    }
    std::vector<ScanMemo::Run> &runs = mMemo.mRuns;
    if (!runs.empty() && runs.back().to == index && runs.back().depth == mDepth) {
        ++runs.back().to;
    } else {
        runs.push_back({index, index + 1, mDepth});
    }
    return false;
}

int ReadTrail::passUpToDeadEnd(const char *from, int count)
{
    const qint64 offset = from - mMemo.mBegin;
    if (offset < 0 || offset + count > mMemo.mTracked) {
        for (int passed = 0; passed < count; ++passed) {
            if (reachesDeadEnd(from + passed)) {
                return passed;
            }
        }
        return count;
    }
    const int index = static_cast<int>(offset);
    int passed = mDeadEnds ? 0 : count;
    while (passed < count && !mDeadEnds->testBit(index + passed)) {
        ++passed;
    }
    if (passed == 0) {
        return 0;
    }
    std::vector<ScanMemo::Run> &runs = mMemo.mRuns;
    if (!runs.empty() && runs.back().to == index && runs.back().depth == mDepth) {
        runs.back().to += passed;
    } else {
        runs.push_back({index, index + passed, mDepth});
    }
    return passed;
}

// A comment entered at depth 1 fails when its depth never drops below 1 before the end. So a
// position passed at depth d is a dead end only when the depth stays at d or above from there to
// where the read stopped (the end, or a dead end, from which the depth stays at or above the
// depth it had there).
void ReadTrail::markFailed()
{
    if (mMemo.mRuns.empty()) {
        return;
    }
    QBitArray &deadEnds = mMemo.mDeadEnds[mReader];
    if (deadEnds.isEmpty()) {
        deadEnds.resize(mMemo.mTracked);
    }
    int lowestDepthAfter = mDepth;
    for (auto run = mMemo.mRuns.crbegin(); run != mMemo.mRuns.crend(); ++run) {
        lowestDepthAfter = qMin(lowestDepthAfter, run->depth);
        if (run->depth == lowestDepthAfter) {
            deadEnds.fill(true, run->from, run->to);
        }
    }
}

MemoScope::MemoScope(const char *begin, const char *send)
    : mOuter(tActiveScope)
{
    if (mOuter && !tSharingOff && mOuter->mMemo->end() == send && mOuter->mMemo->begin() <= begin) {
        mMemo = mOuter->mMemo;
    } else {
        mMemo = &mOwn.emplace(begin, send);
        tActiveScope = this;
    }
}

MemoScope::~MemoScope()
{
    if (mOwn) {
        tActiveScope = mOuter;
    }
}

MemoSharingOff::MemoSharingOff()
    : mWasOff(tSharingOff)
{
    tSharingOff = true;
}

MemoSharingOff::~MemoSharingOff() { tSharingOff = mWasOff; }

const char *endOfPlainQuoted(const char *from, const char *const send, char openChar, char closeChar)
{
#ifdef __SSE2__
    while (send - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        __m128i stops = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(openChar));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(closeChar)));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')));
        // The high bit of a byte marks the 8-bit ones.
        const unsigned mask = unsigned(_mm_movemask_epi8(stops) | _mm_movemask_epi8(bytes));
        if (mask) {
            return from + __builtin_ctz(mask);
        }
        from += 16;
    }
#endif
    while (from != send) {
        const char ch = *from;
        if (isEightBit(ch) || ch == '\n' || ch == '\r' || ch == '\\' || ch == '=' || ch == openChar
            || ch == closeChar) {
            break;
        }
        ++from;
    }
    return from;
}

namespace {

void warnPrematureEnd() { VELMO_TOKENIZER_WARNING(QStringLiteral("Premature end of GenericQuotedString")); }

// The text of a quoted string or comment, taken byte by byte. 8-bit bytes declare no charset:
// each run of them is read as such text is (undeclaredText), so that UTF-8 comes out whole.
// Without a result nothing is kept.
class QuotedText
{
public:
    explicit QuotedText(QString *result)
        : mResult(result)
    { }
    ~QuotedText() { flush(); }
    QuotedText(const QuotedText &) = delete;
    QuotedText &operator=(const QuotedText &) = delete;

    void addByte(char c)
    {
        if (!mResult) {
            return;
        }
        if (isEightBit(c)) {
            mPending += c;
            return;
        }
        flush();
        mResult->append(QLatin1Char(c));
    }

    // @p count ASCII bytes of the input from @p from on.
    void addAscii(const char *from, int count)
    {
        if (mResult) {
            flush();
            mResult->append(QLatin1String(from, count));
        }
    }

    void addText(const QString &text)
    {
        if (mResult) {
            flush();
            mResult->append(text);
        }
    }

private:
    void flush()
    {
        if (!mPending.isEmpty()) {
            mResult->append(undeclaredText(mPending.constData(), mPending.size()));
            mPending.clear();
        }
    }

    QString *const mResult;
    QByteArray mPending;
};

// The encoded word behind an '=' inside a quoted string or comment (the cursor on its '?').
// Decoded words are joined without the single blank that separates two adjacent ones
// (RFC 2047 6.2).
bool readEmbeddedEncodedWord(const char *&scursor, const char *const send, QuotedText &text, ScanMemo &memo)
{
    const char *const start = scursor;
    QString word;
    QByteArray language;
    QByteArray charset;
    if (!readEncodedWord(scursor, send, word, language, charset, QByteArray(), false, memo)) {
        scursor = start;
        return false;
    }
    text.addText(word);
    if (send - scursor >= 3 && scursor[0] == ' ' && scursor[1] == '=' && scursor[2] == '?') {
        ++scursor;
    }
    return true;
}

// quoted-string = [CFWS] DQUOTE *([FWS] qcontent) [FWS] DQUOTE [CFWS]   (RFC 5322 3.2.4)
// ccontent = ctext / quoted-pair / comment                              (RFC 5322 3.2.2)
// Every failure leaves the cursor at the end of the input.
bool walkQuoted(const char *&scursor, const char *const send, QString *result, bool isCRLF, char openChar,
    char closeChar, ScanMemo &memo, ReadTrail &trail)
{
    QuotedText text(result);
    while (scursor != send) {
        if (trail.reachesDeadEnd(scursor)) {
            scursor = send;
            return false;
        }
        const char ch = *scursor++;
        if (ch == closeChar || ch == openChar) {
            return true;
        }
        switch (ch) {
        case '\n':
            if (scursor == send) {
                warnPrematureEnd();
                return false;
            }
            // An LF fold only counts in LF input; CRLF input folds with CR LF.
            if (!isCRLF && isBlank(*scursor)) {
                text.addByte(*scursor++);
            } else {
                VELMO_TOKENIZER_WARNING(QStringLiteral("Lonely LF character"));
                text.addByte('\n');
            }
            break;
        case '\r':
            if (scursor == send) {
                warnPrematureEnd();
                return false;
            }
            if (*scursor != '\n') {
                VELMO_TOKENIZER_WARNING(QStringLiteral("Lonely CR character"));
                text.addByte('\r');
            } else if (scursor + 1 == send) {
                warnPrematureEnd();
                scursor = send;
                return false;
            } else if (isBlank(scursor[1])) {
                text.addByte(scursor[1]);
                scursor += 2;
            } else {
                VELMO_TOKENIZER_WARNING(QStringLiteral("Non-folding CRLF"));
                text.addByte('\r');
                text.addByte('\n');
                ++scursor;
            }
            break;
        case '\\': // quoted-pair = "\" (VCHAR / WSP)
            if (scursor == send) {
                warnPrematureEnd();
                return false;
            }
            if (isEightBit(*scursor)) {
                warnEightBit(*scursor);
            }
            text.addByte(*scursor++);
            break;
        case '=':
            // A trailing '=' is dropped: the read fails at the end anyway.
            if (scursor != send && (*scursor != '?' || !readEmbeddedEncodedWord(scursor, send, text, memo))) {
                text.addByte('=');
            }
            break;
        default:
            if (isEightBit(ch)) {
                warnEightBit(ch);
                text.addByte(ch);
                break;
            }
            // The plain bytes behind this one are taken as one run.
            const char *const runEnd = endOfPlainQuoted(scursor, send, openChar, closeChar);
            const int run = static_cast<int>(runEnd - scursor);
            const int passed = trail.passUpToDeadEnd(scursor, run);
            text.addAscii(scursor - 1, 1 + passed);
            scursor += passed;
            if (passed < run) {
                scursor = send;
                return false;
            }
        }
    }
    return false;
}

} // namespace

bool readQuoted(const char *&scursor, const char *const send, QString *result, bool isCRLF, char openChar,
    char closeChar, ScanMemo &memo, OnFailure onFailure)
{
    ReadTrail trail(memo, ReadTrail::reader(openChar, closeChar, isCRLF, false), onFailure);
    if (walkQuoted(scursor, send, result, isCRLF, openChar, closeChar, memo, trail)) {
        return true;
    }
    trail.markFailed();
    return false;
}

// comment = "(" *([FWS] ccontent) [FWS] ")"                             (RFC 5322 3.2.2)
// Nesting is counted, not recursed into, so the depth costs no stack.
bool readComment(
    const char *&scursor, const char *const send, QString *result, bool isCRLF, ScanMemo &memo, OnFailure onFailure)
{
    ReadTrail trail(memo, ReadTrail::reader('(', ')', isCRLF, true), onFailure);
    const char *afterLastClose = scursor;
    int depth = 1;
    // Text of the inner comments opened since the last ')', with their '('.
    QString pending;
    QString piece;
    while (depth > 0) {
        piece.clear();
        trail.setDepth(depth);
        if (!walkQuoted(scursor, send, result ? &piece : nullptr, isCRLF, '(', ')', memo, trail)) {
            trail.markFailed();
            scursor = afterLastClose;
            return false;
        }
        if (scursor[-1] == '(') {
            if (result) {
                pending += piece;
                pending += QLatin1Char('(');
            }
            ++depth;
        } else {
            if (result) {
                result->append(pending);
                result->append(piece);
                if (depth >= 2) {
                    result->append(QLatin1Char(')'));
                }
                pending.clear();
            }
            afterLastClose = scursor;
            --depth;
        }
    }
    return true;
}

} // namespace Detail

bool parseGenericQuotedString(const char *&scursor, const char *const send, QString &result, bool isCRLF,
    const char openChar, const char closeChar)
{
    Detail::MemoScope scope(scursor, send);
    return Detail::readQuoted(
        scursor, send, &result, isCRLF, openChar, closeChar, scope.memo(), Detail::OnFailure::KeepOutputs);
}

bool parseComment(const char *&scursor, const char *const send, QString &result, bool isCRLF, bool reallySave)
{
    Detail::MemoScope scope(scursor, send);
    return Detail::readComment(
        scursor, send, reallySave ? &result : nullptr, isCRLF, scope.memo(), Detail::OnFailure::KeepOutputs);
}

// CFWS = (1*([FWS] comment) [FWS]) / FWS                                 (RFC 5322 3.2.2)
// An unterminated comment is left in the input for the caller to see.
void eatCFWS(const char *&scursor, const char *const send, bool isCRLF)
{
    while (scursor != send) {
        if (isWhiteSpace(*scursor)) {
            ++scursor;
        } else if (*scursor == '(') {
            const char *const open = scursor++;
            Detail::MemoScope scope(scursor, send);
            if (!Detail::readComment(scursor, send, nullptr, isCRLF, scope.memo(), Detail::OnFailure::DropOutputs)) {
                scursor = open;
                return;
            }
        } else {
            return;
        }
    }
}

// phrase = 1*word / obs-phrase                                           (RFC 5322 3.2.5)
// word = atom / quoted-string
// obs-phrase = word *(word / "." / CFWS)                                 (RFC 5322 4.1)
// Encoded words (RFC 2047 5(3)) stand for words; adjacent ones are joined without a blank.
bool parsePhrase(const char *&scursor, const char *const send, QString &result, bool isCRLF)
{
    bool found = false;
    bool lastWasEncodedWord = false;
    // Dots of RFC 822's obs-phrase keep the spacing they were written with: "B. Lee", "John.Doe",
    // "A . B", as other readers show them.
    bool blankBefore = false;
    bool joinNextWord = false;
    const char *afterLastWord = scursor;
    QString word;

    if (scursor == send) {
        return false;
    }
    Detail::MemoScope scope(scursor, send);
    Detail::ScanMemo &memo = scope.memo();
    while (scursor != send) {
        const char ch = *scursor++;
        word.clear();
        if (ch == '"') {
            // Behind a word, an unterminated quoted string still adds its text to the phrase.
            const bool terminated = Detail::readQuoted(scursor, send, &word, isCRLF, '"', '"', memo,
                found ? Detail::OnFailure::KeepOutputs : Detail::OnFailure::DropOutputs);
            if (!terminated && !found) {
                return false;
            }
            if (found && !joinNextWord) {
                result += QLatin1Char(' ');
            }
            result += word;
            if (!terminated) {
                return true;
            }
            found = true;
            lastWasEncodedWord = false;
            afterLastWord = scursor;
        } else if (ch == '(') {
            // Before any word, a failed comment leaves the cursor where the comment reader put it.
            if (!Detail::readComment(scursor, send, nullptr, isCRLF, memo,
                    found ? Detail::OnFailure::DropOutputs : Detail::OnFailure::KeepOutputs)) {
                if (!found) {
                    return false;
                }
                scursor = afterLastWord;
                return true;
            }
            lastWasEncodedWord = false;
        } else if (ch == '.') {
            if (!found) {
                --scursor;
                return false;
            }
            result += blankBefore ? QLatin1String(" .") : QLatin1String(".");
            joinNextWord = scursor == send || !isBlank(*scursor);
            blankBefore = !joinNextWord;
            afterLastWord = scursor; // "Acme Inc. <sales@acme.example>"
            skipWhiteSpace(scursor, send);
            continue;
        } else {
            const char *const wordStart = scursor - 1;
            QByteArray language;
            QByteArray charset;
            if (ch == '='
                && Detail::readEncodedWord(scursor, send, word, language, charset, QByteArray(), false, memo)) {
                if (found && !lastWasEncodedWord && !joinNextWord) {
                    result += QLatin1Char(' ');
                }
                result += word;
                lastWasEncodedWord = true;
            } else {
                scursor = wordStart;
                QPair<const char *, int> atom;
                if (!parseAtom(scursor, send, atom, true)) {
                    if (!found) {
                        return false;
                    }
                    scursor = afterLastWord;
                    return true;
                }
                if (found && !joinNextWord) {
                    result += QLatin1Char(' ');
                }
                appendText(result, atom);
                lastWasEncodedWord = false;
            }
            found = true;
            afterLastWord = scursor;
        }
        joinNextWord = false;
        const char *const beforeBlanks = scursor;
        skipWhiteSpace(scursor, send);
        blankBefore = scursor != beforeBlanks;
    }
    return found;
}

// dot-atom = [CFWS] dot-atom-text [CFWS]                                 (RFC 5322 3.2.3)
// dot-atom-text = 1*atext *("." 1*atext)
bool parseDotAtom(const char *&scursor, const char *const send, QByteArray &result, bool isCRLF)
{
    return Detail::readDotAtom(scursor, send, result, isCRLF, false);
}

bool Detail::readDotAtom(const char *&scursor, const char *const send, QByteArray &result, bool isCRLF, bool allow8Bit)
{
    QPair<const char *, int> text;
    if (!readDotAtomText(scursor, send, text, isCRLF, allow8Bit)) {
        return false;
    }
    result.append(text.first, text.second);
    return true;
}

// No CFWS may stand inside a dot-atom-text, so it is one range of the input.
bool Detail::readDotAtomText(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool isCRLF, bool allow8Bit)
{
    eatCFWS(scursor, send, isCRLF);
    const char *const start = scursor;
    QPair<const char *, int> atom;
    if (!parseAtom(scursor, send, atom, allow8Bit)) {
        return false;
    }
    while (send - scursor >= 2 && scursor[0] == '.' && (isAText(scursor[1]) || (allow8Bit && isEightBit(scursor[1])))) {
        ++scursor;
        parseAtom(scursor, send, atom, allow8Bit);
    }
    result = qMakePair(start, static_cast<int>(scursor - start));
    return true;
}

// 1*DIGIT. Hostile input may hold any number of digits: the value stops at INT_MAX, the count
// goes on.
int parseDigits(const char *&scursor, const char *const send, int &result)
{
    result = 0;
    int digits = 0;
    for (; scursor != send && isDigit(*scursor); ++scursor) {
        const int digit = *scursor - '0';
        result = result > (INT_MAX - digit) / 10 ? INT_MAX : result * 10 + digit;
        if (digits < INT_MAX) {
            ++digits;
        }
    }
    return digits;
}

} // namespace HeaderParsing
} // namespace Velmo
