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

bool isFinalizing()
{
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing();
#else
    return _Py_IsFinalizing();
#endif
}

// A large tree takes a while to free; it holds no Python object, so other threads run meanwhile.
void deleteDocument(Document *document)
{
    if (PyGILState_Check() && !isFinalizing()) {
        py::gil_scoped_release released;
        delete document;
    } else {
        delete document;
    }
}

int checkedSize(Py_ssize_t size)
{
    if (size > maxMessageSize) {
        throw py::value_error("a message must be smaller than 2 GiB");
    }
    return int(size);
}

} // namespace

MessageBytes::MessageBytes(py::handle data)
{
    if (PyUnicode_Check(data.ptr())) {
        throw py::type_error("a message is bytes, not str: encode the text first");
    }
    if (PyBytes_Check(data.ptr())) {
        // Immutable, and kept alive by the reference held here: read without the GIL.
        mOwner = py::reinterpret_borrow<py::object>(data);
        mBytes = QByteArray::fromRawData(PyBytes_AS_STRING(data.ptr()), checkedSize(PyBytes_GET_SIZE(data.ptr())));
        return;
    }
    if (!PyObject_CheckBuffer(data.ptr())) {
        throw py::type_error(std::string("a message is bytes, not ") + Py_TYPE(data.ptr())->tp_name);
    }
    // A bytearray may be changed by another thread as soon as the GIL is released: a copy.
    const BufferView view(data);
    mBytes = QByteArray(view.data(), checkedSize(view.size()));
}

std::shared_ptr<Document> parseDocument(const QByteArray &raw)
{
    std::shared_ptr<Document> document(new Document, deleteDocument);
    document->message.setContent(Velmo::CRLFtoLF(raw));
    document->message.parse();
    return document;
}

} // namespace VelmoPython
