// SPDX-License-Identifier: LGPL-2.1-or-later
// The scan memo that the readers of one input share must never change what they read. Random
// values built from the delimiters of the header grammar are read once with the memo shared among
// all calls and once with every call learning only from itself, and the two transcripts compared.
#include "grammar/lexical_p.h"
#include "testsupport.h"

#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <memory>
#include <numeric>

using namespace Velmo;
using namespace Velmo::HeaderParsing;

namespace {

// Pieces that open, close, escape or break the constructs of the grammar, and some plain ones.
const char *const kPieces[] = {"\"", "\\", "(", ")", "[", "]", "<", ">", "=?", "?=", "?", "=", ",", ";", ":", "@", ".",
    " ", "\t", "\r\n ", "\n", "\r", "a", "b.c", "x@y", "\xe9", "=?utf-8?q?J=C3=B6rg?=", "=?a?q?", "=?x?b?YQ==?=", "a=b",
    "a*=us-ascii''%41"};

QByteArray randomValue(QRandomGenerator &random)
{
    QByteArray value;
    const int pieces = random.bounded(1, 48);
    for (int i = 0; i < pieces; ++i) {
        value += kPieces[random.bounded(static_cast<int>(std::size(kPieces)))];
    }
    return value;
}

QString describe(const Types::Mailbox &mailbox)
{
    return mailbox.name() + QLatin1Char('|') + mailbox.addrSpec().localPart + QLatin1Char('|')
        + mailbox.addrSpec().domain;
}

QString describe(const QVector<Types::Address> &addresses)
{
    QString text;
    for (const Types::Address &address : addresses) {
        text += QLatin1Char('{') + address.groupName;
        for (const Types::Mailbox &mailbox : address.mailboxes) {
            text += QLatin1Char(';') + describe(mailbox);
        }
        text += QLatin1Char('}');
    }
    return text;
}

// One reading: what a call returned, where it left the cursor, and what it wrote.
class Transcript
{
public:
    explicit Transcript(const QByteArray &value)
        : mBegin(value.constData())
    { }

    void add(const char *what, bool ok, const char *cursor, const QString &output)
    {
        mText += QLatin1String(what) + QLatin1Char(' ') + QString::number(ok) + QLatin1Char(' ')
            + QString::number(cursor - mBegin) + QLatin1Char(' ') + output + QLatin1Char('\n');
    }
    QString text() const { return mText; }

private:
    const char *mBegin;
    QString mText;
};

// The element loops of the list headers, over the whole value.
void readLists(const QByteArray &value, bool isCRLF, Transcript &transcript)
{
    const char *const send = value.constData() + value.size();

    const char *cursor = value.constData();
    QVector<Types::Address> addresses;
    const bool listOk = parseAddressList(cursor, send, addresses, isCRLF);
    transcript.add("address-list", listOk, cursor, describe(addresses));

    cursor = value.constData();
    for (;;) {
        eatCFWS(cursor, send, isCRLF);
        while (cursor != send && *cursor == ',') {
            ++cursor;
            eatCFWS(cursor, send, isCRLF);
        }
        QString phrase;
        const bool ok = cursor != send && parsePhrase(cursor, send, phrase, isCRLF);
        transcript.add("phrase-list", ok, cursor, phrase);
        if (!ok) {
            break;
        }
    }

    cursor = value.constData();
    for (;;) {
        eatCFWS(cursor, send, isCRLF);
        Types::AddrSpec id;
        const bool ok = cursor != send && parseAngleAddr(cursor, send, id, isCRLF);
        transcript.add("msg-id-list", ok, cursor, id.localPart + QLatin1Char('|') + id.domain);
        if (!ok) {
            break;
        }
    }
}

// Every reader started at @p start: the retries of the grammar start anywhere, in any order.
void readAt(const QByteArray &value, int start, bool isCRLF, Transcript &transcript)
{
    const char *const begin = value.constData() + start;
    const char *const send = value.constData() + value.size();

    const char *cursor = begin;
    eatCFWS(cursor, send, isCRLF);
    transcript.add("cfws", true, cursor, QString());

    cursor = begin;
    QString phrase;
    const bool phraseOk = parsePhrase(cursor, send, phrase, isCRLF);
    transcript.add("phrase", phraseOk, cursor, phrase);

    cursor = begin;
    Types::Mailbox mailbox;
    const bool mailboxOk = parseMailbox(cursor, send, mailbox, isCRLF);
    transcript.add("mailbox", mailboxOk, cursor, describe(mailbox));

    cursor = begin;
    Types::Address address;
    const bool addressOk = parseAddress(cursor, send, address, isCRLF);
    transcript.add("address", addressOk, cursor, describe({address}));

    cursor = begin;
    QMap<QString, QString> parameters;
    const bool parametersOk = parseParameterList(cursor, send, parameters, isCRLF);
    QString parameterText;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        parameterText += it.key() + QLatin1Char('=') + it.value() + QLatin1Char(';');
    }
    transcript.add("parameters", parametersOk, cursor, parameterText);

