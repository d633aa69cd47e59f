// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/encoders.h"
#include "grammar/typedinput.h"
#include "grammar/warnings.h"
#include "headers/charsetcache.h"
#include "headers/headers_p.h"
#include "headers/headvalue_p.h"
#include "headers/linebreaks_p.h"

#include <velmo/headerparsing.h>
#include <velmo/util.h>

namespace Velmo {
namespace Headers {
namespace Generics {

// ---- Token ----

Token::Token()
    : Structured(new TokenPrivate)
{ }

Token::Token(TokenPrivate *dd)
    : Structured(dd)
{ }

Token::~Token() = default;

QByteArray Token::as7BitString(bool withHeaderType) const
{
    Q_D(const Token);
    if (isEmpty()) {
        return {};
    }
    QByteArray result;
    if (withHeaderType) {
        result = typeIntro();
    }
    result += blankLineBreaks(d->token);
    return result;
}

void Token::clear()
{
    Q_D(Token);
    d->token.clear();
}

bool Token::isEmpty() const
{
    Q_D(const Token);
    return d->token.isEmpty();
}

QByteArray Token::token() const
{
    Q_D(const Token);
    return d->token;
}

void Token::setToken(const QByteArray &t)
{
    Q_D(Token);
    if (!fitsHeadAsIs(type(), t, 0)) {
        return;
    }
    d->token = t;
}

// token = 1*<any (US-ASCII) CHAR except SPACE, CTLs, or tspecials>     (RFC 2045 5.1)
bool Token::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(Token);
    clear(); // virtual, so a subclass forgets its own state as well
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    QPair<const char *, int> maybeToken;
    if (!HeaderParsing::parseToken(scursor, send, maybeToken, HeaderParsing::TokenStrict)) {
        return false;
    }
    d->token = QByteArray(maybeToken.first, maybeToken.second);
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor != send) {
        VELMO_TOKENIZER_WARNING(QStringLiteral("trailing garbage after token in header allowing only a single token!"));
    }
    return true;
}

// ---- PhraseList ----

namespace {

// True when the phrase reader gives back @p phrase from @p raw, reading all of it.
bool readsBackAsPhrase(const QByteArray &raw, const QString &phrase)
{
    const char *cursor = raw.constData();
    const char *const end = cursor + raw.size();
    QString read;
    return HeaderParsing::parsePhrase(cursor, end, read, false) && cursor == end && read == phrase;
}

// Plain printable ASCII (TAB and other controls too, except CR and LF) with no "=?" that the
// reader would take for the start of an encoded word.
bool isPlainAsciiPhrase(const QString &phrase)
{
    for (const QChar c : phrase) {
        const ushort u = c.unicode();
        if (u == 0 || u > 0x7f || u == '\r' || u == '\n') {
            return false;
        }
    }
    return !phrase.contains(QLatin1String("=?"));
}

// One element of the list, written so that it reads back whole: atoms as they are, other ASCII
// text as a quoted-string (a comma in it would otherwise split the element), and anything holding
// non-ASCII text or a line break as an encoded word. Encoded words may not stand inside a
// quoted-string (RFC 2047 5(3)), so in that form every word holding a special is encoded too.
// Blanks at the ends or in runs, and control characters, outside the encoded word would still be
// lost; only then are the quotes put around it, which this library's reader accepts.
QByteArray encodeKeyword(const QString &phrase, const QByteArray &charset, int column)
{
    if (isPlainAsciiPhrase(phrase)) {
        QByteArray raw = phrase.toLatin1();
        if (!readsBackAsPhrase(raw, phrase)) {
            addQuotes(raw, true);
        }
        return raw;
    }
    QByteArray encoded = encodeWordsInText(phrase, charset, true, column);
    if (!readsBackAsPhrase(encoded, phrase)) {
        encoded.prepend('"');
        encoded.append('"');
    }
    return encoded;
}

} // namespace

PhraseList::PhraseList()
    : Structured(new PhraseListPrivate)
{ }

PhraseList::PhraseList(PhraseListPrivate *dd)
    : Structured(dd)
{ }

PhraseList::~PhraseList() = default;

QByteArray PhraseList::as7BitString(bool withHeaderType) const
{
    Q_D(const PhraseList);
    if (isEmpty()) {
        return {};
    }
    QByteArray result;
    if (withHeaderType) {
        result = typeIntro();
    }
    for (int i = 0; i < d->phraseList.count(); ++i) {
        if (i > 0) {
            result += ", ";
        }
        result += encodeKeyword(d->phraseList.at(i), d->encCS, i == 0 ? typeIntro().size() : 0);
    }
    return result;
}

// The text is a list as a user types it (and as asUnicodeString() writes it): commas separate
// the phrases, quotes may hold one with a comma. Nothing is decoded.
bool PhraseList::fromUnicodeString(const QString &s, const QByteArray &charset)
{
    Q_D(PhraseList);
    d->encCS = internCharsetName(charset);
    d->phraseList = parseTypedPhraseList(s);
    return true;
}

QString PhraseList::asUnicodeString() const
{
    Q_D(const PhraseList);
    return d->phraseList.join(QStringLiteral(", "));
}

void PhraseList::clear()
{
    Q_D(PhraseList);
    d->phraseList.clear();
}

bool PhraseList::isEmpty() const
{
    Q_D(const PhraseList);
    return d->phraseList.isEmpty();
}

QStringList PhraseList::phrases() const
{
    Q_D(const PhraseList);
    return d->phraseList;
}

// keywords = "Keywords:" phrase *("," phrase) CRLF                     (RFC 5322 3.6.5)
// Empty elements between commas are skipped; a bad element ends the list, keeping the ones before.
bool PhraseList::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(PhraseList);
    d->phraseList.clear();
    while (scursor != send) {
        HeaderParsing::eatCFWS(scursor, send, isCRLF);
        while (scursor != send && *scursor == ',') {
            ++scursor;
            HeaderParsing::eatCFWS(scursor, send, isCRLF);
        }
        if (scursor == send) {
            return true;
        }
        QString maybePhrase;
        if (!HeaderParsing::parsePhrase(scursor, send, maybePhrase, isCRLF)) {
            return false;
        }
        d->phraseList.append(maybePhrase);
        HeaderParsing::eatCFWS(scursor, send, isCRLF);
        if (scursor == send) {
            return true;
        }
        if (*scursor == ',') {
            ++scursor;
        }
    }
    return true;
}

