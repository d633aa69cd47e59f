// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/textutils.h>

#include "util/addressspecials.h"
#include "util/logging.h"
#include "util/sizelimits.h"
#include "util/textutils_p.h"
#include "util/uniquetoken.h"

#include <algorithm>
#include <cstring>

namespace Velmo {

// Line ends. Each conversion decides from the first occurrence of its character whether the data
// already has the wanted form, so that text is never converted twice.

QByteArray CRLFtoLF(const QByteArray &s)
{
    // Runs between CRs are copied whole: a CR ends a run, and is dropped when an LF follows.
    const char *const begin = s.constData();
    const char *const end = begin + s.size();
    const auto nextCR
        = [end](const char *from) { return static_cast<const char *>(std::memchr(from, '\r', size_t(end - from))); };
    const char *cr = nextCR(begin);
    while (cr && !(cr + 1 < end && cr[1] == '\n')) {
        cr = nextCR(cr + 1);
    }
    if (!cr) {
        return s;
    }
    QByteArray result(s.size(), Qt::Uninitialized);
    char *out = result.data();
    const char *from = begin;
    for (; cr; cr = cr + 1 < end ? nextCR(cr + 1) : nullptr) {
        if (cr + 1 < end && cr[1] == '\n') {
            std::memcpy(out, from, size_t(cr - from));
            out += cr - from;
            from = cr + 1;
        }
    }
    std::memcpy(out, from, size_t(end - from));
    out += end - from;
    result.truncate(int(out - result.constData()));
    return result;
}

QByteArray CRLFtoLF(const char *s) { return CRLFtoLF(QByteArray(s)); }

QByteArray LFtoCRLF(const QByteArray &s) { return LFtoCRLF(s, maxByteArraySize); }

QByteArray LFtoCRLF(const QByteArray &s, qint64 limit)
{
    const char *const begin = s.constData();
    const char *const end = begin + s.size();
    const auto nextLF
        = [end](const char *from) { return static_cast<const char *>(std::memchr(from, '\n', size_t(end - from))); };
    const char *lf = nextLF(begin);
    if (!lf || (lf > begin && lf[-1] == '\r')) {
        return s;
    }
    // One pass counts the line ends, so that the result is sized once; a second writes it.
    qint64 lineEnds = 0;
    for (const char *p = lf; p; p = nextLF(p + 1)) {
        ++lineEnds;
    }
    if (!fitsWithin(s.size() + lineEnds, limit, "LFtoCRLF")) {
        return QByteArray();
    }
    QByteArray result(int(s.size() + lineEnds), Qt::Uninitialized);
    char *out = result.data();
    const char *from = begin;
    for (; lf; lf = nextLF(lf + 1)) {
        std::memcpy(out, from, size_t(lf - from));
        out += lf - from;
        *out++ = '\r';
        from = lf; // the LF is copied with the next run
    }
    std::memcpy(out, from, size_t(end - from));
    return result;
}

// A first CR followed by LF marks CRLF text, also when the data begins with the line break.
QByteArray CRtoLF(const QByteArray &s)
{
    const int firstCr = s.indexOf('\r');
    if (firstCr < 0 || (firstCr + 1 < s.size() && s.at(firstCr + 1) == '\n')) {
        return s;
    }
    QByteArray result = s;
    result.replace('\r', '\n');
    return result;
}

QByteArray CRtoLF(const char *s) { return CRtoLF(QByteArray(s)); }

// Latin-1 counts as safe: callers write such text as Latin-1 bytes rather than encoded words.
bool isUsAscii(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() == 0 || c.unicode() > 0xFF) {
            return false;
        }
    }
    return true;
}

