// SPDX-License-Identifier: LGPL-2.1-or-later

// Reassembly of "message/partial" (RFC 2046 5.2.2).

#include <velmo/content.h>
#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/partial.h>

#include <QMap>

namespace Velmo {

namespace {

// The header fields that come from the enclosed head, and never from the enclosing one.
bool isEnclosedField(const QByteArray &name)
{
    const QByteArray lower = name.trimmed().toLower();
    return lower.startsWith("content-") || lower == "subject" || lower == "message-id" || lower == "encrypted"
        || lower == "mime-version";
}

// The fields of @p head, each with its continuation lines and line end, that isEnclosedField()
// selects (or, with @p enclosed false, does not).
QByteArray selectFields(const QByteArray &head, bool enclosed)
{
    QByteArray selected;
    bool taking = false;
    int begin = 0;
    while (begin < head.size()) {
        int end = head.indexOf('\n', begin);
        end = end < 0 ? head.size() : end + 1;
        const char first = head.at(begin);
        // A continuation line keeps the decision made for the line that opened its field, so a
        // folded field is taken or left as a whole.
        if (first != ' ' && first != '\t') {
            const int colon = head.indexOf(':', begin);
            // The colon has to lie on this same line; a line without one is left out in both
            // modes, together with its continuation lines.
            taking = colon >= 0 && colon < end && isEnclosedField(head.mid(begin, colon - begin)) == enclosed;
        }
        if (taking) {
            selected.append(head.constData() + begin, end - begin);
        }
        begin = end;
    }
    if (!selected.isEmpty() && !selected.endsWith('\n')) {
        selected.append('\n');
    }
    return selected;
}

} // namespace

// The parts may come in any order. The result is null when a part is unusable, ids or totals
// disagree, or the set is incomplete, as an empty list is.
QSharedPointer<Message> reassemblePartialMessage(const QVector<Content *> &parts)
{
    QMap<int, Content *> byNumber;
    QByteArray id;
    int total = -1;
    for (Content *part : parts) {
        const Headers::ContentType *ct = part ? part->contentType(false) : nullptr;
        if (!ct || !ct->isPartial() || ct->id().isEmpty() || ct->partialNumber() < 1) {
            return {};
        }
        if (id.isEmpty()) {
            id = ct->id();
        } else if (ct->id() != id) {
            return {};
        }
        // A part may leave the total out, but at least one has to state it.
        if (ct->partialCount() > 0) {
            if (total > 0 && total != ct->partialCount()) {
                return {};
            }
            total = ct->partialCount();
        }
        if (!byNumber.contains(ct->partialNumber())) {
            byNumber.insert(ct->partialNumber(), part);
        }
    }
    // The keys are distinct and at least 1, so the right count with the total as largest key
    // leaves no gap. Numbers 1, 2 and 4 with a total of 3 pass the size check and fail on the last
    // key.
    if (total < 1 || byNumber.size() != total || byNumber.lastKey() != total) {
        return {};
    }
    QByteArray joined;
    for (Content *part : byNumber) {
        joined.append(part->decodedContent());
    }
    QByteArray enclosedHead;
    QByteArray body;
    HeaderParsing::extractHeaderAndBody(joined, enclosedHead, body);

    QByteArray head = selectFields(byNumber.first()->head(), false);
    head.append(selectFields(enclosedHead, true));
    auto message = QSharedPointer<Message>::create();
    // The selected fields end with a line end, so this one makes the empty line before the body.
    message->setContent(head + '\n' + body);
    message->parse();
    return message;
}

} // namespace Velmo
