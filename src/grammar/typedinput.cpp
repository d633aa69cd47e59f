// SPDX-License-Identifier: LGPL-2.1-or-later
#include "grammar/typedinput.h"

#include "util/logging.h"

#include <cstring>

namespace Velmo {

namespace {

bool isSpace(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n');
}

bool isOneOf(QChar ch, const char *set)
{
    return ch.unicode() < 0x80 && ch.unicode() != 0 && std::strchr(set, char(ch.unicode()));
}

// The characters that end an atom of an address (RFC 5322 3.2.3 specials but the dot).
bool isAddressDelimiter(QChar ch) { return isSpace(ch) || isOneOf(ch, "()<>[]:;@\\,\""); }

// The text of an address-list field as the user typed it, walked construct by construct: a
// quoted string, a comment (nested), an angle-addr, a domain literal, a backslash pair, or one
// character. Separators inside a construct belong to it. A quoted string left open runs to the
// end; a bracket or parenthesis left open is one character, so that the elements after it still
// read. Where each construct closes is found once, in three passes over the text, so that walking
// it costs no more than reading it, whatever is left open.
class TypedText
{
public:
    explicit TypedText(const QString &text)
        : s(text)
        , mClosing(text.size(), -1)
    {
        findClosingCharacters();
        findClosingParentheses();
    }

    int size() const { return s.size(); }
    QChar at(int i) const { return s.at(i); }
    QString mid(int from, int to) const { return s.mid(from, to - from); }

    // The index behind the construct that begins at @p i, within [i, end).
    int skip(int i, int end) const
    {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\')) {
            return qMin(i + 2, end);
        }
        const int close = mClosing.at(i);
        if (close >= 0 && close <= end) {
            return close;
        }
        return c == QLatin1Char('"') ? end : i + 1;
    }

    // The first index in [from, end) of a character of @p stops outside every construct.
    int find(int from, int end, const char *stops) const
    {
        for (int i = from; i < end; i = skip(i, end)) {
            if (isOneOf(s.at(i), stops)) {
                return i;
            }
        }
        return end;
    }

    // The range without the white space at its ends.
    void trim(int &from, int &to) const
    {
        while (from < to && isSpace(s.at(from))) {
            ++from;
        }
        while (to > from && isSpace(s.at(to - 1))) {
            --to;
        }
    }

    // True when the construct [from, to) is closed by @p close.
    bool isClosed(int from, int to, QChar close) const { return to - from >= 2 && s.at(to - 1) == close; }

    // The characters of [from, to) with backslash escapes resolved.
    QString unescaped(int from, int to) const
    {
        QString rv;
        for (int i = from; i < to; ++i) {
            if (s.at(i) == QLatin1Char('\\') && i + 1 < to) {
                ++i;
            }
            rv += s.at(i);
        }
        return rv;
    }

    // A phrase as shown: quotes removed, escapes resolved, comments dropped, white space runs
    // made one blank, no blank at the ends.
    QString phrase(int from, int to) const
    {
        QString rv;
        bool blank = false;
        const auto append = [&](const QString &text) {
            if (blank && !rv.isEmpty()) {
                rv += QLatin1Char(' ');
            }
            blank = false;
            rv += text;
        };
        for (int i = from; i < to;) {
            const QChar c = s.at(i);
            const int next = skip(i, to);
            if (isSpace(c) || c == QLatin1Char('(')) {
                blank = true;
            } else if (c == QLatin1Char('"')) {
                append(unescaped(i + 1, isClosed(i, next, QLatin1Char('"')) ? next - 1 : next));
            } else {
                append(unescaped(i, next));
            }
            i = next;
        }
        return rv;
    }

    // The text of the comment [from, to), as a name.
    QString commentText(int from, int to) const
    {
        return unescaped(from + 1, isClosed(from, to, QLatin1Char(')')) ? to - 1 : to).simplified();
    }

private:
    // A character preceded by an odd run of backslashes is escaped (RFC 5322 quoted-pair); the run
    // never reaches back over the opening character, so this holds wherever a construct begins.
    bool isEscaped(int i, int backslashesBefore) const { return i > 0 && backslashesBefore % 2 == 1; }

    // The closing quote, bracket of a domain literal or angle bracket: the next one that is not
    // escaped (an angle-addr holds no '>' of its own).
    void findClosingCharacters()
    {
        QVector<bool> escaped(s.size());
        int backslashes = 0;
        for (int i = 0; i < s.size(); ++i) {
            escaped[i] = isEscaped(i, backslashes);
            backslashes = s.at(i) == QLatin1Char('\\') ? backslashes + 1 : 0;
        }
        int quote = -1;
        int bracket = -1;
        int angle = -1;
        for (int i = s.size() - 1; i >= 0; --i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('"')) {
                mClosing[i] = quote;
            } else if (c == QLatin1Char('[')) {
                mClosing[i] = bracket;
            } else if (c == QLatin1Char('<')) {
                mClosing[i] = angle;
            }
            if (!escaped.at(i)) {
                quote = c == QLatin1Char('"') ? i + 1 : quote;
                bracket = c == QLatin1Char(']') ? i + 1 : bracket;
                angle = c == QLatin1Char('>') ? i + 1 : angle;
            }
        }
    }

