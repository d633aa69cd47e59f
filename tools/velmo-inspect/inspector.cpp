// SPDX-License-Identifier: LGPL-2.1-or-later
#include "inspector.h"

#include "console.h"
#include "entityinfo.h"
#include "jsonreport.h"
#include "progress.h"
#include "report.h"
#include "roundtrip.h"
#include "summary.h"

#include <velmo/contentindex.h>
#include <velmo/message.h>

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace Inspect {

using namespace Velmo;

namespace {

// Frozen, so that an attached message or a multipart body is handed out as received.
std::unique_ptr<Message> parsedMessage(const QByteArray &bytes)
{
    auto message = std::make_unique<Message>();
    message->setFrozen(true);
    message->setContent(bytes);
    message->parse();
    return message;
}

} // namespace

Inspector::Inspector(const Options &options)
    : mOptions(options)
{ }

Inspector::~Inspector() = default;

bool Inspector::prepare()
{
    if (mOptions.mode != Mode::Extract) {
        return true;
    }
    const QString directory = mOptions.extractDirectory;
    if (!QDir().mkpath(directory) || !QFileInfo(directory).isDir()) {
        const QString reason = QFileInfo::exists(directory) ? QStringLiteral("not a directory")
                                                            : QStringLiteral("cannot create the directory");
        reportError(QStringLiteral("%1: %2").arg(displaySafe(directory), reason));
        raise(ExitUsageOrInput);
        return false;
    }
    mExtractor = std::make_unique<AttachmentExtractor>(directory);
    return true;
}

void Inspector::inspectFile(const QString &path)
{
    MessageSource source;
    if (!source.open(path, mOptions.forceMbox ? MessageSource::Format::Mbox : MessageSource::Format::Detect)) {
        reportError(QStringLiteral("%1: %2").arg(displaySafe(path), source.errorString()));
        raise(ExitUsageOrInput);
        return;
    }
    std::unique_ptr<ProgressLine> progress;
    if (source.isMbox()) {
        progress = std::make_unique<ProgressLine>(path, source.totalBytes());
    }
    RawMessage raw;
    while (source.next(raw)) {
        if (progress) {
            progress->makeRoomForOutput();
        }
        inspect(raw);
        if (progress) {
            progress->update(raw.number, source.bytesRead());
        }
    }
    progress.reset();
    if (!source.errorString().isEmpty()) {
        reportError(QStringLiteral("%1: %2").arg(displaySafe(path), source.errorString()));
        raise(ExitUsageOrInput);
    }
}

int Inspector::finish()
{
    if (mOptions.mode == Mode::Check) {
        writeLine(QStringLiteral("checked %1 messages, %2 with differences").arg(mMessages).arg(mMessagesDiffering));
    }
    std::fflush(stdout);
    if (std::ferror(stdout)) {
        reportError(QStringLiteral("standard output: write error"));
        raise(ExitUsageOrInput);
    }
    return mStatus;
}

void Inspector::inspect(const RawMessage &raw)
{
    switch (mOptions.mode) {
    case Mode::Report:
        report(raw);
        break;
    case Mode::Json:
        writeJson(raw);
        break;
    case Mode::Text:
        writeText(raw);
        break;
    case Mode::Part:
        writePart(raw);
        break;
    case Mode::Extract:
        extract(raw);
        break;
    case Mode::Check:
        check(raw);
        break;
    }
    ++mMessages;
}

void Inspector::report(const RawMessage &raw)
{
    const auto message = parsedMessage(raw.bytes);
    const MessageSummary summary = summarise(*message);
    const QStringList lines = messageReport(raw, summary, describeTree(message.get()));
    if (mMessages > 0) {
        writeLine(QString());
    }
    for (const QString &line : lines) {
        writeLine(line);
    }
}

void Inspector::writeJson(const RawMessage &raw)
{
    const auto message = parsedMessage(raw.bytes);
    const MessageSummary summary = summarise(*message);
    writeOut(jsonLine(messageJson(raw, summary, describeTree(message.get()))));
}

void Inspector::writeText(const RawMessage &raw)
{
    const auto message = parsedMessage(raw.bytes);
    Content *body = message->mainBodyPart("text/plain");
    if (!body) {
        body = message->mainBodyPart("text/html");
    }
    if (!body) {
        reportError(QStringLiteral("%1: no text/plain or text/html body").arg(messageTitle(raw)));
        return;
    }
    writeOut(body->decodedText().toUtf8() + '\n');
}

void Inspector::writePart(const RawMessage &raw)
{
    const auto message = parsedMessage(raw.bytes);
    Content *part = message->content(ContentIndex(mOptions.partPath));
    if (!part) {
        reportError(QStringLiteral("%1: no part %2").arg(messageTitle(raw), mOptions.partPath));
        raise(ExitUsageOrInput);
        return;
    }
    writeOut(entityBytes(part));
}

void Inspector::extract(const RawMessage &raw)
{
    const auto message = parsedMessage(raw.bytes);
    if (!mExtractor->extract(raw, *message)) {
        raise(ExitUsageOrInput);
    }
}

void Inspector::check(const RawMessage &raw)
{
    const QStringList differences = roundTripDifferences(raw.bytes);
    if (differences.isEmpty()) {
        writeLine(messageTitle(raw) + QStringLiteral(": ok"));
        return;
    }
    ++mMessagesDiffering;
    raise(ExitDifferences);
    writeLine(messageTitle(raw) + QStringLiteral(": differs"));
    for (const QString &line : differences) {
        writeLine(QStringLiteral("  ") + displaySafe(line));
    }
}

void Inspector::raise(ExitStatus status) { mStatus = qMax(mStatus, int(status)); }

} // namespace Inspect
