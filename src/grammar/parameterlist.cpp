// SPDX-License-Identifier: LGPL-2.1-or-later
// MIME parameter lists (RFC 2045 section 5.1) with the parameter value continuations, charsets and
// languages of RFC 2231, and RFC 2047 encoded words inside quoted values as sent in practice.

#include "codec/tarsk.h"
#include "grammar/charclasses.h"
#include "grammar/lexical_p.h"
#include "grammar/parameterlist_p.h"
#include "grammar/warnings.h"
#include "util/codeclookup.h"
#include "util/textconversion.h"
#include "util/undeclaredcharset.h"

#include <velmo/headerparsing.h>

#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <numeric>

namespace Velmo {
namespace HeaderParsing {

namespace {

// A value as written: the text of a quoted string, or a token that points into the input.
struct RawValue
{
    QString quoted;
    QPair<const char *, int> token {nullptr, 0};
    bool isQuoted = false;
    // A quoted value whose attribute ended with the '*' of an RFC 2231 value.
    bool quotedExtended = false;
    // A quoted value taken as it lay, which held no "=?" at all.
    bool quotedPlain = false;

    // 8-bit bytes in a token declare no charset.
    QString text() const { return isQuoted ? quoted : undeclaredText(token.first, token.second); }
    // The value as bytes, for RFC 2231 decoding (which expects ASCII).
    QByteArray bytes() const
    {
        return isQuoted ? quoted.toLatin1() : QByteArray::fromRawData(token.first, token.second);
    }
};

// A value with its lower-cased attribute as written, RFC 2231 suffixes included.
struct RawParameter
{
    QString attribute;
    RawValue value;
};

// In the order of their attributes, one value for each: the last one given.
using RawParameters = QVector<RawParameter>;

// Sorts the values read in order of their attributes and keeps the last of each attribute.
void orderByAttribute(RawParameters &raw)
{
    std::stable_sort(
        raw.begin(), raw.end(), [](const RawParameter &a, const RawParameter &b) { return a.attribute < b.attribute; });
    auto kept = raw.begin();
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        if (it + 1 == raw.end() || (it + 1)->attribute != it->attribute) {
            *kept++ = std::move(*it);
        }
    }
    raw.erase(kept, raw.end());
}

void skipToNextParameter(const char *&scursor, const char *const send)
{
    const char *semicolon = static_cast<const char *>(std::memchr(scursor, ';', static_cast<size_t>(send - scursor)));
    scursor = semicolon ? semicolon + 1 : send;
}

// An attribute with a trailing '*' announces an RFC 2231 value, which is never quoted or empty.
// True when there was one to chop.
bool chopExtendedMark(QString &attribute, const char *why)
{
    if (!attribute.endsWith(QLatin1Char('*'))) {
        return false;
    }
    VELMO_TOKENIZER_WARNING(QLatin1String("attribute ends with \"*\", but value is ") + QLatin1String(why)
        + QLatin1String("!Chopping away \"*\"."));
    attribute.chop(1);
    return true;
}

// Mailers write encoded words unquoted as well ("filename==?koi8-r?B?...?="), which no token
// can hold: the words, up to a ';' or blank that no further word follows, are taken as the text
// of a quoted value would be, to be decoded as such.
bool readUnquotedEncodedWords(const char *&scursor, const char *const send, RawValue &value)
{
    const auto startsWord = [send](const char *p) { return send - p >= 2 && p[0] == '=' && p[1] == '?'; };
    if (!startsWord(scursor)) {
        return false;
    }
    const char *end = scursor;
    for (;;) {
        while (end != send && *end != ';' && !CharClasses::isWhiteSpace(*end)) {
            ++end;
        }
        const char *next = end;
        while (next != send && CharClasses::isWhiteSpace(*next)) {
            ++next;
        }
        if (!startsWord(next)) {
            break;
        }
        end = next;
    }
    value.isQuoted = true;
    value.quoted = QString::fromLatin1(scursor, int(end - scursor));
    scursor = end;
    return true;
}

// An unquoted value: a token, and as other readers take it, also the characters a token cannot
// hold that mailers write unquoted ("start=<root@x>", "name=a@b.txt"), up to the next ';', blank
// or comment. False when there is nothing before that.
bool readLenientToken(const char *&scursor, const char *const send, QPair<const char *, int> &token)
{
    const char *end = scursor;
    while (end != send && *end != ';' && *end != '(' && !CharClasses::isWhiteSpace(*end)) {
        ++end;
    }
    if (end == scursor) {
        return false;
    }
    token = qMakePair(scursor, int(end - scursor));
    scursor = end;
    return true;
}

// Where the last "?=" of a list lies, looked for once: an encoded word inside a quoted value may
// end anywhere behind it, so only an "=?" before that last closer can start one.
class LastWordCloser
{
public:
    LastWordCloser(const char *begin, const char *send)
        : mBegin(begin)
        , mSend(send)
    { }