    // Comments nest (RFC 5322 3.2.2); quotes mean nothing inside them.
    void findClosingParentheses()
    {
        QVector<int> open;
        int backslashes = 0;
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (!isEscaped(i, backslashes)) {
                if (c == QLatin1Char('(')) {
                    open.append(i);
                } else if (c == QLatin1Char(')') && !open.isEmpty()) {
                    mClosing[open.takeLast()] = i + 1;
                }
            }
            backslashes = c == QLatin1Char('\\') ? backslashes + 1 : 0;
        }
    }

    const QString &s;
    // For a '"', '[', '(' or '<': the index behind its closing character, or -1.
    QVector<int> mClosing;
};

// local-part = dot-atom / quoted-string, quoted parts and atoms mixed as obs-local-part allows.
bool readLocalPart(const TypedText &t, int from, int to, QString &localPart)
{
    localPart.clear();
    for (int i = from; i < to;) {
        const QChar c = t.at(i);
        const int next = t.skip(i, to);
        if (c == QLatin1Char('"')) {
            if (!t.isClosed(i, next, QLatin1Char('"'))) {
                return false;
            }
            localPart += t.unescaped(i + 1, next - 1);
        } else if (c == QLatin1Char('(')) {
            // a comment
        } else if (isAddressDelimiter(c)) {
            return false;
        } else {
            localPart += c;
        }
        i = next;
    }
    return !localPart.isEmpty();
}

// domain = dot-atom / domain-literal; non-ASCII labels are kept and written as A-labels.
bool readDomain(const TypedText &t, int from, int to, QString &domain)
{
    if (from < to && t.at(from) == QLatin1Char('[')) {
        if (t.skip(from, to) != to || !t.isClosed(from, to, QLatin1Char(']'))) {
            return false;
        }
        domain = t.unescaped(from + 1, to - 1).trimmed();
        return !domain.isEmpty();
    }
    bool labelStart = true;
    for (int i = from; i < to; ++i) {
        const QChar c = t.at(i);
        if (isAddressDelimiter(c) || (c == QLatin1Char('.') && labelStart)) {
            return false;
        }
        labelStart = c == QLatin1Char('.');
    }
    domain = t.mid(from, to);
    return from < to;
}

// addr-spec = local-part "@" domain, after an optional obsolete route "@a,@b:".
bool readAddrSpec(const TypedText &t, int from, int to, Types::AddrSpec &addrSpec)
{
    t.trim(from, to);
    if (from < to && t.at(from) == QLatin1Char('@')) {
        from = t.find(from, to, ":") + 1;
        t.trim(from, to);
    }
    int at = -1;
    for (int i = from; i < to; i = t.skip(i, to)) {
        if (t.at(i) == QLatin1Char('@')) {
            at = i;
        }
    }
    if (at < 0) {
        return false;
    }
    int localEnd = at;
    int domainStart = at + 1;
    t.trim(from, localEnd);
    t.trim(domainStart, to);
    return readLocalPart(t, from, localEnd, addrSpec.localPart) && readDomain(t, domainStart, to, addrSpec.domain);
}

// name-addr = [display-name] angle-addr, with an RFC 822 comment behind as the name when none
// stands in front.
bool readNameAddr(const TypedText &t, int from, int angle, int to, Types::Mailbox &mailbox)
{
    const int close = t.skip(angle, to);
    Types::AddrSpec addrSpec;
    if (!t.isClosed(angle, close, QLatin1Char('>')) || !readAddrSpec(t, angle + 1, close - 1, addrSpec)) {
        return false;
    }
    QString name = t.phrase(from, angle);
    for (int i = close; i < to; i = t.skip(i, to)) {
        if (t.at(i) == QLatin1Char('(')) {
            if (name.isEmpty()) {
                name = t.commentText(i, t.skip(i, to));
            }
        } else if (!isSpace(t.at(i))) {
            return false;
        }
    }
    mailbox.setName(name);
    mailbox.setAddress(addrSpec);
    return true;
}

