// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/mdn.h>
#include <velmo/version.h>

#include "grammar/encoders.h"
#include "util/i18n.h"
#include "util/logging.h"

#include <cstddef>

#include <unistd.h>

namespace Velmo {
namespace MDN {

namespace {

// Writes the fields of a disposition notification and translates between its enum values and their
// tokens. Constant tables serve both directions, so a token is spelled in one place only:
// findEntry() searches by value, valueFor() by token. dispositionNotificationBodyContent() puts
// the body together field by field, and values supplied from outside pass through
// withoutLineBreaks() or encodedText() before appendField() writes them. descriptionFor() supplies
// the human-readable text from the same table that holds the disposition tokens.
template<typename Enum>
struct TokenEntry
{
    Enum value;
    const char *token;
};

// disposition-type and its description for the human-readable part (RFC 2298 3.2.6).
struct DispositionTypeEntry
{
    // The members value and token are named as in TokenEntry because the lookup templates below
    // use them on both kinds of entry.
    DispositionType value;
    const char *token;
    // Kept untranslated, since a constant table cannot hold text that depends on the language at
    // run time; descriptionFor() translates it on each call.
    const char *description;
};

// Lookups compare values and do not index, so the order of the rows is free. The ${...}
// placeholders are not filled in by this code and have to survive translation unchanged.
constexpr DispositionTypeEntry dispositionTypes[] = {
    {MdnDisplayed, "displayed",
        VELMO_I18N_NOOP("The message sent on ${date} to ${to} with subject \"${subject}\" has been displayed. "
                        "This is no guarantee that the message has been read or understood.")},
    {MdnDeleted, "deleted",
        VELMO_I18N_NOOP("The message sent on ${date} to ${to} with subject \"${subject}\" has been deleted unseen. "
                        "This is no guarantee that the message will not be \"undeleted\" and nonetheless read "
                        "later on.")},
    {MdnDispatched, "dispatched",
        VELMO_I18N_NOOP("The message sent on ${date} to ${to} with subject \"${subject}\" has been dispatched. "
                        "This is no guarantee that the message will not be read later on.")},
    {MdnProcessed, "processed",
        VELMO_I18N_NOOP("The message sent on ${date} to ${to} with subject \"${subject}\" has been processed by "
                        "some automatic means.")},
    {MdnDenied, "denied",
        VELMO_I18N_NOOP("The message sent on ${date} to ${to} with subject \"${subject}\" has been acted upon. "
                        "The sender does not wish to disclose more details to you than that.")},
    {MdnFailed, "failed",
        VELMO_I18N_NOOP("Generation of a Message Disposition Notification for the message sent on ${date} to ${to} "
                        "with subject \"${subject}\" failed. Reason is given in the Failure: header field below.")},
};

// disposition-modifier (RFC 2298 3.2.6.3)
constexpr TokenEntry<DispositionModifier> dispositionModifiers[] = {
    {ModError, "error"},
    {ModWarning, "warning"},
    {ModSuperseded, "superseded"},
    {ModExpired, "expired"},
    {ModMailboxTerminated, "mailbox-terminated"},
};

// action-mode (RFC 2298 3.2.6.1)
constexpr TokenEntry<ActionMode> actionModes[] = {
    {ActionManual, "manual-action"},
    {ActionAutomatic, "automatic-action"},
};

// sending-mode (RFC 2298 3.2.6.1)
constexpr TokenEntry<SendingMode> sendingModes[] = {
    {SendingManual, "MDN-sent-manually"},
    {SendingAutomatic, "MDN-sent-automatically"},
};

// The table is taken by reference to an array, which lets the compiler deduce its length. The
// result points into the table itself, so nobody has to free it; it is null for a value without a
// row.
template<typename Entry, std::size_t N, typename Enum>
const Entry *findEntry(const Entry (&table)[N], Enum value)
{
    for (const Entry &entry : table) {
        if (entry.value == value) {
            return &entry;
        }
    }
    return nullptr;
}

// The value whose token is @p token, ignoring ASCII case; false when there is none.
template<typename Entry, std::size_t N, typename Enum>
bool valueFor(const Entry (&table)[N], const QByteArray &token, Enum *value)
{
    for (const Entry &entry : table) {
        // The whole token has to match: "Displayed" finds "displayed", but a leading space
        // prevents it.
        if (qstricmp(entry.token, token.constData()) == 0) {
            *value = entry.value;
            return true;
        }
    }
    // *value has not been written here, so a default the caller put there survives.
    return false;
}

// A value outside the table has no token and contributes nothing.
template<typename Entry, std::size_t N, typename Enum>
const char *tokenFor(const Entry (&table)[N], Enum value)
{
    const Entry *entry = findEntry(table, value);
    // An empty string and not null, so that callers can append the result without a test.
    return entry ? entry->token : "";
}

// A line break inside a field value would end the field and let the rest pose as a field of
// its own; such values carry no encoding, so each break becomes a space.
QByteArray withoutLineBreaks(QByteArray value)
{
    // Works on the by-value parameter, so the caller's array stays as it was. The length does not
    // change: a CR LF pair becomes two spaces.
    for (char &c : value) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return value;
}

QByteArray hostName()
{
    char name[256];
    if (gethostname(name, sizeof(name)) != 0) {
        return QByteArray();
    }
    // gethostname() may leave a truncated name without its terminator, and the QByteArray
    // constructor below reads up to one.
    name[sizeof(name) - 1] = '\0';
    return withoutLineBreaks(QByteArray(name));
}

// Text values go through the RFC 2047 writer, which also encodes CR and LF.
QByteArray encodedText(const QString &text) { return encodeWordsInText(text, QByteArrayLiteral("utf-8"), false); }

// The value is written as it stands, without folding or escaping, so it must already be free of
// line breaks. Lines end in a bare LF.
void appendField(QByteArray &body, const char *name, const QByteArray &value)
{
    body += name;
    body += ": ";
    body += value;
    body += '\n';
}

// disposition-field = "Disposition" ":" disposition-mode ";" disposition-type
//                     [ "/" disposition-modifier *( "," disposition-modifier ) ]   (RFC 2298 3.2.6)
QByteArray dispositionValue(
    DispositionType type, ActionMode actionMode, SendingMode sendingMode, const QVector<DispositionModifier> &modifiers)
{
    // For a manual action, sent manually, of type displayed with the modifiers error and warning,
    // this builds "manual-action/MDN-sent-manually; displayed/error,warning".
    QByteArray value = tokenFor(actionModes, actionMode);
    value += '/';
    value += tokenFor(sendingModes, sendingMode);
    value += "; ";
    value += tokenFor(dispositionTypes, type);
    // The slash sets off the first modifier and commas the later ones; without modifiers neither
    // is written.
    char separator = '/';
    for (const DispositionModifier modifier : modifiers) {
        value += separator;
        value += tokenFor(dispositionModifiers, modifier);
        separator = ',';
    }
    return value;
}

// The field that carries the free text: Failure for a failed disposition, else Error or Warning
// when the modifiers say so (RFC 2298 3.2.7-3.2.9).
const char *specialFieldName(DispositionType type, const QVector<DispositionModifier> &modifiers)
{
    // The order of the tests is the precedence: a failed disposition wins over its modifiers, and
    // an error over a warning, wherever they stand in the list.
    if (type == MdnFailed) {
        return "Failure";
    }
    if (modifiers.contains(ModError)) {
        return "Error";
    }
    if (modifiers.contains(ModWarning)) {
        return "Warning";
    }
    // Null tells the caller to write no such field, so the free text is then dropped.
    return nullptr;
}

} // namespace

// Reporting-UA and Disposition are written in every case, while an empty recipient or message ID
// leaves its field out. The fields follow one another in the order of the calls below.
QByteArray dispositionNotificationBodyContent(const QString &finalRecipient, const QByteArray &originalRecipient,
    const QByteArray &originalMsgID, DispositionType disposition, ActionMode actionMode, SendingMode sendingMode,
    const QVector<DispositionModifier> &dispositionModifiers, const QString &special)
{
    QByteArray body;
    // The product name and the version are adjacent literals joined at compile time, so
    // VELMO_VERSION_STRING has to remain a string literal. When the host name cannot be read, the
    // value starts with the semicolon.
    appendField(body, "Reporting-UA", hostName() + "; Velmo " VELMO_VERSION_STRING);
    if (!originalRecipient.isEmpty()) {
        appendField(body, "Original-Recipient", withoutLineBreaks(originalRecipient));
    }
    if (!finalRecipient.isEmpty()) {
        // The address type is added here, whereas Original-Recipient is written without one being
        // added.
        appendField(body, "Final-Recipient", "rfc822; " + encodedText(finalRecipient));
    }
    if (!originalMsgID.isEmpty()) {
        appendField(body, "Original-Message-ID", withoutLineBreaks(originalMsgID));
    }
    appendField(body, "Disposition", dispositionValue(disposition, actionMode, sendingMode, dispositionModifiers));
    if (const char *name = specialFieldName(disposition, dispositionModifiers)) {
        // One final newline is dropped because appendField() ends the line itself: "disk full\n"
        // is written as "disk full". An empty text still yields the field, with an empty value.
        const QString text = special.endsWith(QLatin1Char('\n')) ? special.left(special.size() - 1) : special;
        appendField(body, name, encodedText(text));
    }
    return body;
}

// The text depends on the type alone; the modifiers do not change it.
QString descriptionFor(DispositionType d, const QVector<DispositionModifier> &m)
{
    Q_UNUSED(m)
    if (const DispositionTypeEntry *entry = findEntry(dispositionTypes, d)) {
        return translate(entry->description);
    }
    // Reached only for a value without a row in the table, such as an integer cast to the enum;
    // the caller gets a null string.
    qCWarning(VELMO_LOG) << "Velmo::MDN::descriptionFor(): No such disposition type:" << static_cast<int>(d);
    return QString();
}

// On an unknown token this returns false and leaves *type alone, as do the three functions that
// follow for their own enums.
bool dispositionTypeFromToken(const QByteArray &token, DispositionType *type)
{
    return valueFor(dispositionTypes, token, type);
}

bool dispositionModifierFromToken(const QByteArray &token, DispositionModifier *modifier)
{
    return valueFor(dispositionModifiers, token, modifier);
}

bool actionModeFromToken(const QByteArray &token, ActionMode *mode) { return valueFor(actionModes, token, mode); }

bool sendingModeFromToken(const QByteArray &token, SendingMode *mode) { return valueFor(sendingModes, token, mode); }

// A value outside the table gives an empty array, here and in the three functions below.
QByteArray dispositionTypeToken(DispositionType value) { return tokenFor(dispositionTypes, value); }

QByteArray dispositionModifierToken(DispositionModifier value) { return tokenFor(dispositionModifiers, value); }

QByteArray actionModeToken(ActionMode value) { return tokenFor(actionModes, value); }

QByteArray sendingModeToken(SendingMode value) { return tokenFor(sendingModes, value); }

} // namespace MDN
} // namespace Velmo
