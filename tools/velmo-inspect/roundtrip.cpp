// SPDX-License-Identifier: LGPL-2.1-or-later
#include "roundtrip.h"

#include "entityinfo.h"
#include "summary.h"

#include <velmo/message.h>

#include <algorithm>

namespace Inspect {

using namespace Velmo;

namespace {

// Enough to locate a fault; a broken tree of thousands of parts would otherwise flood the output.
constexpr int maxReportedEntities = 10;
// Counted in input bytes; the escaped text can be up to four times as long.
constexpr int contextBytes = 24;

// A short piece of @p bytes from @p offset, escaped so that it shows on one line.
QString excerpt(const QByteArray &bytes, int offset)
{
    // Reached when one of the two byte strings is a prefix of the other: the shorter one has
    // nothing left at the point of difference.
    if (offset >= bytes.size()) {
        return QStringLiteral("(end)");
    }
    QString text = QStringLiteral("\"");
    for (const char c : bytes.mid(offset, contextBytes)) {
        // Without the cast, a byte such as 0xE9 would be negative where char is signed; as 233 it
        // is written as \xe9 below.
        const uchar u = uchar(c);
        if (c == '\n') {
            text += QLatin1String("\\n");
        } else if (c == '"' || c == '\\') {
            text += QLatin1Char('\\');
            text += QLatin1Char(c);
        } else if (u < 0x20 || u >= 0x7F) {
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else {
            text += QLatin1Char(c);
        }
    }
    return text + QLatin1Char('"');
}

// Parses and encodes a frozen message and compares the result with the input byte for byte.
// Freezing comes before setContent() and parse(), so that it is in effect for both.
QStringList frozenDifferences(const QByteArray &bytes)
{
    Message message;
    message.setFrozen(true);
    message.setContent(bytes);
    message.parse();
    const QByteArray out = message.encodedContent(false);
    if (out == bytes) {
        return {};
    }
    // The form with four iterators stops at the end of the shorter range, so the lengths may
    // differ. Input abcd and output abxd give offset 2; output ab gives 2 as well, with "(end)" as
    // its excerpt.
    const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), out.begin(), out.end());
    const int offset = int(mismatch.first - bytes.begin());
    return {QStringLiteral("frozen output differs at byte %1 (input %2 bytes, output %3): expected %4, got %5")
                .arg(QString::number(offset), QString::number(bytes.size()), QString::number(out.size()),
                    excerpt(bytes, offset), excerpt(out, offset))};
}

QString entityName(const EntityInfo &entity)
{
    return entity.index.isEmpty() ? QStringLiteral("message") : QStringLiteral("part ") + entity.index;
}

void compareField(
    QStringList &out, const EntityInfo &entity, const char *field, const QString &before, const QString &after)
{
    if (before != after) {
        out << QStringLiteral("%1: %2 \"%3\" became \"%4\"")
                   .arg(entityName(entity), QLatin1String(field), before, after);
    }
}

// Accepts a step from 7bit to 8bit, or from either to quoted-printable or base64. The way back,
// such as base64 to 8bit, or a switch between quoted-printable and base64 counts as a difference.
bool isRelabelling(const QString &before, const QString &after)
{
    const QStringList plain {QStringLiteral("7bit"), QStringLiteral("8bit")};
    const QStringList encoded {QStringLiteral("quoted-printable"), QStringLiteral("base64")};
    return (plain.contains(before) && encoded.contains(after))
        || (before == QLatin1String("7bit") && after == QLatin1String("8bit"));
}

QStringList entityDifferences(const EntityInfo &a, const EntityInfo &b)
{
    QStringList out;
    // At a different place in the tree, b is not the counterpart of a, so comparing their fields
    // would add only noise.
    if (a.index != b.index || a.depth != b.depth) {
        out << QStringLiteral("%1 is at %2 after assembly").arg(entityName(a), entityName(b));
        return out;
    }
    compareField(out, a, "type", QString::fromLatin1(a.mimeType), QString::fromLatin1(b.mimeType));
    compareField(out, a, "charset", QString::fromLatin1(a.charset), QString::fromLatin1(b.charset));
    // Assembly writes a 7bit or 8bit body that breaks those encodings' line rules in
    // quoted-printable or base64 (RFC 2045 2.7, 2.8); the decoded body says whether that lost
    // anything.
    if (!isRelabelling(a.encoding, b.encoding)) {
        compareField(out, a, "encoding", a.encoding, b.encoding);
    }
    compareField(out, a, "disposition", a.disposition, b.disposition);
    compareField(out, a, "file name", a.fileName, b.fileName);
    // The digest finds changed content of equal length; the line then shows the same size twice.
    if (a.decodedSize != b.decodedSize || a.digest != b.digest) {
        out << QStringLiteral("%1: decoded body differs (%2 bytes before, %3 after)")
                   .arg(entityName(a), QString::number(a.decodedSize), QString::number(b.decodedSize));
    }
    return out;
}

// Pairs the entities by their position in the two lists. With 3 before and 2 after, it reports the
// count and compares the first 2.
QStringList treeDifferences(const QVector<EntityInfo> &before, const QVector<EntityInfo> &after)
{
    QStringList out;
    if (before.size() != after.size()) {
        out << QStringLiteral("the tree has %1 entities after assembly instead of %2")
                   .arg(QString::number(after.size()), QString::number(before.size()));
    }
    int reported = 0;
    const int common = qMin(before.size(), after.size());
    for (int i = 0; i < common && reported < maxReportedEntities; ++i) {
        const QStringList differences = entityDifferences(before.at(i), after.at(i));
        if (!differences.isEmpty()) {
            out << differences;
            // Counts entities, not lines, so one entity with several differences uses up one place
            // of the limit.
            ++reported;
        }
    }
    return out;
}

QStringList summaryDifferences(const MessageSummary &a, const MessageSummary &b)
{
    QStringList out;
    const auto compare = [&out](const char *field, const QString &before, const QString &after) {
        if (before != after) {
            out << QStringLiteral("%1 \"%2\" became \"%3\"").arg(QLatin1String(field), before, after);
        }
    };
    // A missing subject and an empty one count as equal here, since both compare as an empty
    // string.
    compare("Subject", a.subject.value_or(QString()), b.subject.value_or(QString()));
    compare("From", displayMailboxes(a.from), displayMailboxes(b.from));
    compare("To", displayMailboxes(a.to), displayMailboxes(b.to));
    compare("Cc", displayMailboxes(a.cc), displayMailboxes(b.cc));
    compare("Date", isoDate(a.date), isoDate(b.date));
    compare("Message-ID", QString::fromLatin1(a.messageId), QString::fromLatin1(b.messageId));
    const auto flag = [&out](const char *name, bool before, bool after) {
        if (before != after) {
            // The flags are printed as 0 or 1, for example "signed 1 became 0".
            out << QStringLiteral("%1 %2 became %3")
                       .arg(QLatin1String(name), QString::number(before), QString::number(after));
        }
    };
    flag("signed", a.isSigned, b.isSigned);
    flag("encrypted", a.isEncrypted, b.isEncrypted);
    flag("has attachment", a.hasAttachment, b.hasAttachment);
    flag("has invitation", a.hasInvitation, b.hasInvitation);
    return out;
}

QStringList assembledDifferences(const QByteArray &bytes)
{
    Message original;
    original.setContent(bytes);
    original.parse();
    // The summary and tree are taken before assemble(), which works on original in place; taken
    // later, both sides would describe the assembled state and a change made by assembly would go
    // unnoticed.
    const MessageSummary summaryBefore = summarise(original);
    const QVector<EntityInfo> treeBefore = describeTree(&original, true);
    original.assemble();

    Message copy;
    copy.setContent(original.encodedContent(false));
    copy.parse();
    QStringList out = summaryDifferences(summaryBefore, summarise(copy));
    out << treeDifferences(treeBefore, describeTree(&copy, true));
    for (QString &line : out) {
        line.prepend(QLatin1String("after assembly: "));
    }
    return out;
}

} // namespace

// Both tests parse their own Message from the same bytes, so a failure of the first neither stops
// nor affects the second.
QStringList roundTripDifferences(const QByteArray &bytes)
{
    return frozenDifferences(bytes) + assembledDifferences(bytes);
}

} // namespace Inspect