    // True when an encoded word could start at the "=?" at @p pos.
    bool mayStartWordAt(const char *pos)
    {
        if (!mSearched) {
            mSearched = true;
            for (const char *q = mSend; q - mBegin >= 2;) {
                const char *const equals
                    = static_cast<const char *>(memrchr(mBegin + 1, '=', static_cast<size_t>(q - mBegin - 1)));
                if (!equals) {
                    break;
                }
                if (equals[-1] == '?') {
                    mLast = equals - 1;
                    break;
                }
                q = equals;
            }
        }
        return mLast && mLast > pos + 1;
    }

private:
    const char *const mBegin;
    const char *const mSend;
    const char *mLast = nullptr;
    bool mSearched = false;
};

// Most quoted values (boundaries, file names) are printable ASCII alone: such a value is taken as
// it lies, in one step. Anything the quoted-string reader handles byte by byte (a quoted-pair, a
// line break, an 8-bit byte, an "=?" that may start an encoded word) or a missing closing quote
// leaves the cursor after the opening quote and returns false. The text is the one that reader
// gives, and a value it would find behind a failed read of an earlier one always holds a
// quoted-pair, so the scan memo's dead ends never cover a value taken here.
bool readPlainQuoted(const char *&scursor, const char *const send, RawValue &value, LastWordCloser &closer)
{
    const char *end = scursor;
    bool wordStart = false;
    for (;; ++end) {
        end = Detail::endOfPlainQuoted(end, send, '"', '"');
        if (end == send || *end != '=') {
            break;
        }
        if (end + 1 != send && end[1] == '?') {
            if (closer.mayStartWordAt(end)) {
                return false;
            }
            wordStart = true;
        }
    }
    if (end == send || *end != '"') {
        return false;
    }
    value.quoted = QString::fromLatin1(scursor, int(end - scursor));
    value.quotedPlain = !wordStart;
    scursor = end + 1;
    return true;
}

// An attribute's bytes in lower case (attributes are tokens, ASCII). The names that most lists
// hold are handed out as literals, which need no allocation.
QString attributeName(const QPair<const char *, int> &token)
{
    static const QString knownNames[]
        = {QStringLiteral("boundary"), QStringLiteral("charset"), QStringLiteral("delsp"), QStringLiteral("filename"),
            QStringLiteral("format"), QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("protocol"),
            QStringLiteral("micalg"), QStringLiteral("report-type"), QStringLiteral("start"), QStringLiteral("size")};
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (const QString &known : knownNames) {
        if (known.size() == token.second
            && std::equal(token.first, token.first + token.second, known.cbegin(),
                [&lower](char c, QChar k) { return lower(c) == k.unicode(); })) {
            return known;
        }
    }
    QString text(token.second, Qt::Uninitialized);
    std::transform(
        token.first, token.first + token.second, text.data(), [&lower](char c) { return QLatin1Char(lower(c)); });
    return text;
}

// parameter = attribute "=" value                                        (RFC 2045 5.1)
// value = token / quoted-string
// Parameters are separated by ';'; a missing one is tolerated, and a parameter whose value cannot
// be read is dropped up to the next ';'. Fails only without an attribute or its '='.
bool readRawParameters(const char *&scursor, const char *const send, RawParameters &raw, bool isCRLF)
{
    // One memo for all values: a value whose closing quote is escaped reads on through the values
    // behind it, and the reads of those stop where it failed.
    Detail::MemoScope scope(scursor, send);
    LastWordCloser closer(scursor, send);
    while (scursor != send) {
        eatCFWS(scursor, send, isCRLF);
        while (scursor != send && *scursor == ';') {
            ++scursor;
            eatCFWS(scursor, send, isCRLF);
        }
        if (scursor == send) {
            break;
        }

        QPair<const char *, int> attributeToken;
        if (!parseToken(scursor, send, attributeToken, TokenStrict)) {
            return false;
        }
        eatCFWS(scursor, send, isCRLF);
        if (scursor == send || *scursor != '=') {
            return false;
        }
        ++scursor;
        eatCFWS(scursor, send, isCRLF);
        QString attribute = attributeName(attributeToken);

        RawValue value;
        if (scursor == send) {
            chopExtendedMark(attribute, "empty");
            value.token = qMakePair(scursor, 0);
        } else if (*scursor == '"') {
            const char *const quote = scursor++;
            // Mailers quote extended values, which are decoded all the same.
            value.quotedExtended = chopExtendedMark(attribute, "a quoted-string");
            value.isQuoted = true;
            if (!readPlainQuoted(scursor, send, value, closer)
                && !Detail::readQuoted(
                    scursor, send, &value.quoted, isCRLF, '"', '"', scope.memo(), Detail::OnFailure::DropOutputs)) {
                scursor = quote;
                skipToNextParameter(scursor, send);
                continue;
            }
        } else if (!readUnquotedEncodedWords(scursor, send, value) && !readLenientToken(scursor, send, value.token)) {
            skipToNextParameter(scursor, send);
            continue;
        }
        raw.append({attribute, value});

        eatCFWS(scursor, send, isCRLF);
        if (scursor != send && *scursor == ';') {
            ++scursor;
        }
    }
    return true;
}

// An attribute that names one section of a split value (RFC 2231 3): base "*" number, then "*"
// when the section is encoded.
struct SectionName
{
    QString base;
    int number = 0;
};

bool parseSectionName(const QString &attribute, SectionName &section)
{
    int end = attribute.size();
    if (end > 0 && attribute.at(end - 1) == QLatin1Char('*')) {
        --end;
    }
    int digitsStart = end;
    while (digitsStart > 0 && CharClasses::isDigit(attribute.at(digitsStart - 1).toLatin1())) {
        --digitsStart;
    }
    if (digitsStart == end || digitsStart == 0 || attribute.at(digitsStart - 1) != QLatin1Char('*')) {
        return false;
    }
    const QByteArray digits = attribute.mid(digitsStart, end - digitsStart).toLatin1();
    const char *cursor = digits.constData();
    parseDigits(cursor, cursor + digits.size(), section.number);
    section.base = attribute.left(digitsStart - 1);
    return true;
}

bool isExtended(const QString &attribute) { return attribute.endsWith(QLatin1Char('*')); }

// An RFC 2231 value is a token. Mailers also quote one; a quoted initial section is taken as
// RFC 2231 when it has the form of one (charset, language and text between two apostrophes), so
// that a quoted name with an apostrophe of its own stays as written.
bool isPercentEncoded(const QString &attribute, const RawValue &raw, bool initial)
{
    if (!raw.isQuoted) {
        return isExtended(attribute);
    }
    return raw.quotedExtended && (!initial || raw.quoted.count(QLatin1Char('\'')) >= 2);
}

// Turns the raw values of one call into text. The charset of the last RFC 2231 initial section
// applies to the encoded sections that follow it, as does the percent decoder, looked up once.
class ValueDecoder
{
public:
    explicit ValueDecoder(QByteArray &charset)
        : mCharset(charset)
    { }

