// SPDX-License-Identifier: LGPL-2.1-or-later

// List fields: RFC 2369 (the URL fields), RFC 2919 (List-Id), RFC 8058 (one-click unsubscription).

#include <velmo/headers.h>
#include <velmo/mailinglist.h>
#include <velmo/message.h>

namespace Velmo {

namespace {

// The value of the first field named @p name as received (RFC 2047 words are not decoded: URLs
// have none); empty when absent.
QByteArray rawValue(Message *message, const char *name)
{
    const Headers::Base *h = message->headerByType(name);
    return h ? h->as7BitString(false) : QByteArray();
}

// The end of the comment (RFC 5322 3.2.2) that opens at @p begin, nested ones included.
int skipComment(const QByteArray &value, int begin)
{
    int depth = 0;
    for (int i = begin; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return value.size();
}

// The angle-bracketed URLs of an RFC 2369 field; @p sawNo tells whether the value outside
// brackets and comments is "NO" (List-Post, RFC 2369 3.4).
QList<QUrl> urlsOf(const QByteArray &value, bool *sawNo = nullptr)
{
    QList<QUrl> urls;
    QByteArray outside;
    for (int i = 0; i < value.size();) {
        const char c = value.at(i);
        if (c == '(') {
            i = skipComment(value, i);
        } else if (c == '<') {
            int end = value.indexOf('>', i + 1);
            end = end < 0 ? value.size() : end;
            QByteArray url = value.mid(i + 1, end - i - 1);
            url.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
            const QUrl parsed(QString::fromUtf8(url), QUrl::TolerantMode);
            if (parsed.isValid() && !parsed.scheme().isEmpty()) {
                urls.append(parsed);
            }
            i = end + 1;
        } else {
            outside.append(c);
            ++i;
        }
    }
    if (sawNo) {
        *sawNo = outside.trimmed().compare("NO", Qt::CaseInsensitive) == 0;
    }
    return urls;
}

// list-id-header = "List-ID:" [phrase] "<" list-id ">" (RFC 2919 3)
void readListId(Message *message, MailingList &list)
{
    const Headers::Base *h = message->headerByType("List-Id");
    if (!h) {
        return;
    }
    const QString value = h->asUnicodeString();
    const int open = value.lastIndexOf(QLatin1Char('<'));
    const int close = value.indexOf(QLatin1Char('>'), open + 1);
    if (open < 0 || close < 0) {
        list.id = value.trimmed().toUtf8();
        return;
    }
    list.id = value.mid(open + 1, close - open - 1).trimmed().toUtf8();
    QString description = value.left(open).trimmed();
    if (description.size() >= 2 && description.startsWith(QLatin1Char('"')) && description.endsWith(QLatin1Char('"'))) {
        description = description.mid(1, description.size() - 2);
    }
    list.description = description;
}

} // namespace

bool MailingList::isEmpty() const
{
    return id.isEmpty() && description.isEmpty() && post.isEmpty() && postingAllowed && unsubscribe.isEmpty()
        && subscribe.isEmpty() && help.isEmpty() && owner.isEmpty() && archive.isEmpty();
}

QUrl MailingList::oneClickUnsubscribeUrl() const
{
    if (oneClickUnsubscribe) {
        for (const QUrl &url : unsubscribe) {
            if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
                return url;
            }
        }
    }
    return QUrl();
}

MailingList MailingList::fromMessage(Message *message)
{
    MailingList list;
    if (!message) {
        return list;
    }
    readListId(message, list);
    bool no = false;
    list.post = urlsOf(rawValue(message, "List-Post"), &no);
    list.postingAllowed = !no;
    list.unsubscribe = urlsOf(rawValue(message, "List-Unsubscribe"));
    list.subscribe = urlsOf(rawValue(message, "List-Subscribe"));
    list.help = urlsOf(rawValue(message, "List-Help"));
    list.owner = urlsOf(rawValue(message, "List-Owner"));
    list.archive = urlsOf(rawValue(message, "List-Archive"));
    // RFC 8058 3.1: exactly this key and value.
    list.oneClickUnsubscribe = rawValue(message, "List-Unsubscribe-Post").trimmed() == "List-Unsubscribe=One-Click";
    list.oneClickUnsubscribe = list.oneClickUnsubscribe && !list.oneClickUnsubscribeUrl().isEmpty();
    return list;
}

} // namespace Velmo