namespace {

inline char16_t unitOf(char c) { return static_cast<unsigned char>(c); }

inline char16_t unitOf(QChar c) { return c.unicode(); }

// quoted-string = DQUOTE *([FWS] qcontent) [FWS] DQUOTE ; quoted-pair = "\" VCHAR  (RFC 5322 3.2.4)
// Quoted pairs are honoured only inside quotes; outside them a backslash is an ordinary character.
template<typename Text>
void removeQuotesIn(Text &str)
{
    auto *data = str.data();
    const int size = str.size();
    bool inQuotes = false;
    int length = 0;
    for (int i = 0; i < size; ++i) {
        const char16_t unit = unitOf(data[i]);
        if (unit == '"') {
            inQuotes = !inQuotes;
        } else if (inQuotes && unit == '\\') {
            if (++i < size) {
                data[length++] = data[i];
            }
        } else {
            data[length++] = data[i];
        }
    }
    str.truncate(length);
}

// Quotes are needed where a character would end a word of a display name or a parameter value:
// the specials of RFC 5322 3.2.3 and '='. A space alone does not, since a phrase is a run of words.
template<typename Text>
bool needsQuotes(const Text &str, int scanLength)
{
    for (int i = 0; i < scanLength; ++i) {
        if (isAddressSpecial(unitOf(str.at(i)))) {
            return true;
        }
    }
    return false;
}

template<typename Text>
void addQuotesTo(Text &str, bool forceQuotes, int scanLength)
{
    const bool quote = forceQuotes || needsQuotes(str, scanLength);
    qint64 escapes = 0;
    for (const auto c : qAsConst(str)) {
        const char16_t unit = unitOf(c);
        escapes += (unit == '"' || unit == '\\') ? 1 : 0;
    }
    if (escapes == 0 && !quote) {
        return;
    }
    if (!fitsWithin(str.size() + escapes + 2, sizeLimitOf(str), "addQuotes")) {
        str.clear();
        return;
    }
    Text result;
    result.reserve(int(str.size() + escapes + 2));
    if (quote) {
        result += '"';
    }
    for (const auto c : qAsConst(str)) {
        const char16_t unit = unitOf(c);
        if (unit == '"' || unit == '\\') {
            result += '\\';
        }
        result += c;
    }
    if (quote) {
        result += '"';
    }
    str = result;
}

constexpr char16_t leftToRightEmbedding = 0x202A;
constexpr char16_t rightToLeftEmbedding = 0x202B;
constexpr char16_t popDirectionalFormatting = 0x202C;
constexpr char16_t leftToRightOverride = 0x202D;
constexpr char16_t rightToLeftOverride = 0x202E;

// The explicit embeddings and overrides of the Unicode bidirectional algorithm (UAX #9 2.1-2.2).
constexpr bool opensDirectionalRun(char16_t unit)
{
    return unit == leftToRightEmbedding || unit == rightToLeftEmbedding || unit == leftToRightOverride
        || unit == rightToLeftOverride;
}

} // namespace

void removeQuotes(QByteArray &str) { removeQuotesIn(str); }

void removeQuotes(QString &str) { removeQuotesIn(str); }

void addQuotes(QByteArray &str, bool forceQuotes)
{
    addQuotesTo(str, forceQuotes, static_cast<int>(qstrnlen(str.constData(), str.size())));
}

void addQuotes(QString &str, bool forceQuotes) { addQuotesTo(str, forceQuotes, str.size()); }

QByteArray multiPartBoundary() { return "nextPart" + uniqueToken(); }

// An override left open in a display name would reverse the text that follows it on screen, for
// example the address; closing every one at the end of the name confines it there.
QString balanceBidiState(const QString &input)
{
    QString result;
    result.reserve(input.size() + 1);
    int openRuns = 0;
    bool unexpectedPdf = false;
    for (const QChar c : input) {
        const char16_t unit = c.unicode();
        if (opensDirectionalRun(unit)) {
            ++openRuns;
        } else if (unit == popDirectionalFormatting) {
            if (openRuns == 0) {
                unexpectedPdf = true;
                continue;
            }
            --openRuns;
        }
        result += c;
    }
    // Once per text: hostile input may hold a stray PDF per character.
    if (unexpectedPdf) {
        qCWarning(VELMO_LOG) << "Possible Unicode spoofing (unexpected PDF) detected in" << input;
    }
    if (openRuns > 0) {
        qCWarning(VELMO_LOG) << "Possible Unicode spoofing detected in" << input;
        const QString closers(openRuns, QChar(popDirectionalFormatting));
        if (result.endsWith(QLatin1Char('"'))) {
            result.insert(result.size() - 1, closers);
        } else {
            result += closers;
        }
    }
    return result;
}

// Most text holds none of them, and is handed back shared. The result is never null.
QString removeBidiControlChars(const QString &input)
{
    if (input.isNull()) {
        return QString(QLatin1String(""));
    }
    const QChar *const begin = input.constData();
    const QChar *const end = begin + input.size();
    const QChar *first = std::find_if(begin, end, [](QChar c) { return opensDirectionalRun(c.unicode()); });
    if (first == end) {
        return input;
    }
    QString result;
    result.reserve(input.size());
    result.append(begin, int(first - begin));
    for (const QChar *c = first; c != end; ++c) {
        if (!opensDirectionalRun(c->unicode())) {
            result += *c;
        }
    }
    return result;
}

} // namespace Velmo