    // The value of a parameter given whole, or the first section of a split one.
    void addInitial(const QString &attribute, const RawValue &raw)
    {
        // Encoded words inside quotes (RFC 2047 5 forbids them, mailers write them anyway) that
        // the quoted-string reader could not take. Text that already holds characters beyond
        // Latin-1 came from decoded words and would not survive another pass.
        if (raw.isQuoted && !raw.quotedPlain && raw.quoted.contains(QLatin1String("=?")) && isLatin1(raw.quoted)) {
            flush();
            mValue += Tarsk::decodeRFC2047String(raw.quoted.toLatin1(), &mCharset, QByteArray(), Tarsk::NoOption);
        } else if (isPercentEncoded(attribute, raw, true)) {
            const QByteArray bytes = raw.bytes();
            addExtendedInitial(bytes.constData(), bytes.size());
        } else {
            addPlain(raw);
        }
    }

    // A later section of a split value.
    void addContinuation(const QString &attribute, const RawValue &raw)
    {
        if (isPercentEncoded(attribute, raw, false)) {
            const QByteArray bytes = raw.bytes();
            addPercentEncoded(bytes.constData(), bytes.size());
        } else {
            addPlain(raw);
        }
    }

    // The value assembled so far; starts the next one.
    QString take()
    {
        flush();
        QString value;
        value.swap(mValue);
        return value;
    }

private:
    static bool isLatin1(const QString &text)
    {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    }

