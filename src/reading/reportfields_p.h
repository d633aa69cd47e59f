// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <velmo/reports.h>

#include <initializer_list>

namespace Velmo {
namespace Reports {

using FieldGroup = QVector<Field>;

/**
 * The groups of fields of a report body (RFC 3464 2.1, RFC 8098 3.1): fields with their
 * continuation lines unfolded, groups separated by one or more lines of white space. Lines that
 * are neither a field nor a continuation are skipped. MIME fields are left out; where they
 * announce base64 (a producer nested a part without its boundaries), the group after them is
 * decoded and read, once.
 */
QVector<FieldGroup> readFieldGroups(const QByteArray &body);

/** True when @p field is named @p name, ignoring ASCII case. */
bool isNamed(const Field &field, const char *name);

/** "type; text" (RFC 3464 2.1.2 and the like). */
TypedValue typedValue(const QString &value);

/**
 * @p text with its xtext escapes decoded (RFC 3461 4): '+' and two upper-case hexadecimal digits
 * stand for one octet. A malformed escape is kept as written, and so is one that stands for a
 * control character or an 8-bit octet, which neither an address nor an envelope identifier holds.
 */
QString xtextDecoded(const QString &text);

/**
 * The value of an Original-Recipient field: the ORCPT the sender gave (RFC 3461 4.2), whose
 * address is xtext when its type is "rfc822"; that address comes decoded.
 */
TypedValue originalRecipient(const QString &value);

/** A date-time of RFC 5322 3.3; invalid when unreadable. */
QDateTime reportDate(const QString &value);

/** The first entity at or below @p content of one of @p types; encapsulated messages are not entered. */
Content *findPart(Content *content, std::initializer_list<const char *> types);

} // namespace Reports
} // namespace Velmo
