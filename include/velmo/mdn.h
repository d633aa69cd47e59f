// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** @file mdn.h Message disposition notifications (read receipts, RFC 2298). */

#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Velmo {
namespace MDN {

/** What happened to the message (RFC 2298 3.2.6.2). */
enum DispositionType {
    MdnDisplayed = 0,
    MdnDeleted = 1,
    MdnDispatched = 2,
    MdnProcessed = 3,
    MdnDenied = 4,
    MdnFailed = 5,
};

/** A qualifier of the disposition (RFC 2298 3.2.6.3). */
enum DispositionModifier {
    ModError = 0,
    ModWarning = 1,
    ModSuperseded = 2,
    ModExpired = 3,
    ModMailboxTerminated = 4,
};

/** Whether a user or the software decided to act (RFC 2298 3.2.6.1). */
enum ActionMode { ActionManual = 0, ActionAutomatic = 1 };

/** Whether the notification was sent on a user's command or automatically (RFC 2298 3.2.6.1). */
enum SendingMode { SendingManual = 0, SendingAutomatic = 1 };

/** The machine-readable part of a disposition notification; every line ends in LF. */
VELMO_EXPORT QByteArray dispositionNotificationBodyContent(const QString &finalRecipient,
    const QByteArray &originalRecipient, const QByteArray &originalMsgID, DispositionType disposition,
    ActionMode actionMode, SendingMode sendingMode,
    const QVector<DispositionModifier> &dispositionModifiers = QVector<DispositionModifier>(),
    const QString &special = QString());

/** The (translated) sentence that describes @p d; ${date}, ${to} and ${subject} are for the caller. */
VELMO_EXPORT QString descriptionFor(
    DispositionType d, const QVector<DispositionModifier> &m = QVector<DispositionModifier>());

/**
 * @name Tokens read back
 * Each sets @p *value to the value whose token (as written in a Disposition field) is @p token,
 * ignoring ASCII case, and returns true; for an unknown token it returns false and leaves
 * @p *value alone.
 */
///@{
VELMO_EXPORT bool dispositionTypeFromToken(const QByteArray &token, DispositionType *value);
VELMO_EXPORT bool dispositionModifierFromToken(const QByteArray &token, DispositionModifier *value);
VELMO_EXPORT bool actionModeFromToken(const QByteArray &token, ActionMode *value);
VELMO_EXPORT bool sendingModeFromToken(const QByteArray &token, SendingMode *value);
///@}

} // namespace MDN
} // namespace Velmo
