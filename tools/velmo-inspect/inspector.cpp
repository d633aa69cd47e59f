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
#include <velmo/flowedtext.h>
#include <velmo/htmltext.h>
#include <velmo/mailbox.h>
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
    // The tree belongs to the returned pointer. Callers hold it in a local for as long as they use
    // Content pointers taken from it.
    auto message = std::make_unique<Message>();
    message->setFrozen(true);
    message->setContent(bytes);
    message->parse();
    return message;
}

// "INPUT-N.eml": the input's name without its extension ("stdin" for standard input, the
// folder's name for a Maildir) and the message's position in it.
QString splitFileName(const RawMessage &raw)
{
    // cleanPath() drops a trailing slash; without that, "Mail/inbox/" would have an empty file
    // name instead of "inbox".
    const QFileInfo input(QDir::cleanPath(raw.input));
    // completeBaseName() cuts only the last extension: message 3 of "lists.2020.mbox" becomes
    // "lists.2020-3.eml". A folder keeps its whole name, since a dot in it starts no extension.
    const QString base = raw.input == QLatin1String("-") ? QStringLiteral("stdin")
        : input.isDir()                                  ? input.fileName()
                                                         : input.completeBaseName();
    const QString name
        = sanitizedFileName(base + QLatin1Char('-') + QString::number(raw.number) + QLatin1String(".eml"));
    // Reached when sanitising leaves nothing of the name; the number still tells the messages of
    // one input apart.
    return name.isEmpty() ? QStringLiteral("message-") + QString::number(raw.number) + QLatin1String(".eml") : name;
}

} // namespace

Inspector::Inspector(const Options &options)
    : mOptions(options)
{ }

// Defined here because the header only declares MboxWriter, and unique_ptr needs the complete type
// to delete it.
Inspector::~Inspector() = default;

// Must succeed before inspectFile() runs in the extract and split modes: extract() and split() use
// their writers without a null check.
bool Inspector::prepare()
{
    switch (mOptions.mode) {
    case Mode::Extract:
        if (!prepareDirectory(mOptions.extractDirectory)) {
            return false;
        }
        mExtractor = std::make_unique<AttachmentExtractor>(mOptions.extractDirectory);
        return true;
    case Mode::Split:
        if (!prepareDirectory(mOptions.splitDirectory)) {
            return false;
        }
        mSplitWriter = std::make_unique<UniqueFileWriter>(mOptions.splitDirectory);
        return true;
    case Mode::ToMbox:
        return prepareMbox();
    default:
        return true;
    }
}

bool Inspector::prepareDirectory(const QString &directory)
{
    // mkpath() also creates missing parents and accepts a directory that is already there, so
    // repeated runs can share one.
    if (!QDir().mkpath(directory) || !QFileInfo(directory).isDir()) {
        const QString reason = QFileInfo::exists(directory) ? QStringLiteral("not a directory")
                                                            : QStringLiteral("cannot create the directory");
        reportError(QStringLiteral("%1: %2").arg(displaySafe(directory), reason));
        raise(ExitUsageOrInput);
        return false;
    }
    return true;
}

// Read and write, so that the writer can see whether the mbox ends with an empty line.
bool Inspector::prepareMbox()
{
    mMbox.setFileName(mOptions.mboxFile);
    // Append puts each write at the end, so mail already in the file stays; a missing file is
    // created.
    if (!mMbox.open(QIODevice::ReadWrite | QIODevice::Append)) {
        reportError(QStringLiteral("%1: %2").arg(displaySafe(mOptions.mboxFile), mMbox.errorString()));
        raise(ExitUsageOrInput);
        return false;
    }
    // The writer works on mMbox through this pointer. The header declares mMbox first, so it is
    // destroyed after the writer.
    mMboxWriter = std::make_unique<MboxWriter>(&mMbox);
    return true;
}

