// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsedmessage.h"

#include "entityinfo.h"
#include "jsonreport.h"
#include "pyconvert.h"
#include "summary.h"

#include <utility>

namespace VelmoPython {

using namespace Velmo;

namespace {

// Answers Python's questions about a message's headers by looking each one up in the parsed tree
// and converting it at each call. The false passed to the lookups asks for an existing header
// only; a missing one comes back null and turns into None, or into an empty list for the address
// fields.
template<typename Header>
py::list addressPairs(const Header *header)
{
    return header ? toAddressPairs(header->mailboxes()) : py::list();
}

} // namespace

ParsedMessage::ParsedMessage(std::shared_ptr<Document> document, Message *message, QString index)
    : Part(std::move(document), message, std::move(index))
    , mMessage(message)
{ }

py::object ParsedMessage::subject() const
{
    const Headers::Subject *subject = mMessage->subject(false);
    // Both branches are spelled py::object because the conditional operator needs a common type.
    return subject ? py::object(toStr(subject->asUnicodeString())) : py::object(py::none());
}

py::list ParsedMessage::from() const { return addressPairs(mMessage->from(false)); }

py::list ParsedMessage::to() const { return addressPairs(mMessage->to(false)); }

py::list ParsedMessage::cc() const { return addressPairs(mMessage->cc(false)); }

py::object ParsedMessage::date() const
{
    const Headers::Date *date = mMessage->date(false);
    return date ? toDateTime(date->dateTime()) : py::object(py::none());
}

py::object ParsedMessage::messageId() const
{
    const Headers::MessageID *id = mMessage->messageID(false);
    return id ? latin1OrNone(id->identifier()) : py::object(py::none());
}

py::dict ParsedMessage::summary() const
{
    const QJsonObject record = Inspect::summaryJson(Inspect::summarise(*mMessage), Inspect::describeTree(mMessage));
    return toPython(record);
}

// The !r conversion shows the subject as Python's repr() does: in quotes and escaped, or None
// without one.
py::str ParsedMessage::repr() const { return py::str("<velmo.Message {!r}>").format(subject()); }

} // namespace VelmoPython
