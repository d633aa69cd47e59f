// SPDX-License-Identifier: LGPL-2.1-or-later
// The extension module velmo._velmo; the package velmo re-exports it.
#include "document.h"
#include "mailboxes.h"
#include "parsedmessage.h"
#include "part.h"

#include <velmo/version.h>

namespace VelmoPython {

namespace {

// Binds the library to Python: the functions parse(), mbox() and maildir(), and the classes of the
// objects they return. Data given to parse() goes through MessageBytes and parseDocument() into a
// shared tree, whose top is returned as a Message; the other two functions return iterators that
// parse as they are advanced. On import the define functions run from base class to derived class.
// C++ exceptions such as py::value_error reach Python as the matching Python exceptions.
ParsedMessage parse(py::handle data)
{
    // Made before the GIL is released and destroyed after it is taken back, since both steps touch
    // Python reference counts. For a bytes object it only points at Python's own memory, so it
    // must outlive the parse.
    const MessageBytes input(data);
    std::shared_ptr<Document> document;
    {
        // The new tree is seen by no other thread, so other Python threads may run meanwhile.
        py::gil_scoped_release released;
        document = parseDocument(input.bytes());
    }
    // Taken before the move: the order in which arguments are evaluated is unspecified, so
    // document->message written inside the call could go through a pointer already emptied. The
    // address stays valid because moving a shared_ptr does not move the tree.
    Velmo::Message *message = &document->message;
    return ParsedMessage(std::move(document), message, QString());
}

// No constructor is bound here or for the classes below, so calling velmo.Part() in Python raises
// TypeError. The properties are read-only and run their C++ getter at each access; nothing is
// cached on the Python side.
void definePart(py::module_ &module)
{
    py::class_<Part>(module, "Part", R"(One MIME entity of a parsed message: a part, a multipart or a message.

Parts come from Message.walk(). Each keeps its whole message alive.)")
        .def_property_readonly("index", &Part::index,
            R"(The index path from the top of the message, such as "1.2"; "" for the message itself.
An encapsulated message is the one child of its message/rfc822 entity: "2.1".)")
        .def_property_readonly("content_type", &Part::contentType,
            R"(The MIME type, such as "text/plain" (RFC 2045's default when the head states none).)")
        .def_property_readonly("charset", &Part::charset,
            R"(The charset a text part is read in, or the "charset" parameter of another; None without one.)")
        .def_property_readonly("filename", &Part::filename,
            R"(The file name the mail proposes (Content-Disposition "filename", else Content-Type "name"), decoded; None without one.

It comes from a stranger: never use it as a path as it stands.)")
        .def_property_readonly(
            "disposition", &Part::disposition, R"("inline", "attachment", or None without a Content-Disposition.)")
        .def_property_readonly("is_attachment", &Part::isAttachment,
            R"(True when the part is offered as a file: an encapsulated message, or a part with a file name or the "attachment" disposition; never a multipart, a signature or the message's text.)")
        .def_property_readonly("headers", &Part::headers,
            R"(The head fields as a list of (name, value), in head order, values decoded (RFC 2047); address lists with display names quoted where needed.)")
        .def("decoded", &Part::decoded,
            R"(The body with its transfer encoding (base64, quoted-printable, uuencode) undone.)")
        .def("text", &Part::text,
            R"(The body of a text part as str, transfer encoding and charset undone; "" for a part that is not text.)")
        .def("walk", &Part::walk,
            R"(An iterator over this entity and every entity below it, in tree order. Messages (the top and encapsulated ones) come as Message.)")
        .def("__repr__", &Part::repr);
}

// Naming Part as the base gives a Message the properties and methods bound above, while its own
// __repr__ takes the place of Part's. The name from_ ends in an underscore because from is a
// Python keyword.
void defineMessage(py::module_ &module)
{
    py::class_<ParsedMessage, Part>(
        module, "Message", R"(A parsed message (RFC 5322, MIME): its headers and its tree of parts.

Made by velmo.parse(); also the type of encapsulated messages that walk() yields.
A Message and its parts are used from one thread at a time.)")
        .def_property_readonly(
            "subject", &ParsedMessage::subject, "The decoded Subject; None without a Subject header.")
        .def_property_readonly("from_", &ParsedMessage::from,
            R"(The From mailboxes as a list of (display name, address); the name may be "".)")
        .def_property_readonly(
            "to", &ParsedMessage::to, "The To mailboxes as (display name, address) pairs, groups flattened.")
        .def_property_readonly(
            "cc", &ParsedMessage::cc, "The Cc mailboxes as (display name, address) pairs, groups flattened.")
        .def_property_readonly("date", &ParsedMessage::date,
            "The Date as an aware datetime with the offset it was written with; None when absent or unreadable.")
        .def_property_readonly(
            "message_id", &ParsedMessage::messageId, "The Message-ID without angle brackets; None without one.")
        .def("summary", &ParsedMessage::summary,
            R"(A dict with what `velmo-inspect --json` reports (schema 1), without "source", "number" and "offset": subject, from, to, cc, date (ISO 8601), messageId, signed, encrypted, hasAttachment, hasInvitation, list (the mailing-list fields), deliveryStatus and dispositionNotification (the report of a bounce or a read receipt), each null when absent, and parts, every entity with index, depth, type, charset, encoding, disposition, filename and size.)")
        .def("__repr__", &ParsedMessage::repr);
}

// Each iterator class is registered before the function that returns it, so pybind11 can put its
// Python name rather than the C++ one into the generated signature.
void defineMailboxes(py::module_ &module)
{
    py::class_<MboxEntry, ParsedMessage>(
        module, "MboxMessage", "A Message read from an mbox, with where it was stored.")
        .def_property_readonly("offset", &MboxEntry::offset,
            "The byte offset of the message's envelope line in the mbox: velmo.mbox(path, offset=...) reads on from "
            "there.")
        .def_property_readonly("envelope_sender", &MboxEntry::envelopeSender,
            R"(The first word of the envelope line: the sender's address, "-" or "MAILER-DAEMON"; None without an envelope.)")
        .def_property_readonly("envelope_date", &MboxEntry::envelopeDate,
            "The date of the envelope line, in UTC; None when it holds none.");
    // __iter__ returns the object itself, so a for loop and direct next() calls share one
    // position. Starting over takes a new call of velmo.mbox().
    py::class_<MboxIterator>(module, "Mbox", "An iterator over the messages of an mbox; made by velmo.mbox().")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &MboxIterator::next);
    py::class_<MaildirEntryMessage, ParsedMessage>(
        module, "MaildirMessage", "A Message read from a Maildir folder, with its file and flags.")
        .def_property_readonly("path", &MaildirEntryMessage::path, "The path of the message's file.")
        .def_property_readonly(
            "key", &MaildirEntryMessage::key, "The unique part of the file name, which stays when the flags change.")
        .def_property_readonly("flags", &MaildirEntryMessage::flags,
            R"(The flags of the file name as their letters in ASCII order, such as "RS": D draft, F flagged, P passed, R replied, S seen, T trashed.)")
        .def_property_readonly(
            "is_new", &MaildirEntryMessage::isNew, "True for a message in new/, not yet seen by a mail reader.");
    // Iterates as Mbox does. A for loop ends at the OSError for an unreadable file, so going on
    // past it takes another next() call or a new loop on the same object.
    py::class_<MaildirIterator>(
        module, "Maildir", "An iterator over the messages of a Maildir folder; made by velmo.maildir().")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &MaildirIterator::next);
    // Returned through a unique_ptr because the iterator holds a mutex and can be neither copied
    // nor moved; Python takes over the ownership.
    module.def(
        "maildir", [](const py::object &path) { return std::make_unique<MaildirIterator>(path); }, py::arg("path"),
        R"(The messages of the Maildir folder at path, those in new/ then those in cur/, each sorted by file name, as MaildirMessage; files whose name begins with a dot are left out.

The folder is listed when this is called, and each message read and parsed as the iterator comes to it. Raises OSError when path is no Maildir (it needs new/, cur/ and tmp/), and from next() for a file that cannot be read any more (a mail reader may have moved it); iterating on gives the messages after it. Reading and parsing let other threads run.)");
    // Only path may be given by position: mbox(path, 100) raises TypeError, while mbox(path,
    // offset=100) starts at byte 100.
    module.def(
        "mbox",
        [](py::object path, qint64 offset, const std::string &format, bool strict) {
            // The constructor runs with the GIL held, as it handles Python objects and errors. A
            // negative offset, an unknown format or a missing file therefore fails at this call,
            // not at the first next().
            return std::make_unique<MboxIterator>(std::move(path), offset, format, strict);
        },
        py::arg("path"), py::kw_only(), py::arg("offset") = 0, py::arg("format") = "mboxrd", py::arg("strict") = false,
        R"(The messages of the mbox file at path, parsed one at a time as MboxMessage.

Memory holds one message, never the mailbox. Every line that begins with "From " starts a message (writers quote such lines in bodies); with strict=True only one after an empty line or of the form of an envelope line does. format says how bodies are unquoted and delimited: "mboxrd" (default), "mboxo", "mboxcl" or "mboxcl2" (Content-Length). offset starts at that byte, normally the offset of a message read before. Raises OSError when the file cannot be opened or read, ValueError for a message of 2 GiB or more. Reading and parsing let other threads run.)");
}

} // namespace

} // namespace VelmoPython

PYBIND11_MODULE(_velmo, module)
{
    using namespace VelmoPython;
    module.doc() = "Velmo's reading of mail messages; use it through the package velmo.";
    module.attr("__version__") = VELMO_VERSION_STRING;
    // pybind11 refuses a class whose base is not registered yet, so the order of these three calls
    // matters: Part, then Message, then the mailbox messages derived from Message.
    definePart(module);
    defineMessage(module);
    defineMailboxes(module);
    // The bound function takes a bare handle, so pybind11 lets an object of any type through and
    // the type check is left to MessageBytes.
    module.def("parse", &parse, py::arg("data"),
        R"(Parses one message from bytes (or another bytes-like object), CR LF or LF line ends.

Every byte sequence is a message: parsing never fails. Raises TypeError for str and other non-bytes, ValueError for 2 GiB or more. Other threads run while it parses.)");
}
