// SPDX-License-Identifier: LGPL-2.1-or-later

// HTML tokenization (HTML Living Standard 13.2.5), reduced to what text extraction needs: text,
// start tags with their attributes, end tags. The cursor only moves forward.

#include "reading/htmltokenizer_p.h"

#include "reading/htmlentities_p.h"

namespace Velmo {
namespace Html {

namespace {

bool isSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

bool isAsciiAlpha(QChar c)
{
    const ushort u = c.unicode() | 0x20;
    return u >= 'a' && u <= 'z';
}

QChar asciiLower(QChar c)
{
    const ushort u = c.unicode();
    return u >= 'A' && u <= 'Z' ? QChar(ushort(u | 0x20)) : c;
}

// Elements whose contents are not markup (13.2.5.2-13.2.5.5); the references of the first two
// are decoded (RCDATA).
bool isRawTextElement(const QString &name, bool *withReferences)
{
    *withReferences = name == QLatin1String("title") || name == QLatin1String("textarea");
    return *withReferences || name == QLatin1String("script") || name == QLatin1String("style")
        || name == QLatin1String("xmp") || name == QLatin1String("iframe") || name == QLatin1String("noembed")
        || name == QLatin1String("noframes") || name == QLatin1String("plaintext");
}

void appendDecoded(const QChar *p, const QChar *end, bool inAttribute, QString &out)
{
    while (p < end) {
        const QChar *amp = p;
        while (amp < end && *amp != QLatin1Char('&')) {
            ++amp;
        }
        out.append(p, int(amp - p));
        if (amp == end) {
            return;
        }
        const int taken = decodeCharacterReference(amp + 1, end, inAttribute, out);
        if (taken == 0) {
            out.append(QLatin1Char('&'));
        }
        p = amp + 1 + taken;
    }
}

} // namespace

QString Token::attribute(const char *name) const
{
    for (const Attribute &a : attributes) {
        if (a.name == QLatin1String(name)) {
            return a.value;
        }
    }
    return QString();
}

Tokenizer::Tokenizer(const QString &html)
    : m_html(html)
    , m_begin(m_html.constData())
    , m_end(m_begin + m_html.size())
    , m_pos(m_begin)
{ }

bool Tokenizer::next(Token &token)
{
    while (m_pos < m_end) {
        if (!m_rawTextElement.isEmpty()) {
            readRawText(token);
            if (!token.text.isEmpty()) {
                return true;
            }
            continue;
        }
        if (*m_pos == QLatin1Char('<')) {
            const QChar *before = m_pos;
            if (readMarkup(token)) {
                return true;
            }
            if (m_pos != before) {
                continue; // a comment or the like, or a tag cut off by the end
            }
        }
        readText(token);
        return true;
    }
    return false;
}

// At a '<': a tag, a comment, a doctype or a processing instruction; true for a tag. A '<' that
// starts none of them is left for readText (the cursor does not move).
bool Tokenizer::readMarkup(Token &token)
{
    const QChar *after = m_pos + 1;
    if (after == m_end) {
        return false;
    }
    if (isAsciiAlpha(*after)) {
        return readStartTag(token);
    }
    if (*after == QLatin1Char('/')) {
        return readEndTag(token);
    }
    if (*after == QLatin1Char('!')) {
        const QStringRef rest(&m_html, int(after + 1 - m_begin), int(qMin<qptrdiff>(m_end - after - 1, 2)));
        if (rest == QLatin1String("--")) {
            m_pos = after + 3;
            // "<!-->" and "<!--->" are complete comments (13.2.5.43, 13.2.5.44).
            if (m_pos < m_end && *m_pos == QLatin1Char('>')) {
                ++m_pos;
            } else if (m_end - m_pos >= 2 && m_pos[0] == QLatin1Char('-') && m_pos[1] == QLatin1Char('>')) {
                m_pos += 2;
            } else {
                skipPast(QLatin1String("-->"));
            }
            return false;
        }
        m_pos = after + 1;
        skipPast(QLatin1String(">")); // doctype, CDATA section or bogus comment
        return false;
    }
    if (*after == QLatin1Char('?')) {
        m_pos = after + 1;
        skipPast(QLatin1String(">"));
        return false;
    }
    return false;
}

void Tokenizer::skipPast(const QLatin1String &terminator)
{
    const int found = m_html.indexOf(terminator, int(m_pos - m_begin));
    m_pos = found < 0 ? m_end : m_begin + found + terminator.size();
}

// A tag name runs to a space, '/' or '>' (13.2.5.8); it starts the token of type @p type, and
// the cursor moves past it.
void Tokenizer::startTagToken(Token &token, Token::Type type, const QChar *name)
{
    token.type = type;
    token.text.clear();
    token.attributes.clear();
    const QChar *p = name;
    while (p < m_end && !isSpace(*p) && *p != QLatin1Char('/') && *p != QLatin1Char('>')) {
        token.text.append(asciiLower(*p));
        ++p;
    }
    m_pos = p;
}

bool Tokenizer::readStartTag(Token &token)
{
    startTagToken(token, Token::StartTag, m_pos + 1);
    if (!readAttributes(&token)) {
        return false; // cut off by the end of the input: dropped (13.2.5.8)
    }
    if (isRawTextElement(token.text, &m_rawTextHasReferences)) {
        m_rawTextElement = token.text;
    }
    return true;
}

bool Tokenizer::readEndTag(Token &token)
{
    const QChar *p = m_pos + 2;
    if (p == m_end) {
        return false; // "</" at the end is text
    }
    if (*p == QLatin1Char('>')) {
        m_pos = p + 1; // "</>" is dropped
        return false;
    }
    if (!isAsciiAlpha(*p)) {
        m_pos = p;
        skipPast(QLatin1String(">")); // bogus comment
        return false;
    }
    startTagToken(token, Token::EndTag, p);
    return readAttributes(nullptr); // attributes of an end tag are read and dropped
}

// The attributes up to the closing '>', into @p token when it is given. False when the input
// ends first; the cursor is then at the end.
bool Tokenizer::readAttributes(Token *token)
{
    const QChar *p = m_pos;
    for (;;) {
        while (p < m_end && (isSpace(*p) || *p == QLatin1Char('/'))) {
            ++p;
        }
        if (p == m_end) {
            m_pos = m_end;
            return false;
        }
        if (*p == QLatin1Char('>')) {
            m_pos = p + 1;
            return true;
        }
        // A '=' in front belongs to the name (13.2.5.32).
        const QChar *name = p++;
        while (
            p < m_end && !isSpace(*p) && *p != QLatin1Char('/') && *p != QLatin1Char('>') && *p != QLatin1Char('=')) {
            ++p;
        }
        Attribute attribute;
        if (token) {
            attribute.name.reserve(int(p - name));
            for (const QChar *c = name; c < p; ++c) {
                attribute.name.append(asciiLower(*c));
            }
        }
        const QChar *afterName = p;
        while (p < m_end && isSpace(*p)) {
            ++p;
        }
        if (p < m_end && *p == QLatin1Char('=')) {
            ++p;
            while (p < m_end && isSpace(*p)) {
                ++p;
            }
            const QChar *value = p;
            const QChar *valueEnd;
            if (p < m_end && (*p == QLatin1Char('"') || *p == QLatin1Char('\''))) {
                const QChar quote = *p;
                value = ++p;
                while (p < m_end && *p != quote) {
                    ++p;
                }
                if (p == m_end) {
                    m_pos = m_end;
                    return false;
                }
                valueEnd = p++;
            } else {
                while (p < m_end && !isSpace(*p) && *p != QLatin1Char('>')) {
                    ++p;
                }
                valueEnd = p;
            }
            if (token) {
                appendDecoded(value, valueEnd, true, attribute.value);
            }
        } else {
            p = afterName; // an attribute without a value
        }
        if (token) {
            token->attributes.append(attribute);
        }
    }
}

void Tokenizer::readText(Token &token)
{
    token.type = Token::Text;
    token.text.clear();
    // A '<' that starts no markup is a character of the text.
    const QChar *p = m_pos + 1;
    while (p < m_end && *p != QLatin1Char('<')) {
        ++p;
    }
    appendDecoded(m_pos, p, false, token.text);
    m_pos = p;
}

// The contents of a raw-text element up to "</name" followed by a space, '/' or '>' (13.2.5.11);
// "plaintext" has no end tag.
void Tokenizer::readRawText(Token &token)
{
    token.type = Token::Text;
    token.text.clear();
    const QChar *stop = m_end;
    if (m_rawTextElement != QLatin1String("plaintext")) {
        const int length = m_rawTextElement.size();
        int from = int(m_pos - m_begin);
        for (;;) {
            const int found = m_html.indexOf(QLatin1String("</"), from);
            if (found < 0) {
                break;
            }
            const QChar *after = m_begin + found + 2 + length;
            if (after <= m_end && m_html.midRef(found + 2, length).compare(m_rawTextElement, Qt::CaseInsensitive) == 0
                && (after == m_end || isSpace(*after) || *after == QLatin1Char('/') || *after == QLatin1Char('>'))) {
                stop = m_begin + found;
                break;
            }
            from = found + 2;
        }
    }
    if (m_rawTextHasReferences) {
        appendDecoded(m_pos, stop, false, token.text);
    } else {
        token.text.append(m_pos, int(stop - m_pos));
    }
    m_pos = stop;
    m_rawTextElement.clear();
}

} // namespace Html
} // namespace Velmo
