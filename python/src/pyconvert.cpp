// SPDX-License-Identifier: LGPL-2.1-or-later
#include "pyconvert.h"

#include <datetime.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSysInfo>

#include <cmath>

namespace VelmoPython {

namespace {

// Converts Qt values to Python objects, and file paths in both directions, through pybind11 and
// the C API. New references from the C API go through stealOrThrow(), so a failed call surfaces as
// a C++ exception. toDateTime() loads the datetime table before timeZone() reads it, and
// toPython() calls itself for nested arrays and objects. Python objects are created or used
// throughout, so callers must hold the GIL.
constexpr int secondsPerDay = 24 * 60 * 60;

// For calls that return a new reference: the wrapper takes it over without adding one, so a
// borrowed reference passed here would be released once too often. A null must come with a Python
// error set, which the exception then carries.
template<typename T>
T stealOrThrow(PyObject *object)
{
    if (!object) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<T>(object);
}

bool importDateTime()
{
    // The C API table is per translation unit; it is filled once, with the GIL held.
    if (!PyDateTimeAPI) {
        PyDateTime_IMPORT;
    }
    return PyDateTimeAPI != nullptr;
}

py::object timeZone(int offsetSeconds)
{
    if (offsetSeconds == 0) {
        // The UTC singleton is a borrowed reference from the datetime table, so the wrapper has to
        // add its own.
        return py::reinterpret_borrow<py::object>(PyDateTime_TimeZone_UTC);
    }
    // The delta is normalized: -3600 seconds becomes -1 day plus 82800 seconds.
    const auto delta = stealOrThrow<py::object>(PyDelta_FromDSU(0, offsetSeconds, 0));
    return stealOrThrow<py::object>(PyTimeZone_FromOffset(delta.ptr()));
}

} // namespace

py::str toStr(const QString &text)
{
    // QString is UTF-16 in the machine's byte order; naming the order keeps a leading U+FEFF
    // as text instead of taking it for a byte order mark.
    int byteOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? -1 : 1;
    return stealOrThrow<py::str>(PyUnicode_DecodeUTF16(
        reinterpret_cast<const char *>(text.utf16()), Py_ssize_t(text.size()) * 2, "replace", &byteOrder));
}

py::str latin1ToStr(const QByteArray &text)
{
    return stealOrThrow<py::str>(PyUnicode_DecodeLatin1(text.constData(), text.size(), nullptr));
}

py::object strOrNone(const QString &text) { return text.isEmpty() ? py::object(py::none()) : toStr(text); }

py::object latin1OrNone(const QByteArray &text) { return text.isEmpty() ? py::object(py::none()) : latin1ToStr(text); }

py::object toDateTime(const QDateTime &date)
{
    if (!date.isValid() || !importDateTime()) {
        return py::none();
    }
    const int offset = date.offsetFromUtc();
    const QDateTime shown = std::abs(offset) < secondsPerDay ? date : date.toUTC();
    const QDate day = shown.date();
    const QTime time = shown.time();
    // Checked after the move to UTC, which can itself carry the date across a year limit.
    if (day.year() < 1 || day.year() > 9999) {
        return py::none();
    }
    // Taken from shown, not date, so that the zone matches the clock fields after a change to UTC.
    const py::object zone = timeZone(shown.offsetFromUtc());
    return stealOrThrow<py::object>(PyDateTimeAPI->DateTime_FromDateAndTime(day.year(), day.month(), day.day(),
        time.hour(), time.minute(), time.second(), time.msec() * 1000, zone.ptr(), PyDateTimeAPI->DateTimeType));
}

QString pathFromPython(const py::object &path)
{
    const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    const std::string name = encoded;
    return QFile::decodeName(QByteArray(name.data(), int(name.size())));
}

py::object pathToPython(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return py::module_::import("os").attr("fsdecode")(py::bytes(name.constData(), size_t(name.size())));
}

py::list toAddressPairs(const QVector<Velmo::Types::Mailbox> &mailboxes)
{
    py::list pairs;
    for (const Velmo::Types::Mailbox &mailbox : mailboxes) {
        pairs.append(py::make_tuple(toStr(mailbox.name()), toStr(mailbox.addrSpec().asString())));
    }
    return pairs;
}

py::object toPython(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return py::bool_(value.toBool());
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers up to 2^53 are exact in a double, like every size and offset below 8 PiB.
        if (std::floor(number) == number && std::fabs(number) <= 9007199254740992.0) {
            // The bound also keeps this cast in range: 3.0 becomes 3, while 2.5, NaN and infinity
            // go on to float.
            return py::int_(static_cast<long long>(number));
        }
        return py::float_(number);
    }
    case QJsonValue::String:
        return toStr(value.toString());
    case QJsonValue::Array: {
        py::list list;
        for (const QJsonValue &item : value.toArray()) {
            list.append(toPython(item));
        }
        return list;
    }
    case QJsonValue::Object: {
        py::dict dict;
        // Held in a variable because toObject() returns a new object on each call, and begin() and
        // end() must belong to the same one.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            dict[toStr(it.key())] = toPython(it.value());
        }
        return dict;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return py::none();
}

} // namespace VelmoPython
