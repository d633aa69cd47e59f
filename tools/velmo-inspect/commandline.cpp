// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandline.h"

#include "console.h"

#include <velmo/version.h>

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace Inspect {

namespace {

// Turns the program's arguments into an Options value, or into an exit status when there is
// nothing to run. parseCommandLine() declares the options, answers help and version requests,
// picks at most one mode, and then validates the value that mode needs and the list of inputs.
// Rejections go through usageError(), which reports the message, sets the status and supplies the
// empty result to return. The text here becomes the description in the help output.
const char description[] = R"(Shows what mail messages are made of: the decoded headers, the classification
(signed, encrypted, has attachments, has an invitation) and the MIME tree.

Each FILE is a message (.eml, with CR LF or LF line ends), an mbox (recognised by
a first line beginning with "From "; read as mboxrd, one message at a time), a
Maildir folder (a directory with new/, cur/ and tmp/), or - for standard input.
Index paths such as 1.2 name entities as in the tree.

Exit status: 0 when all went well, 1 when --check found a difference, 2 for
usage and input errors.)";

// Accepts dot-separated groups of digits, or nothing at all. "1.2" and "" match, while "1.", ".2"
// and "1..2" do not, because each dot must have digits on both sides.
bool isIndexPath(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+(\\.[0-9]+)*)?$"));
    return pattern.match(path).hasMatch();
}

// True when @p path names the same file as one of @p files.
bool isOneOf(const QString &path, const QStringList &files)
{
    // Canonical paths resolve symbolic links and "..", so different spellings of one file compare
    // equal. They are empty for a file that does not exist, which is why both sides must exist
    // first: two missing files would otherwise look identical. An input of "-" is skipped because
    // it means standard input, not a file of that name.
    const QFileInfo target(path);
    for (const QString &file : files) {
        const QFileInfo input(file);
        if (file != QLatin1String("-") && input.exists() && target.exists()
            && input.canonicalFilePath() == target.canonicalFilePath()) {
            return true;
        }
    }
    return false;
}

// Returns an empty optional of the caller's own return type, so a check can report, set the status
// and leave in a single return statement.
std::optional<Options> usageError(const QString &message, int *exitStatus)
{
    reportError(message);
    reportError(QStringLiteral("try 'velmo-inspect --help' for more information"));
    *exitStatus = ExitUsageOrInput;
    return std::nullopt;
}

} // namespace