// Can be called for several paths in turn: counters, threads and the exit status carry over from
// one to the next, and a path that fails does not prevent the following ones.
void Inspector::inspectFile(const QString &path)
{
    MessageSource source;
    if (!source.open(path, mOptions.forceMbox ? MessageSource::Format::Mbox : MessageSource::Format::Detect)) {
        reportError(QStringLiteral("%1: %2").arg(displaySafe(path), source.errorString()));
        raise(ExitUsageOrInput);
        return;
    }
    std::unique_ptr<ProgressLine> progress;
    // A single message gets no progress line; the pointer stays null and the loop skips both
    // calls.
    if (source.isMailbox()) {
        progress = std::make_unique<ProgressLine>(path, source.totalBytes());
    }
    RawMessage raw;
    while (source.next(raw)) {
        if (progress) {
            // The order matters for each message: room is made first, then the mode prints, and
            // the progress line is updated last with the count and bytes read so far.
            progress->makeRoomForOutput();
        }
        inspect(raw);
        if (progress) {
            progress->update(raw.number, source.bytesRead());
        }
    }
    // Ends the progress line before a read error is reported below.
    progress.reset();
    // next() returns false both at the end and on failure, so the error string tells them apart.
    // Messages read before the failure have already been handled.
    if (!source.errorString().isEmpty()) {
        reportError(QStringLiteral("%1: %2").arg(displaySafe(path), source.errorString()));
        raise(ExitUsageOrInput);
    }
}

// To be called once, after the last input: it prints the totals and closes the mbox.
int Inspector::finish()
{
    // Threads wait until here because a reply and the message it answers may come from different
    // inputs.
    if (mOptions.mode == Mode::Threads) {
        for (const QString &line : mThreads.lines()) {
            writeLine(line);
        }
    }
    if (mOptions.mode == Mode::Check) {
        writeLine(QStringLiteral("checked %1 messages, %2 with differences")
                      .arg(QString::number(mMessages), QString::number(mMessagesDiffering)));
    }
    // The writer is null in the other modes and after a failed append. In the second case the
    // error has been reported already, so neither a second error nor a total is printed.
    if (mMboxWriter) {
        // Closed before the error is looked at, since data still in the buffer can fail on its way
        // out.
        mMbox.close();
        if (mMbox.error() != QFileDevice::NoError) {
            reportError(QStringLiteral("%1: %2").arg(displaySafe(mOptions.mboxFile), mMbox.errorString()));
            raise(ExitUsageOrInput);
        } else {
            writeLine(QStringLiteral("%1: %2 messages appended")
                          .arg(displaySafe(mOptions.mboxFile), QString::number(mMessagesAppended)));
        }
    }
    // Standard output is buffered, so a full disk or a closed pipe may show only at this flush.
    // The error flag of the stream is sticky, so ferror() also catches failures of earlier writes.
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
    case Mode::Threads:
        addToThreads(raw);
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
    case Mode::Split:
        split(raw);
        break;
    case Mode::ToMbox:
        appendToMbox(raw);
        break;
    }
    // Counted after the mode has run, and also when it reported a failure. report() relies on
    // this: it sees 0 for the first message of the run.
    ++mMessages;
}

void Inspector::report(const RawMessage &raw)
{
    const auto message = parsedMessage(raw.bytes);
    const MessageSummary summary = summarise(*message);
    const QStringList lines = messageReport(raw, summary, describeTree(message.get()));
    // Puts an empty line between reports but not before the first. The counter spans the inputs,
    // so the first message of a second file is separated too.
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
    QString text;
    // Plain text wins when both forms exist; HTML is converted only when there is no text/plain
    // body.
    if (Content *plain = message->mainBodyPart("text/plain")) {
        text = Flowed::unflowedText(plain);
    } else if (Content *html = message->mainBodyPart("text/html")) {
        text = htmlToText(html);
    } else {
        reportError(QStringLiteral("%1: no text/plain or text/html body").arg(messageTitle(raw)));
        return;
    }
    // Keeps the next message from starting on the last line of this one. An empty text comes out
    // as an empty line.
    if (!text.endsWith(QLatin1Char('\n'))) {
        text.append(QLatin1Char('\n'));
    }
    writeOut(text.toUtf8());
}

