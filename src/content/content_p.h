// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The data of one Content, and the private steps of parsing and decoding.

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QVector>

namespace Velmo {

class ContentData
{
public:
    explicit ContentData(Content *parent)
        : parent(parent)
    {
    }

    // Parsing builds structure down to this many levels of multiparts and encapsulated
    // messages; a deeper body stays the body of a leaf, so hostile nesting cannot exhaust the
    // stack and nothing is lost.
    static constexpr int maxNestingDepth = 100;

    // Steps of Content::parse(); each returns whether it took the body over.
    bool splitMultipart(Content *q);
    bool recogniseUuencode(Content *q);
    bool recogniseYenc(Content *q);
    void parseEncapsulatedMessage(Content *q);
    // Decodes the body of a text entity in place; false for other entities.
    bool decodeTextInPlace(Content *q);
    // Levels of multiparts and encapsulated messages above the entity (0 for a top level).
    int depth() const;

    QByteArray head;
    QByteArray body;
    QByteArray savedBody; // the body as received, kept while frozen
    QByteArray preamble;
    QByteArray epilogue;
    Content *parent; // not owning
    QVector<Content *> children; // owning
    QSharedPointer<Message> bodyAsMessage;
    QVector<Headers::Base *> headers; // owning, in head order
    // Set for an encapsulated message, whose parent link is set only after its parse.
    Content *encapsulatingParent = nullptr;
    bool frozen = false;
};

} // namespace Velmo
