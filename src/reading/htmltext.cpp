// SPDX-License-Identifier: LGPL-2.1-or-later

// HTML to plain text: the tokens of the document drive a text layout. Each tag acts on a few
// counters and stacks (quote depth, lists, the open link) in constant time, without a tree, so
// that misnested or unclosed markup costs no more than any other.

#include "reading/htmltokenizer_p.h"
#include "reading/textlayout_p.h"

#include <velmo/content.h>
#include <velmo/htmltext.h>

#include <QHash>
#include <QVector>

namespace Velmo {

namespace {

using Html::TextLayout;
using Html::Token;

enum class Element {
    Inline, // no effect on the layout
    Paragraph, // a block with an empty line before and after
    Block, // a block on lines of its own
    Cell,
    Row,
    LineBreak,
    UnorderedList,
    OrderedList,
    ListItem,
    Quote,
    Preformatted,
    Link,
    Image,
    Hidden, // contents never shown: <template>
    Dropped, // raw text that is not shown: scripts, styles, the title
};

struct ElementName
{
    const char *name;
    Element element;
};

// Elements of any other name are inline.
constexpr ElementName elementNames[] = {
    {"p", Element::Paragraph},
    {"h1", Element::Paragraph},
    {"h2", Element::Paragraph},
    {"h3", Element::Paragraph},
    {"h4", Element::Paragraph},
    {"h5", Element::Paragraph},
    {"h6", Element::Paragraph},
    {"table", Element::Paragraph},
    {"dl", Element::Paragraph},
    {"hr", Element::Paragraph},
    {"figure", Element::Paragraph},
    {"address", Element::Paragraph},
    {"div", Element::Block},
    {"section", Element::Block},
    {"article", Element::Block},
    {"header", Element::Block},
    {"footer", Element::Block},
    {"nav", Element::Block},
    {"aside", Element::Block},
    {"main", Element::Block},
    {"center", Element::Block},
    {"dt", Element::Block},
    {"dd", Element::Block},
    {"caption", Element::Block},
    {"form", Element::Block},
    {"fieldset", Element::Block},
    {"legend", Element::Block},
    {"details", Element::Block},
    {"summary", Element::Block},
    {"figcaption", Element::Block},
    {"option", Element::Block},
    {"body", Element::Block},
    {"textarea", Element::Block},
    {"thead", Element::Block},
    {"tbody", Element::Block},
    {"tfoot", Element::Block},
    {"pre", Element::Preformatted},
    {"xmp", Element::Preformatted},
    {"listing", Element::Preformatted},
    {"plaintext", Element::Preformatted},
    {"script", Element::Dropped},
    {"style", Element::Dropped},
    {"title", Element::Dropped},
    {"iframe", Element::Dropped},
    {"noembed", Element::Dropped},
    {"noframes", Element::Dropped},
    {"td", Element::Cell},
    {"th", Element::Cell},
    {"tr", Element::Row},
    {"br", Element::LineBreak},
    {"ul", Element::UnorderedList},
    {"menu", Element::UnorderedList},
    {"ol", Element::OrderedList},
    {"li", Element::ListItem},
    {"blockquote", Element::Quote},
    {"a", Element::Link},
    {"img", Element::Image},
    {"template", Element::Hidden},
};

Element elementFor(const QString &name)
{
    static const QHash<QString, Element> elements = [] {
        QHash<QString, Element> h;
        for (const ElementName &e : elementNames) {
            h.insert(QLatin1String(e.name), e.element);
        }
        return h;
    }();
    return elements.value(name, Element::Inline);
}

// Lists nested deeper than this indent no further, so that the text stays linear in the input.
constexpr int maxListIndent = 32;

// A link address as written into the text: tabs and line breaks dropped (as URL parsing does),
// or empty for links that lead nowhere a reader can follow.
QString usableAddress(const QString &href)
{
    QString url = href;
    url.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    url = url.trimmed();
    if (url.startsWith(QLatin1Char('#')) || url.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
        return QString();
    }
    return url;
}

// The text of a link says its address when it is the address, perhaps without "mailto:" or
// "http(s)://" or a final '/'.
bool textIsAddress(QString text, QString url)
{
    for (const char *scheme : {"mailto:", "https://", "http://"}) {
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)
            && !text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            url = url.mid(int(qstrlen(scheme)));
            break;
        }
    }
    if (url.endsWith(QLatin1Char('/'))) {
        url.chop(1);
    }
    if (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text.compare(url, Qt::CaseInsensitive) == 0;
}

class Converter
{
public:
    QString run(const QString &html);

private:
    struct List
    {
        bool ordered;
        int counter;
        int markerIndent; // of its item markers: under the text of the enclosing item
        int itemIndent; // of the lines of its current item
    };

    void startTag(const Token &token);
    void endTag(const QString &name);
    void startList(bool ordered, const Token &token);
    void endList();
    void startItem();
    void startLink(const Token &token);
    void endLink();

