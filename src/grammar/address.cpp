// SPDX-License-Identifier: LGPL-2.1-or-later
// The address grammar of RFC 5322 section 3.4 with the obsolete forms of section 4.4, read
// leniently. No function here backtracks further than to the start of the element it reads, and
// every entry point shares one scan memo among all the reads of its input (Detail::MemoScope), so
// the element readers never search again what an earlier element's search found, and a list is
// read in time linear in its length.
#include <velmo/headerparsing.h>
#include <velmo/util.h>

#include "grammar/charclasses.h"
#include "grammar/lexical_p.h"
#include "grammar/warnings.h"
#include "util/undeclaredcharset.h"

namespace Velmo {
namespace HeaderParsing {

namespace {

// domain-literal = [CFWS] "[" *([FWS] dtext) [FWS] "]" [CFWS]   (RFC 5322 3.4.1)
// The cursor stands behind the '['. A stray '[' inside is kept as text.
bool parseDomainLiteral(const char *&scursor, const char *const send, QString &result, bool isCRLF)
{
    QString literal;
    while (parseGenericQuotedString(scursor, send, literal, isCRLF, '[', ']')) {
        if (scursor[-1] == ']') {
            result = literal;
            return true;
        }
        if (scursor == send) {
            return false;
        }
        literal += QLatin1Char('[');
    }
    return false;
}

// RFC 822 names a mailbox by a comment behind its address: "user@example (John Doe)". Reads
// such a comment, if there is one, into @p name; false only for an unterminated comment.
bool parseTrailingCommentName(const char *&scursor, const char *const send, QString &name, bool isCRLF)
{
    while (scursor != send && CharClasses::isWhiteSpace(*scursor)) {
        ++scursor;
    }
    if (scursor == send || *scursor != '(') {
        return true;
    }
    ++scursor;
    return parseComment(scursor, send, name, isCRLF, true);
}

// A display name written as an escaped quoted string inside a phrase or comment keeps its
// quotes after decoding; those are not part of the name.
QString withoutSurroundingQuotes(const QString &name)
{
    if (name.isEmpty() || !name.startsWith(QLatin1Char('"')) || !name.endsWith(QLatin1Char('"'))) {
        return name;
    }
    return name.size() < 2 ? QString() : name.mid(1, name.size() - 2);
}

// The text of a local part as it is read. Pieces of ASCII that follow each other in the input
// (the atoms and dots of a dot-atom) are held as one range of it and become text together, when
// a piece of another kind comes or the text is asked for: a local part written as a dot-atom is
// one string, and a read that fails, as the try of a display name as an address does, makes none.
class LocalPartText
{
public:
    void addAscii(const char *begin, const char *end)
    {
        if (mRunBegin && mRunEnd == begin) {
            mRunEnd = end;
            return;
        }
        flush();
        mRunBegin = begin;
        mRunEnd = end;
    }

    // The text read so far, for pieces to be appended to.
    QString &text()
    {
        flush();
        return mText;
    }

private:
    void flush()
    {
        if (mRunBegin) {
            mText.append(QLatin1String(mRunBegin, static_cast<int>(mRunEnd - mRunBegin)));
            mRunBegin = nullptr;
        }
    }