// addr-spec [comment], or words followed by an addr-spec: "Name Surname name@example.org".
bool readBareAddress(const TypedText &t, int from, int to, Types::Mailbox &mailbox)
{
    int addressStart = -1;
    int addressEnd = -1;
    int comment = -1;
    for (int i = from; i < to;) {
        if (isSpace(t.at(i))) {
            ++i;
            continue;
        }
        if (t.at(i) == QLatin1Char('(')) {
            if (addressStart >= 0 && comment < 0) {
                comment = i;
            }
            i = t.skip(i, to);
            continue;
        }
        const int wordStart = i;
        while (i < to && !isSpace(t.at(i)) && t.at(i) != QLatin1Char('(')) {
            i = t.skip(i, to);
        }
        addressStart = wordStart;
        addressEnd = i;
        comment = -1;
    }
    Types::AddrSpec addrSpec;
    if (addressStart < 0 || !readAddrSpec(t, addressStart, addressEnd, addrSpec)) {
        return false;
    }
    QString name = t.phrase(from, addressStart);
    if (name.isEmpty() && comment >= 0) {
        name = t.commentText(comment, t.skip(comment, to));
    }
    mailbox.setName(name);
    mailbox.setAddress(addrSpec);
    return true;
}

bool readMailbox(const TypedText &t, int from, int to, Types::Mailbox &mailbox)
{
    const int angle = t.find(from, to, "<");
    return angle < to ? readNameAddr(t, from, angle, to, mailbox) : readBareAddress(t, from, to, mailbox);
}

// The elements that did not read, reported once for the whole text: hostile text may hold a
// great many.
struct LeftOut
{
    int count = 0;
    QString first;

    void add(const QString &element)
    {
        if (count++ == 0) {
            first = element.size() > 80 ? element.left(80) + QStringLiteral("...") : element;
        }
    }
};

// Reads the mailbox in [from, to) into @p mailboxes, or notes it in @p leftOut.
void readMailboxInto(const TypedText &t, int from, int to, QVector<Types::Mailbox> &mailboxes, LeftOut &leftOut)
{
    Types::Mailbox mailbox;
    if (readMailbox(t, from, to, mailbox)) {
        mailboxes.append(mailbox);
        return;
    }
    t.trim(from, to);
    leftOut.add(t.mid(from, to));
}

int skipSeparators(const TypedText &t, int pos, const char *separators)
{
    while (pos < t.size() && (isSpace(t.at(pos)) || isOneOf(t.at(pos), separators))) {
        ++pos;
    }
    return pos;
}

// group = display-name ":" [group-list] ";"; @p pos stands behind the colon and ends behind the
// semicolon, or at the end of the text.
void readGroupMembers(const TypedText &t, int &pos, QVector<Types::Mailbox> &members, LeftOut &leftOut)
{
    for (;;) {
        pos = skipSeparators(t, pos, ",");
        if (pos >= t.size()) {
            return;
        }
        if (t.at(pos) == QLatin1Char(';')) {
            ++pos;
            return;
        }
        const int end = t.find(pos, t.size(), ",;");
        readMailboxInto(t, pos, end, members, leftOut);
        pos = end;
    }
}

} // namespace

bool parseTypedAddressList(const QString &text, QVector<Types::Address> &result)
{
    const TypedText t(text);
    LeftOut leftOut;
    for (int pos = skipSeparators(t, 0, ",;"); pos < t.size(); pos = skipSeparators(t, pos, ",;")) {
        const int stop = t.find(pos, t.size(), ",;:");
        Types::Address address;
        if (stop < t.size() && t.at(stop) == QLatin1Char(':')) {
            address.groupName = t.phrase(pos, stop);
            if (address.groupName.isEmpty()) {
                leftOut.add(QStringLiteral(":"));
            }
            pos = stop + 1;
            readGroupMembers(t, pos, address.mailboxes, leftOut);
        } else {
            readMailboxInto(t, pos, stop, address.mailboxes, leftOut);
            pos = stop;
        }
        if (address.groupName.isEmpty()) {
            // A mailbox, or the members of a group without a name, one by one.
            for (const Types::Mailbox &mailbox : qAsConst(address.mailboxes)) {
                result.append({QString(), {mailbox}});
            }
        } else {
            result.append(address);
        }
    }
    if (leftOut.count > 0) {
        qCWarning(VELMO_LOG).nospace() << "Address input: " << leftOut.count
                                       << " element(s) are not addresses and were left out, the first: "
                                       << leftOut.first;
    }
    return leftOut.count == 0;
}

QStringList parseTypedPhraseList(const QString &text)
{
    const TypedText t(text);
    QStringList rv;
    for (int pos = 0; pos < t.size();) {
        const int end = t.find(pos, t.size(), ",");
        const QString phrase = t.phrase(pos, end);
        if (!phrase.isEmpty()) {
            rv.append(phrase);
        }
        pos = end + 1;
    }
    return rv;
}

} // namespace Velmo