// The parsed message is a temporary that dies at the end of this statement, so the thread list
// must not keep pointers into it.
void Inspector::addToThreads(const RawMessage &raw) { mThreads.add(raw, *parsedMessage(raw.bytes)); }

void Inspector::writePart(const RawMessage &raw)
{
    const auto message = parsedMessage(raw.bytes);
    // An empty path selects the message itself. The lookup is repeated for each message, so in a
    // mailbox some may have the part and others not.
    Content *part = message->content(ContentIndex(mOptions.partPath));
    if (!part) {
        reportError(QStringLiteral("%1: no part %2").arg(messageTitle(raw), mOptions.partPath));
        raise(ExitUsageOrInput);
        return;
    }
    // No line feed is added, so that a binary part can be redirected to a file unchanged.
    writeOut(entityBytes(part));
}

void Inspector::extract(const RawMessage &raw)
{
    const auto message = parsedMessage(raw.bytes);
    // The extractor has already reported each file that failed; what remains here is the exit
    // status.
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
    // Differences give status 1, which leaves a 2 from an earlier input error in place.
    raise(ExitDifferences);
    writeLine(messageTitle(raw) + QStringLiteral(": differs"));
    for (const QString &line : differences) {
        writeLine(QStringLiteral("  ") + displaySafe(line));
    }
}

void Inspector::split(const RawMessage &raw)
{
    QString error;
    // The bytes go out as they were read, without parsing. The writer returns the path it used,
    // which is why that path is printed and not the requested name.
    const QString path = mSplitWriter->write(splitFileName(raw), raw.bytes, &error);
    if (path.isEmpty()) {
        reportError(messageTitle(raw) + QStringLiteral(": cannot write the message: ") + displaySafe(error));
        raise(ExitUsageOrInput);
        return;
    }
    writeLine(QStringLiteral("%1 -> %2 (%3 bytes)")
                  .arg(messageTitle(raw), displaySafe(path), QString::number(raw.bytes.size())));
}

// A message from an mbox keeps its envelope; another gets the date of its Date header, and
// the sender that MboxWriter finds in its head.
void Inspector::appendToMbox(const RawMessage &raw)
{
    // After a failed append the writer is gone, and the remaining messages are passed over without
    // repeating the error.
    if (!mMboxWriter) {
        return;
    }
    QDateTime date = raw.envelopeDate;
    // Parsing is needed only for the Date header, so a message with a valid envelope date skips
    // it.
    if (!date.isValid()) {
        date = parsedMessage(raw.bytes)->date()->dateTime();
    }
    // Flushed each time, so that a full disk is noticed at the message it cuts off.
    const bool written = mMboxWriter->write(raw.bytes, raw.envelopeSender, date);
    if (!written || !mMbox.flush()) {
        // The reason is taken from whichever step failed: the writer if it refused the message,
        // the file if the flush did.
        const QString reason = written ? mMbox.errorString() : mMboxWriter->errorString();
        reportError(QStringLiteral("%1: %2").arg(displaySafe(mOptions.mboxFile), reason));
        raise(ExitUsageOrInput);
        // The mbox may now end in a cut-off message. Dropping the writer keeps later ones from
        // being appended behind it and keeps finish() from printing a total.
        mMboxWriter.reset();
        return;
    }
    ++mMessagesAppended;
}

// The statuses are ordered by severity, so the maximum keeps the worst: 1 followed by 2 gives 2,
// and 2 followed by 1 stays 2.
void Inspector::raise(ExitStatus status) { mStatus = qMax(mStatus, int(status)); }

} // namespace Inspect