    void addPlain(const RawValue &raw)
    {
        flush();
        mValue += raw.text();
    }

    // extended-initial-value = [charset] "'" [language] "'" extended-other-values  (RFC 2231 7)
    void addExtendedInitial(const char *data, int length)
    {
        const char *const end = data + length;
        const char *const firstQuote = static_cast<const char *>(std::memchr(data, '\'', static_cast<size_t>(length)));
        if (!firstQuote) {
            VELMO_TOKENIZER_WARNING(QStringLiteral("No charset in extended-initial-value.Assuming \"iso-8859-1\"."));
            flush();
            mValue += QString::fromLatin1(data, length);
            return;
        }
        mCharset = QByteArray(data, static_cast<int>(firstQuote - data));
        const char *textStart = firstQuote + 1;
        const char *const secondQuote
            = static_cast<const char *>(std::memchr(textStart, '\'', static_cast<size_t>(end - textStart)));
        if (secondQuote) {
            textStart = secondQuote + 1;
        } else {
            VELMO_TOKENIZER_WARNING(QStringLiteral("No language in extended-initial-value.Trying to recover."));
        }
        // The bytes so far belong to the previous charset.
        flush();
        mTextCodec = codecForCharset(mCharset);
        // RFC 2231 allows the charset to be left out; such bytes are read as undeclared text.
        mUndeclared = !mTextCodec && mCharset.isEmpty();
        if (!mTextCodec && !mUndeclared) {
            VELMO_TOKENIZER_WARNING(
                QLatin1String("unknown Charset: \"") + QString::fromLatin1(mCharset) + QLatin1Char('"'));
        }
        addPercentEncoded(textStart, static_cast<int>(end - textStart));
    }

    // The bytes of all encoded sections in a row are converted together, so a character whose
    // bytes are split between two sections comes out whole.
    void addPercentEncoded(const char *data, int length)
    {
        if (!mTextCodec && !mUndeclared) {
            flush();
            mValue += QString::fromLatin1(data, length);
            return;
        }
        if (!mPercentCodec) {
            mPercentCodec = Tarsk::Codec::codecForName("x-velmo-rfc2231");
        }
        const qint64 bound = mPercentCodec->maxDecodedSizeFor(length);
        const int oldSize = mBytes.size();
        mBytes.resize(oldSize + static_cast<int>(qBound<qint64>(0, bound, INT_MAX / 2 - oldSize)));
        std::unique_ptr<Tarsk::Decoder> decoder(mPercentCodec->makeDecoder());
        char *out = mBytes.data() + oldSize;
        const char *const outEnd = mBytes.constData() + mBytes.size();
        if (!decoder->decode(data, data + length, out, outEnd) || !decoder->finish(out, outEnd)) {
            VELMO_TOKENIZER_WARNING(QLatin1String(mPercentCodec->name())
                + QLatin1String("codec lies about its maxDecodedSizeFor()\nresult may be truncated"));
        }
        mBytes.truncate(static_cast<int>(out - mBytes.constData()));
    }

