// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandline.h"
#include "extraction.h"
#include "messagesource.h"
#include "threadlist.h"

#include <QFile>

#include <memory>

namespace Velmo {
class MboxWriter;
} // namespace Velmo

namespace Inspect {

/** Runs the chosen mode on each message and keeps the exit status. */
class Inspector
{
public:
    explicit Inspector(const Options &options);
    ~Inspector();

    /** Prepares what the mode needs (a directory, the mbox to append to); false when it cannot be had. */
    bool prepare();
    /** Reads every message of @p path; failures are reported and kept in the status. */
    void inspectFile(const QString &path);
    /**
     * Writes what comes after all messages (the --check and --to-mbox totals, the --threads
     * forest) and returns the exit status.
     */
    int finish();

private:
    void inspect(const RawMessage &raw);
    void report(const RawMessage &raw);
    void writeJson(const RawMessage &raw);
    void writeText(const RawMessage &raw);
    void addToThreads(const RawMessage &raw);
    void writePart(const RawMessage &raw);
    void extract(const RawMessage &raw);
    void check(const RawMessage &raw);
    void split(const RawMessage &raw);
    void appendToMbox(const RawMessage &raw);
    bool prepareDirectory(const QString &directory);
    bool prepareMbox();
    void raise(ExitStatus status);

    Options mOptions;
    std::unique_ptr<AttachmentExtractor> mExtractor;
    std::unique_ptr<UniqueFileWriter> mSplitWriter;
    QFile mMbox;
    std::unique_ptr<Velmo::MboxWriter> mMboxWriter;
    ThreadList mThreads;
    int mMessagesAppended = 0;
    int mStatus = ExitOk;
    int mMessages = 0;
    int mMessagesDiffering = 0;
};

} // namespace Inspect
