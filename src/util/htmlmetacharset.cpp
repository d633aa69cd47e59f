// SPDX-License-Identifier: LGPL-2.1-or-later

// HTML's prescan for a character encoding declaration (WHATWG HTML 13.2.3.2, "prescan a byte
// stream to determine its encoding"): a walk over the first 1024 bytes that looks into <meta>
// elements and steps over everything else.

#include "util/htmlmetacharset.h"

#include "util/codeclookup.h"

#include <QTextCodec>
#include <QVector>

#include <cstring>

namespace Velmo {

namespace {

constexpr int prescanLength = 1024;

bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char toLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

struct Attribute
{
    QByteArray name;
    QByteArray value;
};

class Prescan
{
public:
    Prescan(const char *data, int size)
        : m_p(data)
        , m_end(data + qMin(size, prescanLength))
    { }

    QByteArray charset();

private:
    bool startsWith(const char *text) const;
    bool startsWithIgnoringCase(const char *text) const;
    bool atTag() const;
    void skipPast(const char *text);
    void skipWhile(bool (*test)(char));
    bool nextAttribute(Attribute &attribute);
    void readAttributeValue(QByteArray &value);
    void skipAttributes();
    QByteArray metaCharset();

    const char *m_p;
    const char *const m_end;
};

bool Prescan::startsWith(const char *text) const
{
    const size_t length = strlen(text);
    return size_t(m_end - m_p) >= length && memcmp(m_p, text, length) == 0;
}

bool Prescan::startsWithIgnoringCase(const char *text) const
{
    const size_t length = strlen(text);
    return size_t(m_end - m_p) >= length && qstrnicmp(m_p, text, uint(length)) == 0;
}

// '<' and a letter, or "</" and a letter: a start or end tag.
bool Prescan::atTag() const
{
    const ptrdiff_t left = m_end - m_p;
    return *m_p == '<'
        && ((left >= 2 && isAsciiLetter(m_p[1])) || (left >= 3 && m_p[1] == '/' && isAsciiLetter(m_p[2])));
}

// Behind the next @p text, or at the end.
void Prescan::skipPast(const char *text)
{
    const size_t length = strlen(text);
    const void *found = memmem(m_p, size_t(m_end - m_p), text, length);
    m_p = found ? static_cast<const char *>(found) + length : m_end;
}

void Prescan::skipWhile(bool (*test)(char))
{
    while (m_p != m_end && test(*m_p)) {
        ++m_p;
    }
}

// "Get an attribute": a name and a value, both in lower case; false at the end of the tag.
bool Prescan::nextAttribute(Attribute &attribute)
{
    skipWhile([](char c) { return isSpace(c) || c == '/'; });
    if (m_p == m_end || *m_p == '>') {
        return false;
    }
    attribute.name.clear();
    attribute.value.clear();
    // A '=' that begins the name belongs to it.
    do {
        attribute.name.append(toLower(*m_p++));
    } while (m_p != m_end && *m_p != '=' && *m_p != '/' && *m_p != '>' && !isSpace(*m_p));
    skipWhile(isSpace);
    if (m_p == m_end || *m_p != '=') {
        return true;
    }
    ++m_p;
    skipWhile(isSpace);
    readAttributeValue(attribute.value);
    return true;
}

void Prescan::readAttributeValue(QByteArray &value)
{
    if (m_p == m_end || *m_p == '>') {
        return;
    }
    if (*m_p == '"' || *m_p == '\'') {
        const char quote = *m_p++;
        while (m_p != m_end && *m_p != quote) {
            value.append(toLower(*m_p++));
        }
        if (m_p != m_end) {
            ++m_p;
        }
        return;
    }
    while (m_p != m_end && *m_p != '>' && !isSpace(*m_p)) {
        value.append(toLower(*m_p++));
    }
}

void Prescan::skipAttributes()
{
    Attribute attribute;
    while (nextAttribute(attribute)) { }
}

// "Extracting a character encoding from a meta element": the value after the first
// "charset" that is followed by '=', in quotes or up to white space or ';'.
QByteArray charsetInContent(const QByteArray &content)
{
    for (int at = content.indexOf("charset"); at >= 0; at = content.indexOf("charset", at)) {
        at += 7;
        while (at < content.size() && isSpace(content.at(at))) {
            ++at;
        }
        if (at == content.size() || content.at(at) != '=') {
            continue;
        }
        ++at;
        while (at < content.size() && isSpace(content.at(at))) {
            ++at;
        }
        if (at == content.size()) {
            return QByteArray();
        }
        const char first = content.at(at);
        if (first == '"' || first == '\'') {
            const int close = content.indexOf(first, at + 1);
            return close < 0 ? QByteArray() : content.mid(at + 1, close - at - 1);
        }
        int stop = at;
        while (stop < content.size() && !isSpace(content.at(stop)) && content.at(stop) != ';') {
            ++stop;
        }
        return content.mid(at, stop - at);
    }
    return QByteArray();
}

// The charset that the attributes of a <meta> tag declare: a "charset" attribute, or the
// "content" of an http-equiv="content-type" (the first of each name counts).
QByteArray Prescan::metaCharset()
{
    bool gotPragma = false;
    bool needPragma = false;
    QByteArray charset;
    QVector<QByteArray> seen;
    Attribute attribute;
    while (nextAttribute(attribute)) {
        if (seen.contains(attribute.name)) {
            continue;
        }
        seen.append(attribute.name);
        if (attribute.name == "http-equiv") {
            gotPragma = gotPragma || attribute.value == "content-type";
        } else if (attribute.name == "content" && charset.isEmpty()) {
            charset = charsetInContent(attribute.value);
            needPragma = !charset.isEmpty();
        } else if (attribute.name == "charset") {
            charset = attribute.value;
            needPragma = false;
        }
    }
    return needPragma && !gotPragma ? QByteArray() : charset;
}

// A known charset, or empty; a document that reads as ASCII is in neither UTF-16 nor UTF-32.
QByteArray usableCharset(const QByteArray &charset)
{
    const QByteArray name = charset.trimmed();
    const QTextCodec *codec = name.isEmpty() ? nullptr : codecForCharset(name);
    if (!codec) {
        return QByteArray();
    }
    const int mib = codec->mibEnum();
    const bool wide = (mib >= 1013 && mib <= 1015) || (mib >= 1017 && mib <= 1019);
    return wide ? QByteArrayLiteral("UTF-8") : name;
}

QByteArray Prescan::charset()
{
    while (m_p != m_end) {
        if (startsWith("<!--")) {
            m_p += 2; // "<!-->" is a whole comment
            skipPast("-->");
        } else if (startsWithIgnoringCase("<meta") && m_end - m_p > 5 && (isSpace(m_p[5]) || m_p[5] == '/')) {
            m_p += 5;
            const QByteArray charset = usableCharset(metaCharset());
            if (!charset.isEmpty()) {
                return charset;
            }
        } else if (atTag()) {
            skipWhile([](char c) { return !isSpace(c) && c != '>'; });
            skipAttributes();
        } else if (startsWith("<!") || startsWith("</") || startsWith("<?")) {
            skipPast(">");
        } else {
            ++m_p;
        }
    }
    return QByteArray();
}

} // namespace

QByteArray htmlMetaCharset(const char *data, int size) { return Prescan(data, size).charset(); }

} // namespace Velmo