// An empty result means that the program should end with *exitStatus, which covers help and
// version as well as errors. When options are returned, *exitStatus is left unwritten, so the
// caller must not read it then.
std::optional<Options> parseCommandLine(const QStringList &arguments, int *exitStatus)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption mbox(QStringLiteral("mbox"), QStringLiteral("Read every input as an mbox."));
    const QCommandLineOption json(QStringLiteral("json"),
        QStringLiteral("Write one JSON object per message (JSON Lines; the schema is "
                       "in velmo-inspect.md)."));
    const QCommandLineOption text(QStringLiteral("text"),
        QStringLiteral("Write the main body text in UTF-8: text/plain (format=flowed unflowed), else the "
                       "text of text/html."));
    const QCommandLineOption threads(QStringLiteral("threads"),
        QStringLiteral("Thread the messages of all inputs by their references and print the threads."));
    const QCommandLineOption part(QStringLiteral("part"),
        QStringLiteral("Write the decoded bytes of the entity at <path> (such as 1.2; "
                       "the empty path names the message itself)."),
        QStringLiteral("path"));
    const QCommandLineOption extract(QStringLiteral("extract"),
        QStringLiteral("Write every attachment into <dir> (created when missing) under a "
                       "safe name that replaces no file, and say where each went."),
        QStringLiteral("dir"));
    const QCommandLineOption check(QStringLiteral("check"),
        QStringLiteral("Check that a frozen parse reproduces each message's bytes and "
                       "that an assembled copy parses back to the same tree."));
    const QCommandLineOption split(QStringLiteral("split"),
        QStringLiteral("Write each message into <dir> (created when missing) as a .eml file of its own, "
                       "and say where each went."),
        QStringLiteral("dir"));
    const QCommandLineOption toMbox(QStringLiteral("to-mbox"),
        QStringLiteral("Append every message to the mbox <file> (created when missing), keeping the "
                       "envelope of messages from an mbox."),
        QStringLiteral("file"));
    // An option must be registered here before parse() runs, or it is rejected as unknown.
    parser.addOptions({mbox, json, text, threads, part, extract, check, split, toMbox});
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("Messages, mboxes or Maildir folders; - for standard input."), QStringLiteral("FILE..."));

    // parse() only records what it finds, whereas process() would print and exit by itself. It
    // skips the first argument, so the list has to begin with the program name.
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText(), exitStatus);
    }
    // Help and version are answered before any further validation, so they succeed without an
    // input file or alongside conflicting modes. Help wins when both are given.
    if (parser.isSet(help)) {
        writeOut(parser.helpText().toUtf8());
        *exitStatus = ExitOk;
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        // The literals are joined at compile time, so VELMO_VERSION_STRING has to be a string
        // literal.
        writeOut(QByteArrayLiteral("velmo-inspect " VELMO_VERSION_STRING "\n"));
        *exitStatus = ExitOk;
        return std::nullopt;
    }

    Options options;
    // This is not a mode: it changes how inputs are read and can be combined with any entry of the
    // table below.
    options.forceMbox = parser.isSet(mbox);
    options.files = parser.positionalArguments();
    // Pairs each mutually exclusive option with its mode. A new mode needs a row here, an entry in
    // addOptions() and a mention in the error text below.
    const std::pair<const QCommandLineOption *, Mode> modes[] = {
        {&json, Mode::Json},
        {&text, Mode::Text},
        {&threads, Mode::Threads},
        {&part, Mode::Part},
        {&extract, Mode::Extract},
        {&check, Mode::Check},
        {&split, Mode::Split},
        {&toMbox, Mode::ToMbox},
    };
    // Counts distinct options, so --json given twice is still one choice. With none set,
    // options.mode keeps its default. With several, the last row would win, but the check after
    // the loop rejects that before the mode is used.
    int chosen = 0;
    for (const auto &[option, mode] : modes) {
        if (parser.isSet(*option)) {
            options.mode = mode;
            ++chosen;
        }
    }
    if (chosen > 1) {
        return usageError(
            QStringLiteral(
                "choose one of --json, --text, --threads, --part, --extract, --check, --split and --to-mbox"),
            exitStatus);
    }
    if (options.mode == Mode::Part) {
        // An empty value is valid here and names the message itself, unlike the empty directory
        // and file values refused below.
        options.partPath = parser.value(part);
        if (!isIndexPath(options.partPath)) {
            return usageError(
                QStringLiteral("'%1' is not an index path such as 1.2").arg(displaySafe(options.partPath)), exitStatus);
        }
    }
    if (options.mode == Mode::Extract) {
        options.extractDirectory = parser.value(extract);
        // The parser insists that a value is present but not that it has content, so --extract ''
        // gets this far.
        if (options.extractDirectory.isEmpty()) {
            return usageError(QStringLiteral("--extract needs a directory"), exitStatus);
        }
    }
    if (options.mode == Mode::Split) {
        options.splitDirectory = parser.value(split);
        if (options.splitDirectory.isEmpty()) {
            return usageError(QStringLiteral("--split needs a directory"), exitStatus);
        }
    }
    if (options.mode == Mode::ToMbox) {
        options.mboxFile = parser.value(toMbox);
        if (options.mboxFile.isEmpty()) {
            return usageError(QStringLiteral("--to-mbox needs a file"), exitStatus);
        }
        // Appending to a file that is also being read could feed the program its own output. An
        // mbox that does not exist yet passes, since it cannot be one of the inputs.
        if (isOneOf(options.mboxFile, options.files)) {
            return usageError(
                QStringLiteral("'%1' is both an input and the mbox to append to").arg(displaySafe(options.mboxFile)),
                exitStatus);
        }
    }
    // Checked last, so a mistake in the options is reported ahead of a missing input.
    if (options.files.isEmpty()) {
        return usageError(QStringLiteral("no input file (use - for standard input)"), exitStatus);
    }
    return options;
}

} // namespace Inspect
