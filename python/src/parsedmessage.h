// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "part.h"

namespace VelmoPython {

/**
 * A message, as velmo.Message: the top of a parsed tree or a message encapsulated in it, with
 * the message headers read through the accessors that create nothing.
 */
class ParsedMessage : public Part
{
public:
    ParsedMessage(std::shared_ptr<Document> document, Velmo::Message *message, QString index);

    py::object subject() const;
    py::list from() const;
    py::list to() const;
    py::list cc() const;
    py::object date() const;
    py::object messageId() const;
    /** The record of velmo-inspect --json without its "source", "number" and "offset". */
    py::dict summary() const;
    py::str repr() const;

private:
    Velmo::Message *mMessage;
};

} // namespace VelmoPython