    TextLayout m_layout;
    QVector<List> m_lists;
    QString m_linkAddress; // of the open link, or null
    int m_hidden = 0; // open <template> elements
    int m_preformatted = 0;
    bool m_dropText = false; // the next text is the contents of a dropped element
    bool m_afterPreStart = false; // a line break right after <pre> is not shown
};

QString Converter::run(const QString &html)
{
    Html::Tokenizer tokenizer(html);
    Token token;
    while (tokenizer.next(token)) {
        if (token.type == Token::Text) {
            if (m_hidden > 0 || m_dropText) {
                continue;
            }
            if (m_preformatted > 0) {
                m_layout.preformatted(
                    m_afterPreStart && token.text.startsWith(QLatin1Char('\n')) ? token.text.mid(1) : token.text);
            } else {
                m_layout.text(token.text);
            }
            m_afterPreStart = false;
            continue;
        }
        m_dropText = false;
        m_afterPreStart = false;
        if (token.type == Token::StartTag) {
            startTag(token);
        } else {
            endTag(token.text);
        }
    }
    endLink();
    return m_layout.finish();
}

void Converter::startTag(const Token &token)
{
    const Element element = elementFor(token.text);
    if (element == Element::Hidden) {
        ++m_hidden;
    }
    if (m_hidden > 0) {
        return;
    }
    switch (element) {
    case Element::Inline:
    case Element::Hidden:
        break;
    case Element::Paragraph:
        m_layout.breakLines(2);
        break;
    case Element::Block:
    case Element::Row:
        m_layout.breakLines(1);
        break;
    case Element::Cell:
        m_layout.cellSeparator();
        break;
    case Element::LineBreak:
        m_layout.hardBreak();
        break;
    case Element::UnorderedList:
    case Element::OrderedList:
        startList(element == Element::OrderedList, token);
        break;
    case Element::ListItem:
        startItem();
        break;
    case Element::Quote:
        m_layout.breakLines(2);
        m_layout.setQuoteDepth(m_layout.quoteDepth() + 1);
        break;
    case Element::Preformatted:
        m_layout.breakLines(2);
        ++m_preformatted;
        m_afterPreStart = true;
        break;
    case Element::Link:
        startLink(token);
        break;
    case Element::Image:
        m_layout.text(token.attribute("alt"));
        break;
    case Element::Dropped:
        m_dropText = true;
        break;
    }
}

void Converter::endTag(const QString &name)
{
    const Element element = elementFor(name);
    if (element == Element::Hidden && m_hidden > 0) {
        --m_hidden;
        return;
    }
    if (m_hidden > 0) {
        return;
    }
    switch (element) {
    case Element::Paragraph:
        m_layout.breakLines(2);
        break;
    case Element::Block:
    case Element::Row:
    case Element::ListItem:
        m_layout.breakLines(1);
        break;
    case Element::LineBreak:
        m_layout.hardBreak(); // "</br>" is read as "<br>"
        break;
    case Element::UnorderedList:
    case Element::OrderedList:
        endList();
        break;
    case Element::Quote:
        m_layout.breakLines(2);
        m_layout.setQuoteDepth(qMax(0, m_layout.quoteDepth() - 1));
        break;
    case Element::Preformatted:
        m_layout.breakLines(2);
        m_preformatted = qMax(0, m_preformatted - 1);
        break;
    case Element::Link:
        endLink();
        break;
    default:
        break;
    }
}

void Converter::startList(bool ordered, const Token &token)
{
    m_layout.breakLines(m_lists.isEmpty() ? 2 : 1);
    bool ok = false;
    const int start = token.attribute("start").trimmed().toInt(&ok);
    const int indent = m_lists.isEmpty() ? 0 : qMin(m_lists.last().itemIndent, maxListIndent);
    m_lists.append(List {ordered, ordered && ok ? start - 1 : 0, indent, indent});
}

void Converter::endList()
{
    if (m_lists.isEmpty()) {
        return;
    }
    m_lists.removeLast();
    m_layout.breakLines(m_lists.isEmpty() ? 2 : 1);
    m_layout.setMarker(QString(), 0);
    m_layout.setIndent(m_lists.isEmpty() ? 0 : m_lists.last().itemIndent);
}

void Converter::startItem()
{
    m_layout.breakLines(1);
    if (m_lists.isEmpty()) {
        m_lists.append(List {false, 0, 0, 0}); // an item outside a list makes one
    }
    List &list = m_lists.last();
    const QString marker = list.ordered ? QString::number(++list.counter) + QLatin1String(". ") : QStringLiteral("* ");
    m_layout.setMarker(marker, list.markerIndent);
    list.itemIndent = list.markerIndent + marker.size();
    m_layout.setIndent(list.itemIndent);
}

void Converter::startLink(const Token &token)
{
    endLink(); // links do not nest: a new one closes the open one
    const QString address = usableAddress(token.attribute("href"));
    if (!address.isEmpty()) {
        m_linkAddress = address;
        m_layout.startCapture();
    }
}

void Converter::endLink()
{
    if (m_linkAddress.isNull()) {
        return;
    }
    const QString text = m_layout.stopCapture().simplified();
    if (!textIsAddress(text, m_linkAddress)) {
        m_layout.space();
        m_layout.text(QLatin1Char('<') + m_linkAddress.simplified().replace(QLatin1Char(' '), QLatin1String("%20"))
            + QLatin1Char('>'));
    }
    m_linkAddress = QString();
}

} // namespace

QString htmlToText(const QString &html) { return Converter().run(html); }

QString htmlToText(Content *content) { return content ? htmlToText(content->decodedText()) : QString(); }

} // namespace Velmo
