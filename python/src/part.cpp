// SPDX-License-Identifier: LGPL-2.1-or-later
#include "part.h"

#include "entityinfo.h"
#include "parsedmessage.h"
#include "pyconvert.h"
#include "summary.h"

#include <velmo/headerparsing.h>
#include <velmo/util.h>

#include <QStringLiteral>

#include <utility>

namespace VelmoPython {

using namespace Velmo;

namespace {

// The MIME headers Content's typed accessors (decodedContent() among their callers) create
// empty when they are missing, and parse() when a type is missing.
bool isCreatedOnDemand(const char *name)
{
    for (const char *mime : {Headers::ContentType::staticType(), Headers::ContentTransferEncoding::staticType(),
             Headers::ContentDisposition::staticType(), Headers::ContentDescription::staticType(),
             Headers::ContentLocation::staticType(), Headers::ContentID::staticType()}) {
        if (qstricmp(name, mime) == 0) {
            return true;
        }
    }
    return false;
}

bool isInHead(const Headers::Base *header, const QByteArray &head)
{
    return !isCreatedOnDemand(header->type()) || !extractHeader(head, header->type()).isEmpty();
}

// Address lists with the display names quoted where needed, so that a comma in a name cannot
// be taken for a separator; other headers as the library decodes them.
QString headerText(const Headers::Base *header)
{
    if (const auto *list = dynamic_cast<const Headers::Generics::MailboxList *>(header)) {
        return Inspect::displayMailboxes(list->mailboxes());
    }
    if (const auto *list = dynamic_cast<const Headers::Generics::AddressList *>(header)) {
        return Inspect::displayMailboxes(list->mailboxes());
    }
    return header->asUnicodeString();
}

// The head a copy of @p content is parsed from: the received one, or for an entity the parser
// made itself (a uuencoded file in a text body) its header objects. Content's own assembly is
// called, since a Message's would add a Date and a From.
QByteArray headOf(Content *content)
{
    const QByteArray head = content->head();
    return head.isEmpty() ? content->Content::assembleHeaders() : head;
}

// decodedText() stores an encoded body decoded in place (and may rewrite an unknown charset),
// after which decodedContent() and the summary's sizes would read differently. The text is
// therefore read from a copy of the entity, which leaves the tree as it was parsed. The one
// state a copy cannot take over is a body held decoded under a head that names its encoding: a
// file the parser took out of a text body, which has no head of its own, a known charset and
// nothing left to decode, and is read where it is.
QString textOf(Content *content)
{
    const Headers::ContentType *type = content->contentType(false);
    if (type && !type->isText()) {
        return QString();
    }
    const Headers::ContentTransferEncoding *cte = content->contentTransferEncoding(false);
    if (content->head().isEmpty() && cte && cte->isDecoded()) {
        return content->decodedText();
    }
    Content copy;
    copy.setHead(headOf(content));
    copy.setBody(content->body());
    copy.parse();
    return copy.decodedText();
}

QString childIndex(const QString &parent, const QString &relative)
{
    if (parent.isEmpty() || relative.isEmpty()) {
        return parent + relative;
    }
    return parent + QLatin1Char('.') + relative;
}

py::object wrap(const std::shared_ptr<Document> &document, Content *content, const QString &index)
{
    if (auto *message = dynamic_cast<Message *>(content)) {
        return py::cast(ParsedMessage(document, message, index));
    }
    return py::cast(Part(document, content, index));
}

} // namespace

Part::Part(std::shared_ptr<Document> document, Content *content, QString index)
    : mDocument(std::move(document))
    , mContent(content)
    , mIndex(std::move(index))
{ }

py::str Part::index() const { return toStr(mIndex); }

QByteArray Part::mimeType() const
{
    // parse() gives every entity a type; one built otherwise reads as RFC 2045's default.
    const Headers::ContentType *type = mContent->contentType(false);
    return type ? type->mimeType() : QByteArrayLiteral("text/plain");
}

py::str Part::contentType() const { return latin1ToStr(mimeType()); }

py::object Part::charset() const
{
    Headers::ContentType *type = mContent->contentType(false);
    return latin1OrNone(type ? Inspect::charsetOf(type) : QByteArray());
}

py::object Part::filename() const { return strOrNone(Inspect::proposedFileName(mContent)); }

py::object Part::disposition() const
{
    return strOrNone(Inspect::dispositionName(mContent->contentDisposition(false)));
}

bool Part::isAttachment() const { return Velmo::isAttachment(mContent); }

py::list Part::headers() const
{
    const QByteArray head = mContent->head();
    py::list fields;
    for (const Headers::Base *header : mContent->headers()) {
        if (isInHead(header, head)) {
            fields.append(py::make_tuple(latin1ToStr(header->type()), toStr(headerText(header))));
        }
    }
    return fields;
}

py::bytes Part::decoded() const
{
    const QByteArray body = mContent->decodedContent();
    return py::bytes(body.constData(), size_t(body.size()));
}

py::str Part::text() const { return toStr(textOf(mContent)); }

py::list Part::walk() const
{
    py::list entities;
    Inspect::walkTree(mContent, [&](Content *content, const QString &relative, int) {
        entities.append(wrap(mDocument, content, childIndex(mIndex, relative)));
    });
    return entities;
}

py::str Part::repr() const
{
    const QString where = mIndex.isEmpty() ? QString() : QLatin1Char(' ') + mIndex;
    return toStr(QStringLiteral("<velmo.Part%1 %2>").arg(where, QString::fromLatin1(mimeType())));
}

} // namespace VelmoPython
