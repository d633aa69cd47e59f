// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "document.h"

#include <QString>

namespace VelmoPython {

/**
 * One entity of a parsed message, as velmo.Part: what it is, its head fields and its body.
 * Reading never adds a header object that Python would then see: the MIME headers that the
 * library's typed accessors create on demand are listed only when the head holds them.
 */
class Part
{
public:
    /** @p index is the entity's path from the top of the tree, "" for the top itself. */
    Part(std::shared_ptr<Document> document, Velmo::Content *content, QString index);
    virtual ~Part() = default;

    py::str index() const;
    py::str contentType() const;
    py::object charset() const;
    py::object filename() const;
    py::object disposition() const;
    bool isAttachment() const;
    py::list headers() const;
    py::bytes decoded() const;
    py::str text() const;
    /** This entity and every one below it in tree order; messages as velmo.Message. */
    py::list walk() const;
    py::str repr() const;

protected:
    const std::shared_ptr<Document> &document() const { return mDocument; }
    Velmo::Content *content() const { return mContent; }
    const QString &indexPath() const { return mIndex; }
    QByteArray mimeType() const;

private:
    std::shared_ptr<Document> mDocument;
    Velmo::Content *mContent;
    QString mIndex;
};

} // namespace VelmoPython