// ---- DotAtom ----

DotAtom::DotAtom()
    : Structured(new DotAtomPrivate)
{ }

DotAtom::DotAtom(DotAtomPrivate *dd)
    : Structured(dd)
{ }

DotAtom::~DotAtom() = default;

QByteArray DotAtom::as7BitString(bool withHeaderType) const
{
    Q_D(const DotAtom);
    if (isEmpty()) {
        return {};
    }
    QByteArray result;
    if (withHeaderType) {
        result = typeIntro();
    }
    result += d->dotAtom;
    return result;
}

QString DotAtom::asUnicodeString() const
{
    Q_D(const DotAtom);
    return QString::fromLatin1(d->dotAtom);
}

void DotAtom::clear()
{
    Q_D(DotAtom);
    d->dotAtom.clear();
}

bool DotAtom::isEmpty() const
{
    Q_D(const DotAtom);
    return d->dotAtom.isEmpty();
}

// dot-atom = [CFWS] dot-atom-text [CFWS]                               (RFC 5322 3.2.3)
// A value with no dot-atom leaves the old one in place.
bool DotAtom::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    Q_D(DotAtom);
    QByteArray maybeDotAtom;
    if (!HeaderParsing::parseDotAtom(scursor, send, maybeDotAtom, isCRLF)) {
        return false;
    }
    d->dotAtom = maybeDotAtom;
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor != send) {
        VELMO_TOKENIZER_WARNING(
            QStringLiteral("trailing garbage after dot-atom in header allowing only a single dot-atom!"));
    }
    return true;
}

} // namespace Generics

Keywords::Keywords() = default;
Keywords::~Keywords() = default;
VELMO_HEADER_TYPE_IMPL(Keywords, "Keywords")

MIMEVersion::MIMEVersion() = default;
MIMEVersion::~MIMEVersion() = default;
VELMO_HEADER_TYPE_IMPL(MIMEVersion, "MIME-Version")

} // namespace Headers
} // namespace Velmo
