// SPDX-License-Identifier: LGPL-2.1-or-later
#include "envelopeline_p.h"
#include "mboxlines_p.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>
#include <velmo/mailbox.h>

#include <QIODevice>

namespace Velmo {

using namespace Mbox;

namespace {

// The head of @p message, up to its first empty line, as a view.
QByteArray headOf(const QByteArray &message)
{
    const char *const begin = message.constData();
    const char *const end = begin + message.size();
    for (const char *line = begin; line < end;) {
        const void *lf = std::memchr(line, '\n', size_t(end - line));
        const char *next = lf ? static_cast<const char *>(lf) + 1 : end;
        if (isEmptyLine(line, next)) {
            return QByteArray::fromRawData(begin, int(line - begin));
        }
        line = next;
    }
    return QByteArray::fromRawData(begin, message.size());
}

// The address a bounce would go to: the Return-Path's, else the first From mailbox's.
QByteArray senderOf(const QByteArray &message)
{
    const QByteArray head = headOf(message);
    Headers::ReturnPath returnPath;
    returnPath.from7BitString(extractHeader(head, "Return-Path"));
    if (returnPath.isNullPath()) {
        return QByteArray(); // a bounce: its envelope sender is the mailer daemon
    }
    QString address = returnPath.mailbox().addrSpec().asString();
    if (address.isEmpty()) {
        Headers::From from;
        from.from7BitString(extractHeader(head, "From"));
        const QVector<Types::Mailbox> mailboxes = from.mailboxes();
        address = mailboxes.isEmpty() ? QString() : mailboxes.first().addrSpec().asString();
    }
    return address.toUtf8();
}

// One word with no line break in it, so the envelope line stays one line of two fields.
QByteArray envelopeWord(QByteArray sender)
{
    if (sender.isEmpty()) {
        return QByteArrayLiteral("MAILER-DAEMON");
    }
    for (char &c : sender) {
        if (uchar(c) <= ' ' || c == '\x7f') {
            c = '_';
        }
    }
    return sender;
}

} // namespace

class MboxWriterPrivate
{
public:
    explicit MboxWriterPrivate(QIODevice *device)
        : device(device)
    { }

    bool put(const char *data, qint64 size);
    bool put(const QByteArray &data) { return put(data.constData(), data.size()); }
    bool putQuoted(const QByteArray &message);
    bool separateFromWhatComesBefore();

    QIODevice *const device;
    bool first = true;
    QString error;
};

bool MboxWriterPrivate::put(const char *data, qint64 size)
{
    if (size == 0) {
        return true;
    }
    if (!device || device->write(data, size) != size) {
        error = device ? device->errorString() : QStringLiteral("no device");
        return false;
    }
    return true;
}

// mboxrd: every line of ">"* "From " gets one more '>', which a reader takes away again.
bool MboxWriterPrivate::putQuoted(const QByteArray &message)
{
    const char *const end = message.constData() + message.size();
    const char *pending = message.constData();
    for (const char *line = pending; line < end;) {
        const void *lf = std::memchr(line, '\n', size_t(end - line));
        const char *next = lf ? static_cast<const char *>(lf) + 1 : end;
        if ((*line == 'F' || *line == '>') && fromQuoteDepth(line, next) >= 0) {
            if (!put(pending, line - pending) || !put(">", 1)) {
                return false;
            }
            pending = line;
        }
        line = next;
    }
    return put(pending, end - pending);
}

// An envelope line must begin a line, after the empty line that ends the message before it.
// Only a device that can be read back tells what is there.
bool MboxWriterPrivate::separateFromWhatComesBefore()
{
    if (!device || !device->isReadable() || device->isSequential() || device->pos() == 0) {
        return true;
    }
    const qint64 at = device->pos();
    const qint64 back = qMin(at, qint64(2));
    if (!device->seek(at - back)) {
        return true;
    }
    const QByteArray tail = device->read(back);
    if (!device->seek(at)) {
        error = device->errorString();
        return false;
    }
    if (tail.endsWith("\n\n") || tail == "\n") {
        return true;
    }
    return put(tail.endsWith('\n') ? QByteArrayLiteral("\n") : QByteArrayLiteral("\n\n"));
}

MboxWriter::MboxWriter(QIODevice *device)
    : d(new MboxWriterPrivate(device))
{ }

MboxWriter::~MboxWriter() = default;

bool MboxWriter::write(const QByteArray &message, const QByteArray &sender, const QDateTime &date)
{
    if (d->first && !d->separateFromWhatComesBefore()) {
        return false;
    }
    d->first = false;
    const QByteArray envelope = fromPrefix + envelopeWord(sender.isEmpty() ? senderOf(message) : sender) + ' '
        + ctimeDate(date.isValid() ? date : QDateTime::currentDateTimeUtc()) + '\n';
    const bool lineEndMissing = !message.isEmpty() && !message.endsWith('\n');
    return d->put(envelope) && d->putQuoted(message) && (!lineEndMissing || d->put("\n", 1)) && d->put("\n", 1);
}

QString MboxWriter::errorString() const { return d->error; }

} // namespace Velmo
