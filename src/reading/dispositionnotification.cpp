// SPDX-License-Identifier: LGPL-2.1-or-later

// Message disposition notifications (RFC 8098 3.1, and the Failure and Warning fields of
// RFC 3798): one group of fields.

#include "reading/reportfields_p.h"

#include <velmo/content.h>
#include <velmo/reports.h>

namespace Velmo {
namespace Reports {

namespace {

// The value without its comments (RFC 5322 3.2.2), which may nest.
QString withoutComments(const QString &value)
{
    // "a (b (c) d) e" gives "a  e": the spaces on both sides of the comment stay, so callers trim.
    // An unclosed '(' drops the rest of the value, while a ')' outside a comment is kept as text.
    QString out;
    int depth = 0;
    bool escaped = false;
    for (const QChar c : value) {
        // In "(a\) b) x" the backslash keeps the first ')' from closing the comment, so only " x"
        // is left. Outside comments a backslash is an ordinary character and is copied.
        if (depth > 0 && !escaped && c == QLatin1Char('\\')) {
            escaped = true;
            continue;
        }
        if (!escaped && c == QLatin1Char('(')) {
            ++depth;
        } else if (!escaped && c == QLatin1Char(')') && depth > 0) {
            --depth;
        } else if (depth == 0) {
            out.append(c);
        }
        // An escape covers one character only. That character is dropped like the rest of the
        // comment, since escaped is set only while depth is above 0.
        escaped = false;
    }
    return out;
}

// section() and split() leave the optional white space around each part, so it has to go before
// the token is looked up.
QByteArray token(const QString &s) { return s.trimmed().toLatin1(); }

// disposition-field = "Disposition" ":" OWS disposition-mode OWS ";" OWS disposition-type
//                     [ OWS "/" OWS disposition-modifier *( OWS "," OWS disposition-modifier ) ] OWS
// disposition-mode  = action-mode OWS "/" OWS sending-mode                        (RFC 8098 3.2.6)
void readDisposition(DispositionNotification &n, const QString &value)
{
    // Comments go first because they may contain the ';', '/' and ',' that the value is split at.
    // "manual-action/MDN-sent-manually; displayed/error" then gives the mode
    // "manual-action/MDN-sent-manually" and the disposition " displayed/error".
    const QString plain = withoutComments(value);
    const QString mode = plain.section(QLatin1Char(';'), 0, 0);
    const QString disposition = plain.section(QLatin1Char(';'), 1);
    // Only the disposition type decides hasDisposition; the results of the two mode lookups below
    // are not looked at, so an unknown mode does not make the disposition count as absent.
    n.hasDisposition = MDN::dispositionTypeFromToken(token(disposition.section(QLatin1Char('/'), 0, 0)), &n.type);
    MDN::actionModeFromToken(token(mode.section(QLatin1Char('/'), 0, 0)), &n.actionMode);
    MDN::sendingModeFromToken(token(mode.section(QLatin1Char('/'), 1, 1)), &n.sendingMode);
    // A repeated Disposition field replaces the modifiers of the earlier one instead of adding to
    // them.
    n.modifiers.clear();
    const QString modifiers = disposition.section(QLatin1Char('/'), 1);
    for (const QString &m : modifiers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        MDN::DispositionModifier modifier;
        // Modifiers that are not recognised are left out of the list; their text can still be read
        // from the raw field in n.fields.
        if (MDN::dispositionModifierFromToken(token(m), &modifier)) {
            n.modifiers.append(modifier);
        }
    }
}

// Each field is kept raw in n.fields, known or not; of repeated fields the last one sets the
// parsed member.
void applyField(DispositionNotification &n, const Field &f)
{
    n.fields.append(f);
    if (isNamed(f, "Reporting-UA")) {
        n.reportingUserAgent = f.value;
    } else if (isNamed(f, "MDN-Gateway")) {
        n.mdnGateway = typedValue(f.value);
    } else if (isNamed(f, "Original-Recipient")) {
        n.originalRecipient = originalRecipient(f.value);
    } else if (isNamed(f, "Final-Recipient")) {
        n.finalRecipient = typedValue(f.value);
    } else if (isNamed(f, "Original-Message-ID")) {
        // The comment has to go before the brackets are tested: "<id@host> (note)" does not end in
        // '>' until it is removed. An id without brackets is taken as it stands, and "<>" gives an
        // empty one.
        QString id = withoutComments(f.value).trimmed();
        if (id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>'))) {
            id = id.mid(1, id.size() - 2);
        }
        n.originalMessageId = id.toUtf8();
    } else if (isNamed(f, "Disposition")) {
        readDisposition(n, f.value);
    } else if (isNamed(f, "Failure")) {
        n.failure = f.value;
    } else if (isNamed(f, "Error")) {
        n.error = f.value;
    } else if (isNamed(f, "Warning")) {
        n.warning = f.value;
    }
}

} // namespace

DispositionNotification parseDispositionNotification(const QByteArray &body)
{
    DispositionNotification n;
    // The groups are read as one run of fields, so an empty line between fields does not lose
    // those after it.
    for (const FieldGroup &group : readFieldGroups(body)) {
        for (const Field &f : group) {
            applyField(n, f);
        }
    }
    return n;
}

DispositionNotification dispositionNotification(Content *content)
{
    // A missing part and a part without fields both give a default notification, in which no field
    // has been applied.
    Content *part = findPart(content, {"message/disposition-notification", "message/global-disposition-notification"});
    return part ? parseDispositionNotification(part->decodedContent()) : DispositionNotification();
}

Content *reportedMessage(Content *report)
{
    if (!report) {
        return nullptr;
    }
    // Looks at direct children only and takes the first match in their order, whichever of the
    // three types it has. The child itself is returned, not a copy, and for text/rfc822-headers it
    // holds just the header of the message.
    for (Content *child : report->contents()) {
        const Headers::ContentType *ct = child->contentType(false);
        if (ct
            && (ct->isMimeType("message/rfc822") || ct->isMimeType("message/global")
                || ct->isMimeType("text/rfc822-headers"))) {
            return child;
        }
    }
    return nullptr;
}

} // namespace Reports
} // namespace Velmo
