// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file headerparsing.h The header grammar of RFC 5322 (with the obsolete forms of RFC 822),
 * RFC 2045, RFC 2047 and RFC 2231, and the scanning of heads.
 *
 * Every grammar function takes a cursor and an end pointer: it reads from the cursor, never at or
 * beyond the end, and on success leaves the cursor behind what it read. On failure the cursor
 * may stand anywhere between its start and the end, so a caller that tries another production
 * from the same place saves the cursor and restores it. The isCRLF flag says whether line breaks
 * in the input are CR LF. Any byte sequence is valid input: what does not match the grammar
 * makes a function return false.
 *
 * Bytes above 0x7F outside encoded words declare no charset: where a function accepts them they
 * are read as UTF-8 when they are valid UTF-8, else in the charset that detection guesses (see
 * setCharsetDetectionEnabled()), else as ISO-8859-1.
 */

#include <velmo/types.h>
#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QDateTime>
#include <QFlags>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>

namespace Velmo {

namespace Headers {
class Base;
}

/**
 * The value with every fold (a line break and the white space around it) replaced by one blank
 * (RFC 5322 2.2.3); a break at the start or the end goes with its white space. White space here
 * includes CR and the Latin-1 blanks NEL and NBSP, and a continuation line that begins with a
 * blank written in quoted-printable ("=20", "=09") counts as folded too. Empty, with a warning,
 * for input longer than a QByteArray holds (about 2 GiB).
 */
VELMO_EXPORT QByteArray unfoldHeader(const char *header, size_t headerSize);
/** \overload */
VELMO_EXPORT QByteArray unfoldHeader(const QByteArray &header);
/**
 * A complete header line ("Name: value") folded with LF breaks so that its lines are at most 78
 * bytes long (RFC 5322 2.1.1) where the text allows. A break goes in front of a single blank
 * that text follows, so unfoldHeader() gives the value back unchanged; the blank after a comma
 * or semicolon outside a quoted string is preferred. The first word of the value stays on the
 * line of the name, a word longer than a line is never cut, and line breaks already in
 * @p header are kept. A line of at most 78 bytes, or one without a colon or with nothing behind
 * it, is returned as it is; a folded line too long for a QByteArray gives an empty result, with a
 * warning.
 */
VELMO_EXPORT QByteArray foldHeader(const QByteArray &header);
/**
 * The value of the first field called @p name in the head @p src, unfolded: the name is
 * compared ignoring ASCII case, blanks may stand before the colon (RFC 5322 4.5.3), and one blank
 * after the colon is dropped. Empty when the field is absent or its value is empty. Every line
 * of @p src is searched up to its first NUL byte, so pass the head alone, not a whole message.
 */
VELMO_EXPORT QByteArray extractHeader(const QByteArray &src, const QByteArray &name);

namespace HeaderParsing {

/** What parseToken() accepts besides the token characters of RFC 2045 section 5.1. */
enum ParseTokenFlag {
    TokenStrict = 0, ///< RFC 2045 token characters only
    TokenEightBitOk = 1, ///< bytes 0x80-0xFF are accepted
    TokenSlashOk = 2, ///< '/' is accepted
};
/** A combination of ParseTokenFlag values. */
Q_DECLARE_FLAGS(ParseTokenFlags, ParseTokenFlag)

// Lexical primitives (RFC 5322 section 3.2)

/**
 * Skips white space (SP, HTAB, CR, LF) and comments, nested ones included (CFWS, RFC 5322
 * 3.2.2). An unterminated comment is not skipped: the cursor stops on its '('.
 */
VELMO_EXPORT void eatCFWS(const char *&scursor, const char *const send, bool isCRLF);
/**
 * Reads an atom, 1*atext (RFC 5322 3.2.3), without the CFWS around it, into @p result; with
 * @p allow8Bit, bytes 0x80-0xFF belong to it too. False, with @p result and the cursor
 * unchanged, when the cursor stands on no atom character.
 */
VELMO_EXPORT bool parseAtom(const char *&scursor, const char *const send, QByteArray &result, bool allow8Bit = false);
/**
 * \overload
 * @p result points into the input and gives the length of the atom; on failure it is the
 * cursor with length 0.
 */
VELMO_EXPORT bool parseAtom(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool allow8Bit = false);
/**
 * Reads a token (RFC 2045 5.1: printable US-ASCII except SP and the tspecials), widened by
 * @p flags, into @p result. False, with @p result and the cursor unchanged, when the cursor
 * stands on no token character.
 */
VELMO_EXPORT bool parseToken(
    const char *&scursor, const char *const send, QByteArray &result, ParseTokenFlags flags = TokenStrict);
/**
 * \overload
 * @p result points into the input and gives the length of the token; on failure it is the
 * cursor with length 0.
 */
VELMO_EXPORT bool parseToken(const char *&scursor, const char *const send, QPair<const char *, int> &result,
    ParseTokenFlags flags = TokenStrict);
/**
 * Reads the inside of a quoted string (RFC 5322 3.2.4) and appends its text to @p result; the
 * cursor starts behind the opening @p openChar and ends behind the closing @p closeChar. Quoted
 * pairs are unescaped, folds become their white space, and RFC 2047 encoded words are decoded
 * (mailers write them in quoted names although RFC 2047 5(3) forbids it). Another @p openChar
 * also ends the read, with the cursor behind it, which lets a caller count nesting. False when
 * the input ends first: the cursor is then at the end and the text read so far is appended.
 */
VELMO_EXPORT bool parseGenericQuotedString(const char *&scursor, const char *const send, QString &result, bool isCRLF,
    const char openChar = '"', const char closeChar = '"');
/**
 * Reads a comment (RFC 5322 3.2.2) with its nested comments; the cursor starts behind the '('
 * and ends behind the matching ')'. With @p reallySave the text, inner parentheses included,
 * is appended to @p result; without it @p result is not touched. False for an unterminated
 * comment: the cursor then stands behind the last inner comment that was closed (or where it
 * started), and @p result may hold part of the text.
 */
VELMO_EXPORT bool parseComment(
    const char *&scursor, const char *const send, QString &result, bool isCRLF = false, bool reallySave = true);
/**
 * Reads a phrase (RFC 5322 3.2.5 with obs-phrase of 4.1: words, dots and CFWS) and appends its
 * text to @p result, the words separated by one blank. Encoded words are decoded (RFC 2047 6.2:
 * adjacent ones are joined without the blank between them) and comments are dropped; 8-bit
 * atoms are accepted. The cursor ends behind the last word. Behind a first word, an unterminated
 * quoted string still adds its text, and an unterminated comment ends the phrase before it.
 * False when no word stands at the cursor: white space in front is not skipped (a comment is),
 * and a dot cannot begin a phrase.
 */
VELMO_EXPORT bool parsePhrase(const char *&scursor, const char *const send, QString &result, bool isCRLF = false);
/**
 * Reads a dot-atom (RFC 5322 3.2.3) after any CFWS and appends it to @p result; no CFWS may
 * stand around its dots, and a final dot is left in the input. False, with @p result
 * unchanged and the cursor behind the CFWS, when no atom follows.
 */
VELMO_EXPORT bool parseDotAtom(const char *&scursor, const char *const send, QByteArray &result, bool isCRLF = false);
/**
 * Reads decimal digits into @p result (0 when there are none; saturating at INT_MAX, however
 * many digits follow); returns how many were read.
 */
VELMO_EXPORT int parseDigits(const char *&scursor, const char *const send, int &result);

// Encoded words (RFC 2047); the cursor stands on the '?' behind the '='.

/**
 * Reads one encoded word, "=?" charset ["*" language] "?" encoding "?" text "?=" (RFC 2047 2,
 * the language suffix of RFC 2231 5), from the '?' behind its '='. On success @p result holds
 * the decoded text, @p language the language (empty when none) and @p usedCS the charset the
 * text was read in: the word's own charset, or @p defaultCS when the word names none or
 * @p forceCS is set, or "ISO-8859-1" when that one is empty or unknown. False when the cursor
 * stands on no '?', when the word has no end (the cursor is then at the end of the input) or
 * when its encoding is unknown (RFC 2047 4 defines B and Q; the cursor is then behind the
 * word); the outputs are not touched then.
 */
VELMO_EXPORT bool parseEncodedWord(const char *&scursor, const char *const send, QString &result, QByteArray &language,
    QByteArray &usedCS, const QByteArray &defaultCS = QByteArray(), bool forceCS = false);

// Addresses (RFC 5322 sections 3.4 and 4.4)

/**
 * Reads a domain (RFC 5322 3.4.1) after any CFWS into @p result: a dot-atom, in which UTF-8 is
 * accepted (RFC 6532 3.2) and one final dot is kept ("example.org."), or a domain literal,
 * stored without its brackets. False, with @p result unchanged, when there is neither or the
 * literal is unterminated.
 */
VELMO_EXPORT bool parseDomain(const char *&scursor, const char *const send, QString &result, bool isCRLF = false);
/**
 * Reads an obsolete source route, "@a,@b:" (obs-route, RFC 5322 4.4); the cursor ends behind the
 * ':'. With @p save each domain is appended to @p result, and an empty string for each empty
 * element of the list; appended entries stay when the read fails. False when the route has no
 * ':', a domain does not read, or it holds something other than "@" domain and commas.
 */
VELMO_EXPORT bool parseObsRoute(
    const char *&scursor, const char *const send, QStringList &result, bool isCRLF = false, bool save = false);
/**
 * Reads an addr-spec, local-part "@" domain (RFC 5322 3.4.1, with the obs-local-part of 4.4:
 * CFWS, and words and dots in any order), into @p result: the local part unquoted, the domain
 * as parseDomain() reads it. UTF-8 is accepted in both (RFC 6532 3.2). The local part may be
 * empty. False, with @p result unchanged, when no "@" and domain follow a readable local
 * part.
 */
VELMO_EXPORT bool parseAddrSpec(
    const char *&scursor, const char *const send, Types::AddrSpec &result, bool isCRLF = false);
/**
 * Reads an angle-addr, "<" addr-spec ">" after any CFWS (RFC 5322 3.4), into @p result; an
 * obsolete route in front of the addr-spec (RFC 5322 4.4) is skipped. The cursor ends behind the
 * '>'. False, with @p result unchanged, for anything else, the null path "<>" included.
 */
VELMO_EXPORT bool parseAngleAddr(
    const char *&scursor, const char *const send, Types::AddrSpec &result, bool isCRLF = false);
/**
 * Reads a mailbox (RFC 5322 3.4) into @p result: a display name and an angle-addr, or a bare
 * addr-spec or angle-addr, which may be named by a comment behind it in the RFC 822 way
 * ("jd@example.org (John Doe)"). Quotes around the whole name and bidirectional override
 * characters are removed from it. False when no address can be read (@p result unchanged), or
 * when the naming comment is unterminated (the address is stored, the name is not).
 */
VELMO_EXPORT bool parseMailbox(
    const char *&scursor, const char *const send, Types::Mailbox &result, bool isCRLF = false);
/**
 * Reads a group, display-name ":" [mailbox list] ";" (RFC 5322 3.4): the name goes to
 * @p result.groupName (without bidirectional override characters) and the members are appended
 * to @p result.mailboxes; empty members between commas are skipped. False when the name or the
 * ':' is missing, a member does not read, or the ';' never comes; what was read stays in
 * @p result.
 */
VELMO_EXPORT bool parseGroup(const char *&scursor, const char *const send, Types::Address &result, bool isCRLF = false);
/**
 * Reads an address (RFC 5322 3.4): a mailbox, tried first, is appended to @p result.mailboxes
 * and clears the group name; a group replaces both. False, with @p result unchanged, when
 * neither reads.
 */
VELMO_EXPORT bool parseAddress(
    const char *&scursor, const char *const send, Types::Address &result, bool isCRLF = false);
/**
 * Reads an address list (RFC 5322 3.4, with the empty elements of obs-addr-list in 4.4) up to
 * the end of the input and appends its addresses to @p result. Commas, semicolons and nothing at
 * all are accepted between addresses. An empty input is an empty list and reads. False when an
 * address does not read: the addresses before it stay appended.
 */
VELMO_EXPORT bool parseAddressList(
    const char *&scursor, const char *const send, QVector<Types::Address> &result, bool isCRLF = false);

// Parameter lists (RFC 2045, RFC 2231)

/**
 * Reads a MIME parameter list, *(";" attribute "=" value) (RFC 2045 5.1), up to the end of the
 * input and inserts the parameters into @p result, which keeps its other entries. Keys are the
 * attribute names in lower case; values are decoded: quoted strings unquoted, RFC 2231
 * extended values percent-decoded in their charset (an unknown charset leaves the text as
 * written), split
 * values (RFC 2231 3) joined in numeric order when their section 0 is present, and the encoded
 * words that mailers put in values decoded. Of a name given twice the last value counts, an
 * extended or split value winning over a plain one. A missing ';' is tolerated, and a value
 * that cannot be read is dropped up to the next ';'. False, with @p result unchanged, when an
 * attribute or its '=' is missing.
 */
VELMO_EXPORT bool parseParameterList(
    const char *&scursor, const char *const send, QMap<QString, QString> &result, bool isCRLF = false);
/**
 * parseParameterList() that also stores in @p charset the charset that the list's RFC 2231
 * values or encoded words name (of several, the one read last); @p charset is not touched when
 * none names one.
 */
VELMO_EXPORT bool parseParameterListWithCharset(const char *&scursor, const char *const send,
    QMap<QString, QString> &result, QByteArray &charset, bool isCRLF = false);

// Date and time (RFC 5322 section 3.3, RFC 822)

/**
 * Reads a time of day, hour ":" minute [":" second], and its zone (RFC 5322 3.3, with CFWS
 * anywhere and the named and military zones of RFC 822 5 and RFC 5322 4.3). The numbers are not
 * range-checked. @p secsEastOfGMT is the zone's offset; @p timeZoneKnown is false for "-0000"
 * (RFC 5322 3.3: the local zone is unknown), for an unknown zone name (offset 0) and when
 * no zone or a year (the ctime layout) follows. False when the hour, the ':' or the minute is
 * missing, a ':' has no second behind it, a numeric zone is not "+HHMM" or "+HH:MM", or what
 * follows is no zone at all.
 */
VELMO_EXPORT bool parseTime(const char *&scursor, const char *const send, int &hour, int &min, int &sec,
    long &secsEastOfGMT, bool &timeZoneKnown, bool isCRLF = false);
/**
 * Reads a date-time (RFC 5322 3.3 and the obsolete forms of 4.3) into @p result, with the
 * zone's offset from UTC. Also read: "month day[,] year time" and the ctime layout "month day
 * time year". The day of the week is skipped, not checked; two-digit years are 1950-2049 and
 * three-digit ones count from 1900; a missing time is midnight UTC. False, with @p result
 * invalid, for anything else, for dates that do not exist and for years before 1900 or after
 * 9999.
 */
VELMO_EXPORT bool parseDateTime(const char *&scursor, const char *const send, QDateTime &result, bool isCRLF = false);
/**
 * Reads the numeric layout "dd/MM/yy HH:mm:ss" that some clients write, years meaning 20yy, into
 * @p result as local time. The cursor is left behind the CFWS in front of the date, not behind
 * it. False, with @p result invalid, when the text has another layout.
 */
VELMO_EXPORT bool parseQDateTime(const char *&scursor, const char *const send, QDateTime &result, bool isCRLF = false);

// Heads (RFC 5322 section 2.2)

/**
 * Turns the first field of @p head into a header object and removes it, with its continuation
 * lines and final LF, from @p head. The object is owned by the caller: of the class that
 * createHeader() gives for the name (ignoring case), or a Headers::Generic for any other name;
 * one blank after the colon is skipped and the rest of the value is unfolded and parsed (a value
 * longer than 128 MiB is not read: the header stays empty, with a warning). When the first line
 * is no field ("name:", blanks allowed before the colon), @p head is cleared and null is
 * returned.
 */
VELMO_EXPORT Headers::Base *extractFirstHeader(QByteArray &head);
/**
 * Splits received @p content into @p header and @p body (both replaced; @p content may be one of
 * them). The head ends at the first empty line, which belongs to neither: @p header keeps its
 * final LF and @p body is exactly the bytes after the empty line, further empty lines included.
 * A line that is neither a field ("name:", blanks allowed before the colon) nor a continuation
 * ends the head too and begins the body, with no empty line between; so content whose first line
 * is no field has an empty head and is all body. Content without either, or whose only empty line
 * is its last, is all head. A UTF-8 byte order mark and an mbox "From " line in front of the
 * first field stay in the head. Never fails; every byte sequence splits somewhere.
 */
VELMO_EXPORT void extractHeaderAndBody(const QByteArray &content, QByteArray &header, QByteArray &body);

} // namespace HeaderParsing
} // namespace Velmo

Q_DECLARE_OPERATORS_FOR_FLAGS(Velmo::HeaderParsing::ParseTokenFlags)
