// SPDX-License-Identifier: LGPL-2.1-or-later

// Files posted in several yEnc articles (yEnc 1.3, multi-part): each article holds one part,
// "=ybegin part=N line=L size=S name=F", "=ypart begin=B end=E", the encoded bytes, "=yend".

#include <velmo/content.h>
#include <velmo/partial.h>

#include <algorithm>

namespace Velmo {

namespace {

struct YencPart
{
    QByteArray name;
    qint64 size = -1;
    qint64 begin = 1; // 1-based, as written
    qint64 end = -1;
    QByteArray data;
};

// The decimal value of "key=" in @p line, looked for before "name=", which runs to the line end;
// -1 when absent.
qint64 keyValue(const QByteArray &line, const char *key)
{
    const QByteArray pattern = QByteArray(key) + '=';
    const int nameAt = line.indexOf("name=");
    int at = 0;
    while ((at = line.indexOf(pattern, at)) >= 0 && (nameAt < 0 || at < nameAt)) {
        if (at == 0 || line.at(at - 1) == ' ') {
            qint64 value = 0;
            int p = at + pattern.size();
            const int digits = p;
            while (p < line.size() && line.at(p) >= '0' && line.at(p) <= '9' && value < (qint64(1) << 40)) {
                value = value * 10 + (line.at(p++) - '0');
            }
            return p > digits ? value : -1;
        }
        at += pattern.size();
    }
    return -1;
}

// The line that starts at @p begin, without its line end; @p next is set past it.
QByteArray lineAt(const QByteArray &text, int begin, int *next)
{
    int end = text.indexOf('\n', begin);
    *next = end < 0 ? text.size() : end + 1;
    end = end < 0 ? text.size() : end;
    if (end > begin && text.at(end - 1) == '\r') {
        --end;
    }
    return text.mid(begin, end - begin);
}

// The yEnc encoding: each byte is written plus 42, and "=" escapes a byte written plus 64 more.
void decodeLine(const QByteArray &line, QByteArray &out)
{
    for (int i = 0; i < line.size(); ++i) {
        char c = line.at(i);
        if (c == '=') {
            if (++i == line.size()) {
                break;
            }
            c = char(line.at(i) - 64);
        }
        out.append(char(c - 42));
    }
}

bool readPart(const QByteArray &text, YencPart &part)
{
    int at = text.startsWith("=ybegin ") ? 0 : text.indexOf("\n=ybegin ");
    if (at < 0) {
        return false;
    }
    at += text.at(at) == '\n' ? 1 : 0;
    int next = 0;
    const QByteArray header = lineAt(text, at, &next);
    const int nameAt = header.indexOf("name=");
    part.size = keyValue(header, "size");
    if (nameAt < 0 || part.size < 0) {
        return false;
    }
    part.name = header.mid(nameAt + 5).trimmed();
    part.end = part.size;
    QByteArray line = lineAt(text, next, &next);
    if (line.startsWith("=ypart ")) {
        part.begin = keyValue(line, "begin");
        part.end = keyValue(line, "end");
        if (part.begin < 1 || part.end < part.begin || part.end > part.size) {
            return false;
        }
        line = lineAt(text, next, &next);
    }
    for (;;) {
        if (line.startsWith("=yend")) {
            return part.data.size() == part.end - part.begin + 1;
        }
        if (next >= text.size() && line.isEmpty()) {
            return false; // no trailer
        }
        decodeLine(line, part.data);
        if (part.data.size() > part.end - part.begin + 1) {
            return false;
        }
        line = lineAt(text, next, &next);
    }
}

} // namespace

YencFile rejoinYencFile(const QVector<Content *> &articles)
{
    QVector<YencPart> parts;
    for (Content *article : articles) {
        YencPart part;
        if (article && readPart(article->decodedContent(), part)) {
            parts.append(part);
        }
    }
    YencFile file;
    if (parts.isEmpty()) {
        return file;
    }
    file.name = parts.first().name;
    file.size = parts.first().size;
    std::stable_sort(
        parts.begin(), parts.end(), [](const YencPart &a, const YencPart &b) { return a.begin < b.begin; });
    QByteArray data;
    qint64 next = 1; // the first byte not yet covered
    for (const YencPart &part : parts) {
        if (part.name != file.name || part.size != file.size || part.begin < next) {
            continue; // another file, or a part given twice
        }
        if (part.begin > next) {
            return file; // a part is missing
        }
        data.append(part.data);
        next = part.end + 1;
    }
    file.complete = next == file.size + 1;
    if (file.complete) {
        file.data = data;
    }
    return file;
}

} // namespace Velmo
