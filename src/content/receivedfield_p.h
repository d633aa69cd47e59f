// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Writing a received field that was never read without making its header object.

#include <QByteArray>

namespace Velmo {

// Appends to @p head what Content::assembleHeaders() writes for the field that begins at @p pos
// of the received head @p source, and its LF, when that is known without making the field's
// object; false, with nothing appended, when only the object can tell.
//
// Known are the fields whose object writes back the unfolded value unchanged behind the
// class's name, so the line is that name, ": " and the value, folded: text fields (a Generic,
// or a class of unstructured text) whose value is printable ASCII that the RFC 2047 writer
// leaves as it is (no "=?", no word longer than the writer's longest raw word; an empty value
// gives an empty object, which assembly leaves out), identifier fields whose value is
// identifiers of atoms and dots, one blank apart, address fields whose value is mailboxes of
// such addresses and names of atoms, one ", " apart, a Return-Path of such an address, and a
// MIME-Version of a dot-atom.
bool appendFieldAsReceived(const QByteArray &source, int pos, QByteArray &head);

} // namespace Velmo
