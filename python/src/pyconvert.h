// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Python.h first: it must come before any standard header.
#include <pybind11/pybind11.h>

#include <velmo/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVector>

namespace VelmoPython {

namespace py = pybind11;

/** @p text as a str; a lone surrogate, which no UTF encoding can carry, becomes U+FFFD. */
py::str toStr(const QString &text);
/** Latin-1 bytes (MIME types, charset names, identifiers) as a str. */
py::str latin1ToStr(const QByteArray &text);
/** @p text as a str, or None when it is empty. */
py::object strOrNone(const QString &text);
/** The same for Latin-1 bytes. */
py::object latin1OrNone(const QByteArray &text);

/**
 * An aware datetime with the offset the date was written with, or None for an invalid date and
 * for a year outside 1..9999, which datetime cannot hold. An offset of a day or more, which
 * datetime.timezone refuses, gives the same moment in UTC.
 */
py::object toDateTime(const QDateTime &date);

/** A file path given as str, bytes or os.PathLike, decoded as the file system names it. */
QString pathFromPython(const py::object &path);
/** A file path as os.fsdecode() gives it: undecodable bytes of the name as surrogate escapes. */
py::object pathToPython(const QString &path);

/** The mailboxes as a list of (display name, address) pairs, the name possibly empty. */
py::list toAddressPairs(const QVector<Velmo::Types::Mailbox> &mailboxes);

/**
 * A JSON value as the json module would read it: None, bool, int (for a whole number, which is
 * what every number of the summary is), float, str, list or dict.
 */
py::object toPython(const QJsonValue &value);

} // namespace VelmoPython
