// SPDX-License-Identifier: LGPL-2.1-or-later
#include "document.h"

#include <velmo/util.h>

#include <limits>
#include <string>

namespace VelmoPython {

namespace {

// A QByteArray holds less than 2 GiB: its size is an int, and its header takes a little room.
constexpr Py_ssize_t maxMessageSize = std::numeric_limits<int>::max() - 64;

// Holds a buffer view of a Python object and releases it on every way out.
class BufferView
{
public:
    explicit BufferView(py::handle object)
    {
        if (PyObject_GetBuffer(object.ptr(), &mView, PyBUF_SIMPLE) != 0) {
            throw py::error_already_set();
        }
    }
    ~BufferView() { PyBuffer_Release(&mView); }
    BufferView(const BufferView &) = delete;
    BufferView &operator=(const BufferView &) = delete;

    const char *data() const { return static_cast<const char *>(mView.buf); }
    Py_ssize_t size() const { return mView.len; }

private:
    Py_buffer mView;
};

} // namespace

QByteArray messageBytes(py::handle data)
{
    if (PyUnicode_Check(data.ptr())) {
        throw py::type_error("a message is bytes, not str: encode the text first");
    }
    if (!PyObject_CheckBuffer(data.ptr())) {
        throw py::type_error(std::string("a message is bytes, not ") + Py_TYPE(data.ptr())->tp_name);
    }
    const BufferView view(data);
    if (view.size() > maxMessageSize) {
        throw py::value_error("a message must be smaller than 2 GiB");
    }
    return QByteArray(view.data(), int(view.size()));
}

std::shared_ptr<Document> parseDocument(const QByteArray &raw)
{
    auto document = std::make_shared<Document>();
    document->message.setContent(Velmo::CRLFtoLF(raw));
    document->message.parse();
    return document;
}

} // namespace VelmoPython
