// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file mdn.h Writing message disposition notifications (read receipts, RFC 2298, RFC 8098);
 * Reports::parseDispositionNotification() reads them.
 */

#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Velmo {
namespace MDN {

/** What happened to the message (RFC 2298 3.2.6.2); each value's token follows it. */
enum DispositionType {
    MdnDisplayed = 0, ///< "displayed": shown to the recipient
    MdnDeleted = 1, ///< "deleted": deleted without being shown
    MdnDispatched = 2, ///< "dispatched": printed, faxed or forwarded without being shown
    MdnProcessed = 3, ///< "processed": handled by software without being shown
    MdnDenied = 4, ///< "denied": the recipient does not wish to say
    MdnFailed = 5, ///< "failed": no notification could be made; a Failure field says why
};

/** A qualifier of the disposition (RFC 2298 3.2.6.3); each value's token follows it. */
enum DispositionModifier {
    ModError = 0, ///< "error": an Error field says what went wrong
    ModWarning = 1, ///< "warning": a Warning field says more
    ModSuperseded = 2, ///< "superseded": a later message took this one's place
    ModExpired = 3, ///< "expired": the message expired before it was shown
    ModMailboxTerminated = 4, ///< "mailbox-terminated": the recipient's mailbox is gone
};

/** Whether a user or the software decided to act (RFC 2298 3.2.6.1). */
enum ActionMode {
    ActionManual = 0, ///< "manual-action": the user's doing
    ActionAutomatic = 1, ///< "automatic-action": done by software on its own
};

/** Whether the notification was sent on a user's command or automatically (RFC 2298 3.2.6.1). */
enum SendingMode {
    SendingManual = 0, ///< "MDN-sent-manually": the user agreed to send it
    SendingAutomatic = 1, ///< "MDN-sent-automatically": sent without asking the user
};

/**
 * The machine-readable part of a disposition notification, the body of its
 * "message/disposition-notification" entity (RFC 2298 3.1), every line ending in LF:
 * - "Reporting-UA": this host's name and the library's version;
 * - "Original-Recipient" with @p originalRecipient and "Original-Message-ID" with
 *   @p originalMsgID, as given (line breaks become spaces), each only when not empty;
 * - "Final-Recipient: rfc822; " and @p finalRecipient (RFC 2047 encoded where it is not
 *   ASCII), when not empty;
 * - "Disposition" from @p actionMode, @p sendingMode, @p disposition and
 *   @p dispositionModifiers;
 * - for MdnFailed a "Failure" field, else with ModError an "Error" and with ModWarning a
 *   "Warning" field, holding @p special without its final LF (RFC 2047 encoded as needed).
 *
 * A value outside its enumeration writes an empty token. Nothing the caller passes can add a
 * line of its own.
 */
VELMO_EXPORT QByteArray dispositionNotificationBodyContent(const QString &finalRecipient,
    const QByteArray &originalRecipient, const QByteArray &originalMsgID, DispositionType disposition,
    ActionMode actionMode, SendingMode sendingMode,
    const QVector<DispositionModifier> &dispositionModifiers = QVector<DispositionModifier>(),
    const QString &special = QString());

/**
 * The sentence, translated into the application's language, that describes @p d for the
 * human-readable part of the notification; the caller replaces ${date}, ${to} and ${subject}
 * in it. @p m is not looked at. An unknown @p d gives an empty string, and a warning is logged.
 */
VELMO_EXPORT QString descriptionFor(
    DispositionType d, const QVector<DispositionModifier> &m = QVector<DispositionModifier>());

/**
 * @name Tokens read back
 * Each sets @p *value to the value whose token (as written in a Disposition field) is @p token,
 * ignoring ASCII case, and returns true; for an unknown token it returns false and leaves
 * @p *value alone. @p value must not be null.
 */
///@{
/** The DispositionType of @p token ("displayed", ...). */
VELMO_EXPORT bool dispositionTypeFromToken(const QByteArray &token, DispositionType *value);
/** The DispositionModifier of @p token ("error", ...). */
VELMO_EXPORT bool dispositionModifierFromToken(const QByteArray &token, DispositionModifier *value);
/** The ActionMode of @p token ("manual-action" or "automatic-action"). */
VELMO_EXPORT bool actionModeFromToken(const QByteArray &token, ActionMode *value);
/** The SendingMode of @p token ("MDN-sent-manually" or "MDN-sent-automatically"). */
VELMO_EXPORT bool sendingModeFromToken(const QByteArray &token, SendingMode *value);
///@}

/**
 * @name Tokens written
 * Each returns the token that a Disposition field writes for @p value, in the case shown in
 * the enumeration ("displayed", "MDN-sent-manually", ...); an empty array for a value outside
 * its enumeration.
 */
///@{
/** The token of a DispositionType. */
VELMO_EXPORT QByteArray dispositionTypeToken(DispositionType value);
/** The token of a DispositionModifier. */
VELMO_EXPORT QByteArray dispositionModifierToken(DispositionModifier value);
/** The token of an ActionMode. */
VELMO_EXPORT QByteArray actionModeToken(ActionMode value);
/** The token of a SendingMode. */
VELMO_EXPORT QByteArray sendingModeToken(SendingMode value);
///@}

} // namespace MDN
} // namespace Velmo