    if (start > 0 && (value.at(start - 1) == '"' || value.at(start - 1) == '[')) {
        const char close = value.at(start - 1) == '"' ? '"' : ']';
        cursor = begin;
        QString text;
        const bool ok = parseGenericQuotedString(cursor, send, text, isCRLF, value.at(start - 1), close);
        transcript.add("quoted", ok, cursor, text);
    }
    if (start > 0 && value.at(start - 1) == '(') {
        cursor = begin;
        QString text;
        const bool ok = parseComment(cursor, send, text, isCRLF, true);
        transcript.add("comment", ok, cursor, text);
    }
}

QString readHeaders(const QByteArray &value)
{
    QString text;
    for (const char *type : {"To", "Keywords", "References", "Content-ID", "Content-Type"}) {
        std::unique_ptr<Headers::Base> header(Headers::createHeader(type));
        header->from7BitString(value);
        text += QString::fromLatin1(header->as7BitString(false)) + QLatin1Char('\n') + header->asUnicodeString()
            + QLatin1Char('\n');
    }
    return text;
}

// All readings of @p value, the per-position ones in @p order, within one scope over the value.
// Writing a header reads its text back from buffers of its own, in scopes nested in this one.
QString readEverything(const QByteArray &value, const QVector<int> &order)
{
    const Detail::MemoScope scope(value.constData(), value.constData() + value.size());
    QString text = readHeaders(value);
    for (const bool isCRLF : {false, true}) {
        Transcript transcript(value);
        readLists(value, isCRLF, transcript);
        for (const int start : order) {
            readAt(value, start, isCRLF, transcript);
        }
        text += transcript.text();
    }
    return text;
}

} // namespace

class LexicalMemoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sharedMemoReadsAsLocalMemos();
};

void LexicalMemoTest::sharedMemoReadsAsLocalMemos()
{
    // A fixed seed, so that a failure can be read again; sanitizer and memcheck runs read fewer.
    QRandomGenerator random(20240611);
    const int rounds = TestSupport::scaled(1000);
    for (int round = 0; round < rounds; ++round) {
        const QByteArray value = randomValue(random);
        QVector<int> order(value.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);

        const QStringList shared = readEverything(value, order).split(QLatin1Char('\n'));
        QStringList local;
        {
            const Detail::MemoSharingOff off;
            local = readEverything(value, order).split(QLatin1Char('\n'));
        }
        const auto differing = std::mismatch(shared.cbegin(), shared.cend(), local.cbegin(), local.cend());
        if (differing.first != shared.cend() || differing.second != local.cend()) {
            qWarning("value (percent-encoded): %s", value.toPercentEncoding().constData());
            QCOMPARE(differing.first != shared.cend() ? *differing.first : QString(),
                differing.second != local.cend() ? *differing.second : QString());
        }
    }
}

QTEST_GUILESS_MAIN(LexicalMemoTest)
#include "lexical_memo_test.moc"
