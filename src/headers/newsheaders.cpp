// SPDX-License-Identifier: LGPL-2.1-or-later
// The news headers of RFC 5536 and RFC 5537: Newsgroups, Followup-To, Control, and the
// Mail-Copies-To convention of news readers.
#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include "headers/charsetcache.h"
#include "headers/headers_p.h"
#include "headers/headvalue_p.h"
#include "headers/linebreaks_p.h"

#include <algorithm>

namespace Velmo {
namespace Headers {

namespace {

// RFC 5536 3.1.4 allows any white space between names; VT and FF are seen in the wild.
bool isNewsWhiteSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

void eatNewsCFWS(const char *&scursor, const char *const send, bool isCRLF)
{
    for (;;) {
        HeaderParsing::eatCFWS(scursor, send, isCRLF);
        if (scursor == send || (*scursor != '\v' && *scursor != '\f')) {
            return;
        }
        ++scursor;
    }
}

// Reads up to the next white space (or, with @p stopAtComma, comma) or the end.
QByteArray parseNewsWord(const char *&scursor, const char *const send, bool stopAtComma)
{
    const char *const start = scursor;
    while (scursor != send && !isNewsWhiteSpace(*scursor) && !(stopAtComma && *scursor == ',')) {
        ++scursor;
    }
    return QByteArray(start, int(scursor - start));
}

// The names of @p groups that a 7-bit head can hold as they are; RFC 5536 3.1.4 allows names
// beyond ASCII only in a UTF-8 head (RFC 6532). The others are left out with a warning; false
// when there were any.
bool keepWritableGroups(const char *header, QVector<QByteArray> &groups)
{
    const auto end = std::remove_if(
        groups.begin(), groups.end(), [header](const QByteArray &name) { return !fitsHeadAsIs(header, name, 1); });
    const bool all = end == groups.end();
    groups.erase(end, groups.end());
    return all;
}

} // namespace

// --- Newsgroups ---

Newsgroups::Newsgroups()
    : Generics::Structured(new NewsgroupsPrivate)
{ }

Newsgroups::~Newsgroups() = default;

VELMO_HEADER_TYPE_IMPL(Newsgroups, "Newsgroups")

QByteArray Newsgroups::as7BitString(bool withHeaderType) const
{
    if (isEmpty()) {
        return {};
    }
    Q_D(const Newsgroups);
    // The names go unbroken by commas; a list longer than a line holds (998 bytes, RFC 5322
    // 2.1.1) gets a blank behind each comma, where the head can be folded (RFC 5536 3.1.4).
    qint64 length = typeIntro().size();
    for (const QByteArray &name : d->groups) {
        length += name.size() + 1;
    }
    const QByteArray separator = length > 998 ? QByteArrayLiteral(", ") : QByteArrayLiteral(",");
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    for (int i = 0; i < d->groups.size(); ++i) {
        if (i > 0) {
            rv += separator;
        }
        rv += blankLineBreaks(d->groups.at(i));
    }
    return rv;
}

// Group names are UTF-8 (RFC 5536 3.1.4), so the charset argument has no use here.
bool Newsgroups::fromUnicodeString(const QString &s, const QByteArray &charset)
{
    Q_UNUSED(charset);
    Q_D(Newsgroups);
    const QByteArray utf8 = s.toUtf8();
    const bool ok = parseValue(utf8.constData(), size_t(utf8.size()));
    d->encCS = internCharsetName(QByteArrayLiteral("UTF-8"));
    return keepWritableGroups(type(), d->groups) && ok;
}

QString Newsgroups::asUnicodeString() const { return QString::fromUtf8(as7BitString(false)); }

void Newsgroups::clear()
{
    Q_D(Newsgroups);
    d->groups.clear();
}

bool Newsgroups::isEmpty() const
{
    Q_D(const Newsgroups);
    return d->groups.isEmpty();
}

QVector<QByteArray> Newsgroups::groups() const
{
    Q_D(const Newsgroups);
    return d->groups;
}

void Newsgroups::setGroups(const QVector<QByteArray> &groups)
{
    Q_D(Newsgroups);
    d->groups = groups;
    keepWritableGroups(type(), d->groups);
}

bool Newsgroups::isCrossposted() const
{
    Q_D(const Newsgroups);
    return d->groups.size() >= 2;
}

// Newsgroups = newsgroup-list   (RFC 5536 3.1.4)
// newsgroup-list = [FWS] newsgroup-name [FWS] *( "," [FWS] newsgroup-name [FWS] )
// Read without any grammar for the names: each is the run up to white space or a comma.
bool Newsgroups::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    clear();
    Q_D(Newsgroups);
    for (;;) {
        eatNewsCFWS(scursor, send, isCRLF);
        if (scursor != send && *scursor == ',') {
            ++scursor;
        }
        eatNewsCFWS(scursor, send, isCRLF);
        if (scursor == send) {
            return true;
        }
        d->groups.append(parseNewsWord(scursor, send, true));
    }
}

// --- FollowUpTo ---

FollowUpTo::FollowUpTo() = default;
FollowUpTo::~FollowUpTo() = default;
VELMO_HEADER_TYPE_IMPL(FollowUpTo, "Followup-To")

// --- Control ---

Control::Control()
    : Generics::Structured(new ControlPrivate)
{ }

Control::~Control() = default;

VELMO_HEADER_TYPE_IMPL(Control, "Control")

QByteArray Control::as7BitString(bool withHeaderType) const
{
    if (isEmpty()) {
        return {};
    }
    Q_D(const Control);
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    rv += blankLineBreaks(d->name);
    if (!d->parameter.isEmpty()) {
        rv += ' ';
        rv += blankLineBreaks(d->parameter);
    }
    return rv;
}

void Control::clear()
{
    Q_D(Control);
    d->name.clear();
    d->parameter.clear();
}

bool Control::isEmpty() const
{
    Q_D(const Control);
    return d->name.isEmpty();
}

QByteArray Control::controlType() const
{
    Q_D(const Control);
    return d->name;
}

QByteArray Control::parameter() const
{
    Q_D(const Control);
    return d->parameter;
}

bool Control::isCancel() const
{
    Q_D(const Control);
    return d->name.compare(QByteArrayLiteral("cancel"), Qt::CaseInsensitive) == 0;
}

void Control::setCancel(const QByteArray &msgid)
{
    Q_D(Control);
    // "cancel" and a blank share the line with the identifier.
    if (!fitsHeadAsIs(type(), msgid, 7)) {
        return;
    }
    d->name = QByteArrayLiteral("cancel");
    d->parameter = msgid;
}

// control-command = verb *( WSP argument )   (RFC 5537 5; the arguments are kept as written)
bool Control::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    clear();
    Q_D(Control);
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    if (scursor == send) {
        return false;
    }
    d->name = parseNewsWord(scursor, send, false);
    HeaderParsing::eatCFWS(scursor, send, isCRLF);
    d->parameter = QByteArray(scursor, int(send - scursor));
    scursor = send;
    return true;
}

