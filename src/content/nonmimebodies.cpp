// SPDX-License-Identifier: LGPL-2.1-or-later

// Files inside plain text bodies, as old mailers and news posters send them: uuencoded or yEnc
// blocks become the parts of a synthetic "multipart/mixed" entity, one article of a file
// posted in several becomes "message/partial" (RFC 2046 5.2.2).

#include "codec/tarsk.h"
#include "content/content_p.h"
#include "parsers/nonmimeparser.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/util.h>

#include <cstring>

namespace Velmo {

namespace {

QString nameOfFile(const QByteArray &name)
{
    const int nul = name.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? name : name.left(nul));
}

// The entity turns into the container of the text around the files and the files.
void makeFileContainer(Content *q, const QByteArray &plainText)
{
    q->setBody(QByteArray());
    ContentData::setMixedContainerType(q);
    ContentData::appendTextChild(q, plainText);
}

// One article of a file posted in several: a "message/partial" entity (RFC 2046 5.2.2).
void makePartial(Content *q, const Parser::NonMimeParser &parser, Headers::contentEncoding encoding)
{
    Headers::ContentType *ct = q->contentType(true);
    ct->setMimeType("message/partial");
    ct->setPartialParams(parser.partCount(), parser.partNumber());
    q->contentTransferEncoding(true)->setEncoding(encoding);
}

// Complete files: the container of the text and one child per file, @p decode giving its bytes.
void makeFiles(Content *q, const Parser::NonMimeParser &parser, QByteArray (*decode)(const QByteArray &))
{
    makeFileContainer(q, parser.plainText());
    const QList<QByteArray> blocks = parser.blocks();
    const QList<QByteArray> names = parser.blockNames();
    const QList<QByteArray> types = parser.blockTypes();
    for (int i = 0; i < blocks.size(); ++i) {
        ContentData::appendFileChild(q, names.at(i), types.at(i), decode(blocks.at(i)));
    }
}

// A uuencoded block has full lines, which begin with "M" after the line break: a body without
// any such line holds none, and most text bodies are thus turned away by one search for a letter
// that is rare at the start of a line, before the subject is even looked up.
bool hasFullUuencodeLine(const QByteArray &body)
{
    const char *const end = body.constData() + body.size();
    for (const char *p = body.constData() + 1; p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, 'M', size_t(end - p)));
        if (!p) {
            return false;
        }
        if (p[-1] == '\n') {
            return true;
        }
    }
    return false;
}

} // namespace

void ContentData::appendTextChild(Content *q, const QByteArray &text)
{
    Content *child = new Embedded<Content>(q);
    child->contentType(true)->setMimeType("text/plain");
    child->contentTransferEncoding(true)->setEncoding(Headers::Enc7Bit);
    child->setBody(text);
    q->d_ptr->extra().children.append(child);
}

// The file is handed over decoded, so that decodedContent() gives exactly its bytes; a file of
// a text type is thus not given the final line end that decoding a text body in place adds.
void ContentData::appendFileChild(Content *q, const QByteArray &name, const QByteArray &type, const QByteArray &data)
{
    Content *child = new Embedded<Content>(q);
    const QString fileName = nameOfFile(name);
    Headers::ContentType *ct = child->contentType(true);
    ct->setMimeType(type);
    ct->setName(fileName, QByteArray());
    Headers::ContentTransferEncoding *cte = child->contentTransferEncoding(true);
    cte->setEncoding(Headers::EncBinary);
    cte->setDecoded(true);
    Headers::ContentDisposition *cd = child->contentDisposition(true);
    cd->setDisposition(Headers::DispAttachment);
    cd->setFilename(fileName);
    child->setBody(data);
    child->changeEncoding(Headers::EncBase64);
    q->d_ptr->extra().children.append(child);
}

bool ContentData::recogniseUuencode(Content *q)
{
    if (!hasFullUuencodeLine(body)) {
        return false;
    }
    Parser::UUEncoded parser(body, extractHeader(head, "Subject"));
    if (!parser.parse()) {
        return false;
    }
    q->contentType(true)->clear();
    if (parser.isPartial()) {
        makePartial(q, parser, Headers::Enc7Bit);
    } else {
        makeFiles(q, parser, static_cast<QByteArray (*)(const QByteArray &)>(Tarsk::uudecode));
    }
    return true;
}

bool ContentData::recogniseYenc(Content *q)
{
    Parser::YENCEncoded parser(body);
    if (!parser.parse()) {
        return false;
    }
    q->contentType(true)->clear();
    if (parser.isPartial()) {
        // The article stays as received, made safe for 7-bit transport.
        makePartial(q, parser, Headers::EncBinary);
        q->changeEncoding(Headers::EncBase64);
    } else {
        // The yEnc parser hands out the decoded bytes already.
        makeFiles(q, parser, [](const QByteArray &decoded) { return decoded; });
    }
    return true;
}

} // namespace Velmo