    const char *mRunBegin = nullptr;
    const char *mRunEnd = nullptr;
    QString mText;
};

// Where a list of mailboxes or addresses ends: at the ';' that closes a group, or with the input
// of a header field, where a ';' separates members as a ',' does.
enum class ListEnd {
    Semicolon,
    EndOfInput,
};

// The members of a list, each read by @p parseMember and appended to @p members: CFWS and empty
// members (a ',' or ';' alone) between them are skipped, and nothing at all may separate two.
// True at the list's end (behind the closing ';'); false when a member does not read, or the
// input ends before the closing ';'.
template<typename Member, typename ParseMember>
bool parseList(const char *&scursor, const char *const send, QVector<Member> &members, ParseMember parseMember,
    ListEnd end, bool isCRLF)
{
    while (true) {
        eatCFWS(scursor, send, isCRLF);
        if (scursor == send) {
            return end == ListEnd::EndOfInput;
        }
        if (*scursor == ';' && end == ListEnd::Semicolon) {
            ++scursor;
            return true;
        }
        if (*scursor == ',' || *scursor == ';') {
            ++scursor;
            continue;
        }
        Member member;
        if (!parseMember(scursor, send, member, isCRLF)) {
            return false;
        }
        members.append(member);
    }
}

} // namespace

// domain = dot-atom / domain-literal / obs-domain   (RFC 5322 3.4.1)
// One trailing dot is accepted ("example.org."), as resolvers write fully qualified names.
bool parseDomain(const char *&scursor, const char *const send, QString &result, bool isCRLF)
{
    const Detail::MemoScope scope(scursor, send);
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    if (*scursor == '[') {
        ++scursor;
        return parseDomainLiteral(scursor, send, result, isCRLF);
    }

    // RFC 6532 3.2: a domain may be written in UTF-8.
    QPair<const char *, int> dotAtom;
    if (!Detail::readDotAtomText(scursor, send, dotAtom, isCRLF, true)) {
        return false;
    }
    if (scursor != send && *scursor == '.') {
        ++dotAtom.second;
        ++scursor;
    }
    result.clear();
    appendUndeclaredText(result, dotAtom.first, dotAtom.second);
    return true;
}

// obs-route = obs-domain-list ":"                                          (RFC 5322 4.4)
// obs-domain-list = *(CFWS / ",") "@" domain *("," [CFWS] ["@" domain])
bool parseObsRoute(const char *&scursor, const char *const send, QStringList &result, bool isCRLF, bool save)
{
    const Detail::MemoScope scope(scursor, send);
    while (scursor != send) {
        eatCFWS(scursor, send, isCRLF);
        if (scursor == send) {
            return false;
        }
        if (*scursor == ',') {
            ++scursor;
            if (save) {
                result.append(QString());
            }
            continue;
        }
        if (*scursor == ':') {
            ++scursor;
            if (save) {
                result.append(QString());
            }
            return true;
        }
        if (*scursor != '@') {
            return false;
        }
        ++scursor;

        QString domain;
        if (!parseDomain(scursor, send, domain, isCRLF)) {
            return false;
        }
        if (save) {
            result.append(domain);
        }

        eatCFWS(scursor, send, isCRLF);
        if (scursor == send) {
            return false;
        }
        if (*scursor == ':') {
            ++scursor;
            return true;
        }
        if (*scursor == ',') {
            ++scursor;
        }
    }
    return false;
}

// addr-spec = local-part "@" domain                          (RFC 5322 3.4.1)
// local-part = dot-atom / quoted-string / obs-local-part     (obs: CFWS between words and dots)
// Words and dots may follow each other in any order; CFWS between them is dropped.
bool parseAddrSpec(const char *&scursor, const char *const send, Types::AddrSpec &result, bool isCRLF)
{
    const Detail::MemoScope scope(scursor, send);
    LocalPartText localPart;
    while (scursor != send) {
        eatCFWS(scursor, send, isCRLF);
        if (scursor == send) {
            return false;
        }
        const char ch = *scursor++;
        switch (ch) {
        case '"':
            if (!parseGenericQuotedString(scursor, send, localPart.text(), isCRLF)) {
                return false;
            }
            break;
        case '.':
            localPart.addAscii(scursor - 1, scursor);
            break;
        case '@': {
            QString domain;
            if (!parseDomain(scursor, send, domain, isCRLF)) {
                return false;
            }
            result.localPart = localPart.text();
            result.domain = domain;
            return true;
        }
        default: {
            // RFC 6532 3.2: so may a local part.
            --scursor;
            QPair<const char *, int> atom;
            bool eightBit = false;
            if (!Detail::readAtom(scursor, send, atom, true, eightBit)) {
                return false;
            }
            if (!eightBit) {
                localPart.addAscii(atom.first, atom.first + atom.second);
            } else {
                appendUndeclaredText(localPart.text(), atom.first, atom.second);
            }
            break;
        }
        }
    }
    return false;
}

// angle-addr = [CFWS] "<" addr-spec ">" [CFWS] / obs-angle-addr   (RFC 5322 3.4)
// obs-angle-addr = [CFWS] "<" obs-route addr-spec ">" [CFWS]      (RFC 5322 4.4; route ignored)
bool parseAngleAddr(const char *&scursor, const char *const send, Types::AddrSpec &result, bool isCRLF)
{
    const Detail::MemoScope scope(scursor, send);
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send || *scursor != '<') {
        return false;
    }
    ++scursor;
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }

    if (*scursor == '@' || *scursor == ',') {
        VELMO_TOKENIZER_WARNING(QStringLiteral("obsolete source route found! ignoring."));
        QStringList route;
        if (!parseObsRoute(scursor, send, route, isCRLF, false) || scursor == send) {
            return false;
        }
    }