    void flush()
    {
        if (!mBytes.isEmpty()) {
            if (mTextCodec) {
                mValue += toUnicode(mTextCodec, mBytes.constData(), mBytes.size());
            } else {
                appendUndeclaredText(mValue, mBytes.constData(), mBytes.size());
            }
            mBytes.clear();
        }
    }

    QByteArray &mCharset;
    QTextCodec *mTextCodec = nullptr;
    bool mUndeclared = false; // the percent-decoded bytes name no charset
    Tarsk::Codec *mPercentCodec = nullptr;
    QString mValue;
    // Percent-decoded bytes not yet converted with mTextCodec.
    QByteArray mBytes;
};

// The sections of one split value, in numeric order once sorted; a split value needs its
// section 0 (RFC 2231 3), without it the sections stand as parameters of their own.
struct SplitValue
{
    QVector<RawParameters::const_iterator> sections;
    QVector<int> numbers;
    bool hasInitial = false;
    bool done = false;
};

QString assemble(SplitValue &split, ValueDecoder &decoder)
{
    QVector<int> order(split.sections.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(
        order.begin(), order.end(), [&split](int a, int b) { return split.numbers[a] < split.numbers[b]; });
    bool first = true;
    for (int index : order) {
        const auto section = split.sections.at(index);
        if (first) {
            decoder.addInitial(section->attribute, section->value);
            first = false;
        } else {
            decoder.addContinuation(section->attribute, section->value);
        }
    }
    return decoder.take();
}

// Joins the sections of split values and decodes every value, visiting the attributes in order.
void assembleParameters(const RawParameters &raw, ParameterMap &result, QByteArray &charset)
{
    ValueDecoder decoder(charset);
    // Only an attribute with a '*' names a section or an extended value: most lists have none.
    if (std::none_of(
            raw.cbegin(), raw.cend(), [](const RawParameter &p) { return p.attribute.contains(QLatin1Char('*')); })) {
        for (const RawParameter &p : raw) {
            decoder.addInitial(p.attribute, p.value);
            result.insert(p.attribute, decoder.take());
        }
        return;
    }
    QHash<QString, SplitValue> splits;
    QVector<SectionName> sectionNames(raw.size());
    QVector<bool> isSection(raw.size());
    int index = 0;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it, ++index) {
        SectionName &section = sectionNames[index];
        isSection[index] = parseSectionName(it->attribute, section);
        if (isSection[index]) {
            SplitValue &split = splits[section.base];
            split.sections.append(it);
            split.numbers.append(section.number);
            split.hasInitial = split.hasInitial || section.number == 0;
        }
    }

    index = 0;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it, ++index) {
        if (isSection.at(index)) {
            const QString &base = sectionNames.at(index).base;
            SplitValue &split = splits[base];
            if (split.hasInitial) {
                if (!split.done) {
                    split.done = true;
                    result.insert(base, assemble(split, decoder));
                }
                continue;
            }
        }
        QString name = it->attribute;
        if (isExtended(name)) {
            name.chop(1);
        }
        decoder.addInitial(it->attribute, it->value);
        result.insert(name, decoder.take());
    }
}

} // namespace

bool readParameterList(
    const char *&scursor, const char *const send, ParameterMap &result, QByteArray &charset, bool isCRLF)
{
    RawParameters raw;
    if (!readRawParameters(scursor, send, raw, isCRLF)) {
        return false;
    }
    orderByAttribute(raw);
    assembleParameters(raw, result, charset);
    return true;
}

bool parseParameterListWithCharset(
    const char *&scursor, const char *const send, QMap<QString, QString> &result, QByteArray &charset, bool isCRLF)
{
    ParameterMap parameters;
    if (!readParameterList(scursor, send, parameters, charset, isCRLF)) {
        return false;
    }
    parameters.insertInto(result);
    return true;
}

bool parseParameterList(const char *&scursor, const char *const send, QMap<QString, QString> &result, bool isCRLF)
{
    QByteArray charset;
    return parseParameterListWithCharset(scursor, send, result, charset, isCRLF);
}

} // namespace HeaderParsing
} // namespace Velmo
