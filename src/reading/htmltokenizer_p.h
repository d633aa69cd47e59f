// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QString>
#include <QVector>

namespace Velmo {
namespace Html {

struct Attribute
{
    QString name; // lower case
    QString value; // character references decoded
};

struct Token
{
    enum Type { Text, StartTag, EndTag };
    Type type = Text;
    /** The characters of a Text token (references decoded); the lower-case name of a tag. */
    QString text;
    /** The attributes of a start tag, in source order; a repeated name keeps every copy. */
    QVector<Attribute> attributes;

    /** The value of the first attribute named @p name (lower case), or a null string. */
    QString attribute(const char *name) const;
};

/**
 * Cuts HTML into text and tags, after the tokenization rules of the HTML Living Standard (13.2.5)
 * without the tree builder: comments, doctypes and processing instructions are skipped; the
 * contents of script, style and the other raw-text elements come as one Text token up to their
 * end tag; a tag cut off by the end of the input is dropped. Every input is accepted, and each
 * character is looked at a bounded number of times.
 */
class Tokenizer
{
public:
    explicit Tokenizer(const QString &html);

    /** Reads the next token into @p token; false at the end of the input. */
    bool next(Token &token);

private:
    bool readMarkup(Token &token);
    void startTagToken(Token &token, Token::Type type, const QChar *name);
    bool readStartTag(Token &token);
    bool readEndTag(Token &token);
    bool readAttributes(Token *token);
    void skipPast(const QLatin1String &terminator);
    void readText(Token &token);
    void readRawText(Token &token);

    const QString m_html;
    const QChar *const m_begin;
    const QChar *const m_end;
    const QChar *m_pos;
    // The element whose contents are raw text until its end tag, or empty.
    QString m_rawTextElement;
    bool m_rawTextHasReferences = false;
};

} // namespace Html
} // namespace Velmo