    Types::AddrSpec addrSpec;
    if (!parseAddrSpec(scursor, send, addrSpec, isCRLF)) {
        return false;
    }
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send || *scursor != '>') {
        return false;
    }
    ++scursor;
    result = addrSpec;
    return true;
}

namespace {

// An addr-spec written unquoted as the display name: "a@example.org <b@example.org>" is one
// mailbox with the address in angle brackets, as other readers take it, not two.
bool parseAngleAddrBehindName(const char *&scursor, const char *const send, Types::AddrSpec &result, bool isCRLF)
{
    const char *const behindName = scursor;
    eatCFWS(scursor, send, isCRLF);
    if (scursor != send && *scursor == '<' && parseAngleAddr(scursor, send, result, isCRLF)) {
        return true;
    }
    scursor = behindName;
    return false;
}

} // namespace

// mailbox = name-addr / addr-spec                 (RFC 5322 3.4)
// name-addr = [display-name] angle-addr
// plus the RFC 822 habit of a comment as the name: "addr-spec (name)", "<addr-spec> (name)".
bool parseMailbox(const char *&scursor, const char *const send, Types::Mailbox &result, bool isCRLF)
{
    const Detail::MemoScope scope(scursor, send);
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    const char *const start = scursor;

    Types::AddrSpec addrSpec;
    QString displayName;
    if (parseAddrSpec(scursor, send, addrSpec, isCRLF)) {
        Types::AddrSpec angleAddr;
        if (parseAngleAddrBehindName(scursor, send, angleAddr, isCRLF)) {
            result.setAddress(angleAddr);
            result.setName(addrSpec.asString());
            return true;
        }
        result.setAddress(addrSpec);
        if (!parseTrailingCommentName(scursor, send, displayName, isCRLF)) {
            return false;
        }
        result.setName(withoutSurroundingQuotes(displayName));
        return true;
    }

    scursor = start;
    const bool hasPhrase = parsePhrase(scursor, send, displayName, isCRLF);
    if (hasPhrase) {
        eatCFWS(scursor, send, isCRLF);
        if (scursor == send) {
            return false;
        }
    } else {
        displayName.clear();
        scursor = start;
    }

    if (!parseAngleAddr(scursor, send, addrSpec, isCRLF)) {
        return false;
    }
    result.setAddress(addrSpec);
    if (!hasPhrase && !parseTrailingCommentName(scursor, send, displayName, isCRLF)) {
        return false;
    }
    result.setName(withoutSurroundingQuotes(displayName));
    return true;
}

// group = display-name ":" [group-list] ";" [CFWS]      (RFC 5322 3.4)
// group-list = mailbox-list / CFWS / obs-group-list     (empty members are skipped)
bool parseGroup(const char *&scursor, const char *const send, Types::Address &result, bool isCRLF)
{
    const Detail::MemoScope scope(scursor, send);
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    QString groupName;
    if (!parsePhrase(scursor, send, groupName, isCRLF)) {
        return false;
    }
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send || *scursor != ':') {
        return false;
    }
    result.groupName = removeBidiControlChars(groupName);
    ++scursor;
    return parseList(scursor, send, result.mailboxes, parseMailbox, ListEnd::Semicolon, isCRLF);
}

// address = mailbox / group      (RFC 5322 3.4; a mailbox is tried first)
bool parseAddress(const char *&scursor, const char *const send, Types::Address &result, bool isCRLF)
{
    const Detail::MemoScope scope(scursor, send);
    eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    const char *const start = scursor;

    Types::Mailbox mailbox;
    if (parseMailbox(scursor, send, mailbox, isCRLF)) {
        result.groupName.clear();
        result.mailboxes.append(mailbox);
        return true;
    }

    scursor = start;
    Types::Address group;
    if (!parseGroup(scursor, send, group, isCRLF)) {
        return false;
    }
    result.groupName = group.groupName;
    result.mailboxes = group.mailboxes;
    return true;
}

// address-list = (address *("," address)) / obs-addr-list     (RFC 5322 3.4)
// obs-addr-list = *([CFWS] ",") address *("," [address / CFWS])   (RFC 5322 4.4)
// ';' and nothing at all are accepted as separators too.
bool parseAddressList(const char *&scursor, const char *const send, QVector<Types::Address> &result, bool isCRLF)
{
    const Detail::MemoScope scope(scursor, send);
    return parseList(scursor, send, result, parseAddress, ListEnd::EndOfInput, isCRLF);
}

} // namespace HeaderParsing
} // namespace Velmo
