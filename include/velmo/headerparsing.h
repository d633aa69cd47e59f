// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file headerparsing.h The header grammar of RFC 5322 (with the obsolete forms of RFC 822),
 * RFC 2045, RFC 2047 and RFC 2231, and the scanning of heads.
 *
 * Every grammar function takes a cursor and an end pointer: it reads from the cursor, never at or
 * beyond the end, and on success leaves the cursor behind what it read. The isCRLF flag says
 * whether line breaks in the input are CR LF.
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

/** The value with every fold (a line break and the white space around it) replaced by one blank. */
VELMO_EXPORT QByteArray unfoldHeader(const char *header, size_t headerSize);
VELMO_EXPORT QByteArray unfoldHeader(const QByteArray &header);
/** A complete header line with LF breaks inserted where it is longer than 78 bytes. */
VELMO_EXPORT QByteArray foldHeader(const QByteArray &header);
/** The unfolded value of the first field called @p name in the head @p src; empty when absent. */
VELMO_EXPORT QByteArray extractHeader(const QByteArray &src, const QByteArray &name);

namespace HeaderParsing {

enum ParseTokenFlag {
    TokenStrict = 0, ///< RFC 2045 token characters only
    TokenEightBitOk = 1, ///< bytes 0x80-0xFF are accepted
    TokenSlashOk = 2, ///< '/' is accepted
};
Q_DECLARE_FLAGS(ParseTokenFlags, ParseTokenFlag)

// Lexical primitives (RFC 5322 section 3.2)

/** Skips white space and comments. */
VELMO_EXPORT void eatCFWS(const char *&scursor, const char *const send, bool isCRLF);
VELMO_EXPORT bool parseAtom(const char *&scursor, const char *const send, QByteArray &result, bool allow8Bit = false);
VELMO_EXPORT bool parseAtom(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool allow8Bit = false);
VELMO_EXPORT bool parseToken(
    const char *&scursor, const char *const send, QByteArray &result, ParseTokenFlags flags = TokenStrict);
VELMO_EXPORT bool parseToken(const char *&scursor, const char *const send, QPair<const char *, int> &result,
    ParseTokenFlags flags = TokenStrict);
/** Reads the inside of a quoted string or one level of a comment; the cursor starts behind the opener. */
VELMO_EXPORT bool parseGenericQuotedString(const char *&scursor, const char *const send, QString &result, bool isCRLF,
    const char openChar = '"', const char closeChar = '"');
/** Reads a comment; the cursor starts behind the '('. */
VELMO_EXPORT bool parseComment(
    const char *&scursor, const char *const send, QString &result, bool isCRLF = false, bool reallySave = true);
VELMO_EXPORT bool parsePhrase(const char *&scursor, const char *const send, QString &result, bool isCRLF = false);
VELMO_EXPORT bool parseDotAtom(const char *&scursor, const char *const send, QByteArray &result, bool isCRLF = false);
/** Reads decimal digits into @p result (saturating at INT_MAX); returns how many were read. */
VELMO_EXPORT int parseDigits(const char *&scursor, const char *const send, int &result);

// Encoded words (RFC 2047); the cursor stands on the '?' behind the '='.

VELMO_EXPORT bool parseEncodedWord(const char *&scursor, const char *const send, QString &result, QByteArray &language,
    QByteArray &usedCS, const QByteArray &defaultCS = QByteArray(), bool forceCS = false);

// Addresses (RFC 5322 sections 3.4 and 4.4)

VELMO_EXPORT bool parseDomain(const char *&scursor, const char *const send, QString &result, bool isCRLF = false);
VELMO_EXPORT bool parseObsRoute(
    const char *&scursor, const char *const send, QStringList &result, bool isCRLF = false, bool save = false);
VELMO_EXPORT bool parseAddrSpec(
    const char *&scursor, const char *const send, Types::AddrSpec &result, bool isCRLF = false);
VELMO_EXPORT bool parseAngleAddr(
    const char *&scursor, const char *const send, Types::AddrSpec &result, bool isCRLF = false);
VELMO_EXPORT bool parseMailbox(
    const char *&scursor, const char *const send, Types::Mailbox &result, bool isCRLF = false);
VELMO_EXPORT bool parseGroup(const char *&scursor, const char *const send, Types::Address &result, bool isCRLF = false);
VELMO_EXPORT bool parseAddress(
    const char *&scursor, const char *const send, Types::Address &result, bool isCRLF = false);
VELMO_EXPORT bool parseAddressList(
    const char *&scursor, const char *const send, QVector<Types::Address> &result, bool isCRLF = false);

// Parameter lists (RFC 2045, RFC 2231)

VELMO_EXPORT bool parseParameterList(
    const char *&scursor, const char *const send, QMap<QString, QString> &result, bool isCRLF = false);
VELMO_EXPORT bool parseParameterListWithCharset(const char *&scursor, const char *const send,
    QMap<QString, QString> &result, QByteArray &charset, bool isCRLF = false);

// Date and time (RFC 5322 section 3.3, RFC 822)

VELMO_EXPORT bool parseTime(const char *&scursor, const char *const send, int &hour, int &min, int &sec,
    long &secsEastOfGMT, bool &timeZoneKnown, bool isCRLF = false);
VELMO_EXPORT bool parseDateTime(const char *&scursor, const char *const send, QDateTime &result, bool isCRLF = false);
/** The fallback for the layout "dd/MM/yy HH:mm:ss". */
VELMO_EXPORT bool parseQDateTime(const char *&scursor, const char *const send, QDateTime &result, bool isCRLF = false);

// Heads (RFC 5322 section 2.2)

/**
 * Turns the first field of @p head into a header object (owned by the caller) and removes it,
 * with its continuation lines and final LF, from @p head. When the first line is no field,
 * @p head is cleared and null is returned.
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
