// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <pybind11/pybind11.h>

#include <velmo/message.h>

#include <QByteArray>

#include <memory>

namespace VelmoPython {

namespace py = pybind11;

/**
 * A parsed message tree. Every Part handed out for one of its entities shares it, so the tree
 * lives as long as Python holds any of them.
 */
struct Document
{
    Velmo::Message message;
};

/**
 * The bytes of @p data, a bytes-like object, for parsing. A bytes object is only referred to; any
 * other (a bytearray, which may change later) is copied. Raises TypeError for anything else, str
 * included, and ValueError for 2 GiB or more, which a message cannot hold. Made with the GIL
 * held; bytes() may then be read without it, while this object lives.
 */
class MessageBytes
{
public:
    explicit MessageBytes(py::handle data);
    const QByteArray &bytes() const { return mBytes; }

private:
    py::object mOwner;
    QByteArray mBytes;
};

/**
 * @p raw parsed, its CR LF line ends turned into LF first. Touches no Python object, so it runs
 * with the GIL released.
 */
std::shared_ptr<Document> parseDocument(const QByteArray &raw);

} // namespace VelmoPython
