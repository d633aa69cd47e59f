// SPDX-License-Identifier: LGPL-2.1-or-later
#include "envelopeline_p.h"

#include "mboxlines_p.h"

namespace Velmo {
namespace Mbox {

namespace {

const char *const dayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A run of non-blank bytes of a line; blanks before it are skipped.
struct Word
{
    const char *begin = nullptr;
    const char *end = nullptr;
    int size() const { return int(end - begin); }
};

class WordCursor
{
public:
    WordCursor(const char *begin, const char *end)
        : mPos(begin)
        , mEnd(end)
    {
        // The line end is not part of the last word.
        while (mEnd > mPos && (mEnd[-1] == '\n' || mEnd[-1] == '\r')) {
            --mEnd;
        }
    }

    Word next()
    {
        while (mPos < mEnd && isBlank(*mPos)) {
            ++mPos;
        }
        Word word;
        word.begin = mPos;
        while (mPos < mEnd && !isBlank(*mPos)) {
            ++mPos;
        }
        word.end = mPos;
        return word;
    }

private:
    const char *mPos;
    const char *mEnd;
};

// 1-based position of @p word in @p names (three letters, any case); 0 when absent.
template<size_t N>
int nameIndex(const Word &word, const char *const (&names)[N])
{
    if (word.size() != 3) {
        return 0;
    }
    for (size_t i = 0; i < N; ++i) {
        if (qstrnicmp(word.begin, names[i], 3) == 0) {
            return int(i) + 1;
        }
    }
    return 0;
}

// A number of @p minDigits to @p maxDigits digits, and nothing else, from @p p on.
bool readNumber(const char *&p, const char *end, int minDigits, int maxDigits, int &value)
{
    value = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9' && digits < maxDigits) {
        value = value * 10 + (*p++ - '0');
        ++digits;
    }
    return digits >= minDigits;
}

bool isNumber(const Word &word, int minDigits, int maxDigits, int &value)
{
    const char *p = word.begin;
    return readNumber(p, word.end, minDigits, maxDigits, value) && p == word.end;
}

// hh:mm or hh:mm:ss
bool isTime(const Word &word, QTime &time)
{
    const char *p = word.begin;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!readNumber(p, word.end, 1, 2, hour) || p == word.end || *p++ != ':'
        || !readNumber(p, word.end, 2, 2, minute)) {
        return false;
    }
    if (p < word.end && (*p++ != ':' || !readNumber(p, word.end, 2, 2, second))) {
        return false;
    }
    time = QTime(hour, minute, second);
    return p == word.end && time.isValid();
}

// "+hhmm" or "-hhmm"
bool isNumericZone(const Word &word, int &offsetSeconds)
{
    int hhmm = 0;
    if (word.size() != 5 || (word.begin[0] != '+' && word.begin[0] != '-')
        || !isNumber(Word {word.begin + 1, word.end}, 4, 4, hhmm) || hhmm % 100 > 59) {
        return false;
    }
    offsetSeconds = (hhmm / 100 * 3600 + hhmm % 100 * 60) * (word.begin[0] == '-' ? -1 : 1);
    return true;
}

// day-name month-name day time [zone] year [zone], the day name with an optional comma. A
// numeric zone is applied; a named one ("PST") is not known here and read as UTC. What follows
// (such as UUCP's "remote from host") is ignored.
QDateTime parseCtimeDate(WordCursor &words)
{
    Word day = words.next();
    if (day.size() == 4 && day.end[-1] == ',') {
        --day.end;
    }
    const int month = nameIndex(words.next(), monthNames);
    int dayOfMonth = 0;
    QTime time;
    if (nameIndex(day, dayNames) == 0 || month == 0 || !isNumber(words.next(), 1, 2, dayOfMonth)
        || !isTime(words.next(), time)) {
        return QDateTime();
    }
    int year = 0;
    int offsetSeconds = 0;
    Word word = words.next();
    if (!isNumber(word, 4, 4, year)) {
        isNumericZone(word, offsetSeconds);
        if (!isNumber(words.next(), 4, 4, year)) {
            return QDateTime();
        }
    } else {
        isNumericZone(words.next(), offsetSeconds);
    }
    const QDate date(year, month, dayOfMonth);
    if (!date.isValid()) {
        return QDateTime();
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toUTC();
}

} // namespace

QByteArray envelopeSender(const QByteArray &envelope)
{
    WordCursor words(envelope.constData(), envelope.constData() + envelope.size());
    const Word sender = words.next();
    return QByteArray(sender.begin, sender.size());
}

QDateTime envelopeDate(const QByteArray &envelope)
{
    WordCursor words(envelope.constData(), envelope.constData() + envelope.size());
    words.next();
    return parseCtimeDate(words);
}

bool hasEnvelopeForm(const char *line, const char *end)
{
    WordCursor words(line + fromPrefixLength, end);
    return words.next().size() > 0 && parseCtimeDate(words).isValid();
}

QByteArray ctimeDate(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    char text[64];
    qsnprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", dayNames[day.dayOfWeek() - 1],
        monthNames[day.month() - 1], day.day(), time.hour(), time.minute(), time.second(), day.year());
    return QByteArray(text);
}

} // namespace Mbox
} // namespace Velmo