// --- MailCopiesTo ---

MailCopiesTo::MailCopiesTo()
    : Generics::AddressList(new MailCopiesToPrivate)
{ }

MailCopiesTo::~MailCopiesTo() = default;

VELMO_HEADER_TYPE_IMPL(MailCopiesTo, "Mail-Copies-To")

QByteArray MailCopiesTo::as7BitString(bool withHeaderType) const
{
    Q_D(const MailCopiesTo);
    QByteArray rv = withHeaderType ? typeIntro() : QByteArray();
    if (!AddressList::isEmpty()) {
        rv += AddressList::as7BitString(false);
    } else if (d->alwaysCopy) {
        rv += "poster";
    } else if (d->neverCopy) {
        rv += "nobody";
    }
    return rv;
}

QString MailCopiesTo::asUnicodeString() const
{
    Q_D(const MailCopiesTo);
    if (!AddressList::isEmpty()) {
        return AddressList::asUnicodeString();
    }
    if (d->alwaysCopy) {
        return QStringLiteral("poster");
    }
    if (d->neverCopy) {
        return QStringLiteral("nobody");
    }
    return {};
}

void MailCopiesTo::clear()
{
    Q_D(MailCopiesTo);
    AddressList::clear();
    d->alwaysCopy = false;
    d->neverCopy = false;
}

bool MailCopiesTo::isEmpty() const
{
    Q_D(const MailCopiesTo);
    return AddressList::isEmpty() && !d->alwaysCopy && !d->neverCopy;
}

bool MailCopiesTo::alwaysCopy() const
{
    Q_D(const MailCopiesTo);
    return !AddressList::isEmpty() || d->alwaysCopy;
}

void MailCopiesTo::setAlwaysCopy()
{
    Q_D(MailCopiesTo);
    clear();
    d->alwaysCopy = true;
}

bool MailCopiesTo::neverCopy() const
{
    Q_D(const MailCopiesTo);
    return d->neverCopy;
}

void MailCopiesTo::setNeverCopy()
{
    Q_D(MailCopiesTo);
    clear();
    d->neverCopy = true;
}

// The keywords stand alone, without white space or comments around them; anything else is an
// address list.
bool MailCopiesTo::parse(const char *&scursor, const char *const send, bool isCRLF)
{
    clear();
    Q_D(MailCopiesTo);
    const QByteArray value = QByteArray::fromRawData(scursor, int(send - scursor));
    if (value.compare(QByteArrayLiteral("never"), Qt::CaseInsensitive) == 0
        || value.compare(QByteArrayLiteral("nobody"), Qt::CaseInsensitive) == 0) {
        d->neverCopy = true;
        return true;
    }
    if (value.compare(QByteArrayLiteral("always"), Qt::CaseInsensitive) == 0
        || value.compare(QByteArrayLiteral("poster"), Qt::CaseInsensitive) == 0) {
        d->alwaysCopy = true;
        return true;
    }
    return AddressList::parse(scursor, send, isCRLF);
}

} // namespace Headers
} // namespace Velmo
