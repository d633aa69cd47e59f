// SPDX-License-Identifier: LGPL-2.1-or-later

// The fields of a parsed head become header objects when they are first asked for. What callers
// see must not tell: the list, its order, lookups, edits and assembly are those of a head read
// at once; only the notes that reading a value logs come when the field is read.

#include "content/headerlist.h"
#include "headers/tokenizerwarnings.h"
#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QTest>

#include <memory>

using namespace Velmo;

namespace {

// A message head with a Sender of two mailboxes, which the Sender class notes when it reads it.
const QByteArray head("Received: from a by b\n"
                      "Sender: a@example.org, b@example.org\n"
                      "X-Trace: one\n"
                      " two\n"
                      "Subject: first\n"
                      "received: from c by d\n"
                      "Content-Transfer-Encoding: 8bit\n");
// The text must match the logged message in full: it is compared with captured messages in one
// test and handed to QTest::ignoreMessage in another, which also expects an exact match.
const char senderNote[] = "Tokenizer Warning: multiple mailboxes in header allowing only a single one!";

// The names keep the spelling of the field in the head, so a head with "Received" and "received"
// gives both forms. The callers pass what headers() or headersByType() returned, which means that
// the fields have become objects by then.
QByteArrayList names(const QVector<Headers::Base *> &headers)
{
    QByteArrayList result;
    for (const Headers::Base *h : headers) {
        result << QByteArray(h->type());
    }
    return result;
}

// The messages of the library's category logged while it lives.
class LogCapture
{
public:
    // The handler is process-wide, so the one it replaces is kept and put back by the destructor.
    // While a capture lives, messages of other categories are dropped, not passed on.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    // Returns the messages and leaves an empty list behind, so that each comparison sees only what
    // was logged since the take() before it.
    QStringList take() { return std::exchange(logged(), QStringList()); }

private:
    // Qt takes a plain function as message handler, with no object to go with it, so the messages
    // live in a static list instead of a member. The list is created at first use and outlives the
    // captures.
    static QStringList &logged()
    {
        static QStringList messages;
        return messages;
    }
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (qstrcmp(context.category, VELMO_LOG().categoryName()) == 0) {
            logged() << message;
        }
    }
    QtMessageHandler previous;
};

} // namespace

// QTest runs the private slots as tests and uses a slot ending in _data to supply the rows for the
// test of the same name. Tests parse their own messages, so none depends on what another left
// behind.
class HeaderListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before the first test, so the tokenizer notes are switched on for the tests
    // that compare or expect the Sender note.
    void initTestCase() { TokenizerWarnings::enable(); }
    void notesComeWhenAFieldIsRead();
    void lookups();
    void edits_data();
    void edits();
    void fieldsComeFromTheHeadAsParsed();
    void readingOrderChangesNothing();
    void treeEditsMoveUnreadFields();
    void defaultTypes_data();
    void defaultTypes();
    void editsOfADefaultType();
    void everyChangeOfADefaultTypeIsItsOwn_data();
    void everyChangeOfADefaultTypeIsItsOwn();
    void fieldsThatAssemblyAdds();
    void manyAddedHeaders();
    void firstObjectOfABareEntity_data();
    void firstObjectOfABareEntity();
    void ownerBitsOutliveEveryEdit();
    void slotAndFlagsOutliveHeaderEdits_data();
    void slotAndFlagsOutliveHeaderEdits();
};

// Parsing reads only the MIME fields; looking for a field by name reads none of another name.
void HeaderListTest::notesComeWhenAFieldIsRead()
{
    // The capture starts before parsing, so that a note logged by the parser itself would show up
    // in the first comparison.
    LogCapture log;
    auto m = TestSupport::parsed<Message>(head + "\nbody\n");
    // Asking whether a Sender exists is answered from its name alone, and fetching the Subject
    // reads only the Subject. The log stays empty although the Sender is in the head and has a
    // value worth a note.
    QVERIFY(m->hasHeader("sender"));
    QVERIFY(m->headerByType("Subject"));
    QCOMPARE(log.take(), QStringList());
    // This is the first access to the value of the Sender. Both mailboxes are kept, and the note
    // comes once, for the field as a whole.
    QCOMPARE(m->sender(false)->addresses(), QVector<QByteArray>({"a@example.org", "b@example.org"}));
    QCOMPARE(log.take(), QStringList {QString::fromLatin1(senderNote)});
    // Neither a second access nor listing the whole head reads the Sender again: the object made
    // above is reused, so no second note comes.
    m->sender(false);
    m->headers();
    QCOMPARE(log.take(), QStringList());
}

void HeaderListTest::lookups()
{
    auto m = TestSupport::parsed<Message>(head + "\nbody\n");
    // Names match whatever their case, and the result follows head order: the field at position 0
    // of the head first, then the one at position 4.
    const QVector<Headers::Base *> received = m->headersByType("RECEIVED");
    QCOMPARE(names(received), QByteArrayList({"Received", "received"}));
    QCOMPARE(received.at(1)->asUnicodeString(), QStringLiteral("from c by d"));
    // The value is folded over two lines in the head, "one" and " two", and comes back as one line
    // with a single space.
    QCOMPARE(m->headerByType("x-trace")->asUnicodeString(), QStringLiteral("one two"));
    // A known name gives an object of its own class, even when looked up through the general
    // function and in lower case.
    QVERIFY(dynamic_cast<Headers::Subject *>(m->headerByType("subject")));
    QCOMPARE(m->subject(false)->asUnicodeString(), QStringLiteral("first"));
    // A name has to match in full: "Subj" and "X-Tra" are beginnings of fields that exist and
    // still find nothing. A null name is a valid question with a null answer.
    QVERIFY(!m->headerByType("Subj"));
    QVERIFY(!m->headerByType(nullptr));
    QVERIFY(!m->hasHeader("X-Tra"));
    // The objects stay the same ones, whichever way they are reached.
    const QVector<Headers::Base *> all = m->headers();
    // The head has six fields and the list seven entries: the default Content-Type stands after
    // the parsed fields because the head has none of its own.
    QCOMPARE(names(all),
        QByteArrayList(
            {"Received", "Sender", "X-Trace", "Subject", "received", "Content-Transfer-Encoding", "Content-Type"}));
    // These compare pointers, not values. Callers hold on to header pointers, so listing the
    // fields must not make new objects for those already read.
    QCOMPARE(all.at(4), received.at(1));
    QCOMPARE(all.at(3), m->subject(false));
}

// Edits of fields nobody read, and of fields read before the edit, give the same list.
void HeaderListTest::edits_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QByteArray>("assembled");

    // The default Content-Type is written after the last parsed field. A header added by an edit
    // goes behind it, which is why the new Subject follows this text in the expected heads.
    const QByteArray rest = "Content-Transfer-Encoding: 8bit\nContent-Type: text/plain; charset=\"us-ascii\"\n";
    // Each edit is run on an untouched message and on one whose fields were all read, with the
    // same expected text for both. A difference between the two would show that laziness leaks
    // out.
    for (const QByteArray &read : {QByteArray("none"), QByteArray("all")}) {
        const QByteArray tag = " (" + read + " read first)";
        // Removing by name takes out one field, the first match, whatever its spelling: "received"
        // removes "Received: from a by b" and leaves the later one. Removing it twice is needed to
        // lose both.
        QTest::newRow("remove the first of two" + tag)
            << read << QByteArray("remove received")
            << "Sender: a@example.org, b@example.org\nX-Trace: one two\nSubject: first\nreceived: from c by d\n" + rest;
        QTest::newRow("remove both of two" + tag)
            << read << QByteArray("remove received, remove received")
            << "Sender: a@example.org, b@example.org\nX-Trace: one two\nSubject: first\n" + rest;
        // Setting drops the existing Subject and puts the new one at the end, not in the old
        // place. Appending, in the next row, leaves the old one where it was.
        QTest::newRow("set a Subject" + tag)
            << read << QByteArray("set Subject")
            << "Received: from a by b\nSender: a@example.org, b@example.org\nX-Trace: one two\nreceived: from c by "
               "d\n"
                + rest + "Subject: second\n";
        QTest::newRow("append a second Subject" + tag)
            << read << QByteArray("append Subject")
            << "Received: from a by b\nSender: a@example.org, b@example.org\nX-Trace: one two\nSubject: "
               "first\nreceived: from c by d\n"
                + rest + "Subject: second\n";
    }
}

void HeaderListTest::edits()
{
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, edit);
    auto m = TestSupport::parsed<Message>(head + "\nbody\n");
    // The expected message has to be announced before the call that logs it. Here headers() reads
    // the Sender, so the note comes now and not again during assembly.
    if (read == "all") {
        QTest::ignoreMessage(QtDebugMsg, senderNote);
        m->headers();
    }
    // An edit is a list of steps parted by commas: "remove received, remove received" gives two,
    // the second trimmed of its leading space. Only "remove" uses its second word; the other steps
    // build a Subject with the value "second".
    for (const QByteArray &step : edit.split(',')) {
        const QList<QByteArray> words = step.trimmed().split(' ');
        if (words.at(0) == "remove") {
            QVERIFY(m->removeHeader(words.at(1).constData()));
        } else {
            auto *subject = new Headers::Subject;
            subject->fromUnicodeString(QStringLiteral("second"), "us-ascii");
            QVERIFY(words.at(0) == "set" ? m->setHeader(subject) : m->appendHeader(subject));
        }
    }
    // With nothing read so far, the Sender is still unread after the edits, and assembly is what
    // reads it. QTest fails the test if an announced message never comes, so this also checks that
    // the edits did not read it earlier.
    if (read == "none") {
        QTest::ignoreMessage(QtDebugMsg, senderNote);
    }
    // The qualified call runs the assembly of Content even though the object is a Message. The
    // expected heads therefore have no MIME-Version line.
    QTEST(m->Content::assembleHeaders(), "assembled");
}

// A head set after parse() is what the next parse() reads; the objects of this one read the old.
void HeaderListTest::fieldsComeFromTheHeadAsParsed()
{
    auto m = TestSupport::parsed<Message>("Subject: old\nX-A: 1\n\nbody\n");
    QByteArray replacement("Subject: new\nX-A: 2\n");
    // An array made by fromRawData points at the caller's bytes without copying them. Overwriting
    // those bytes afterwards shows whether the message kept a copy: head() must still give the new
    // text and not a row of x.
    m->setHead(QByteArray::fromRawData(replacement.constData(), replacement.size()));
    replacement.fill('x'); // the caller's bytes change after the call
    // Both fields are read for the first time here, after the head was replaced, and still give
    // the old values. An unread field belongs to the head that was parsed, not to the one set
    // since.
    QCOMPARE(m->subject(false)->asUnicodeString(), QStringLiteral("old"));
    QCOMPARE(m->headerByType("X-A")->asUnicodeString(), QStringLiteral("1"));
    QCOMPARE(m->head(), QByteArray("Subject: new\nX-A: 2\n"));
    m->parse();
    QCOMPARE(m->subject(false)->asUnicodeString(), QStringLiteral("new"));
}

// Fields read in any order are the objects a reading in head order gives.
void HeaderListTest::readingOrderChangesNothing()
{
    // Several values are written so that assembly changes them: a Q encoded word, a one-digit day,
    // two spaces between references and a line too long to stay unfolded. Equal output then shows
    // that the fields were really read and written anew.
    const QByteArray raw = "From: Ann <ann@example.org>\nTo: bob@example.org, Carl <carl@example.org>\n"
                           "Subject: =?utf-8?q?caf=C3=A9?=\nDate: Mon, 1 Jan 2024 10:00:00 +0100\n"
                           "Message-ID: <1@example.org>\nReferences: <0@example.org>  <a@b>\n"
                           "X-Long: "
        + QByteArray(100, 'w') + " end\n\nbody\n";
    auto inOrder = TestSupport::parsed<Message>(raw);
    auto backwards = TestSupport::parsed<Message>(raw);
    // The names are in the reverse of head order, so the last field becomes an object first and
    // the first one last.
    for (const char *name : {"X-Long", "References", "Message-ID", "Date", "Subject", "To", "From"}) {
        QVERIFY(backwards->headerByType(name));
    }
    QCOMPARE(backwards->subject(false)->asUnicodeString(), QStringLiteral("caf\u00e9"));
    // The charset belongs to the single field and comes from its encoded word, in upper case.
    // Reading other fields before it must not change it.
    QCOMPARE(backwards->subject(false)->rfc2047Charset(), QByteArray("UTF-8"));
    inOrder->assemble();
    backwards->assemble();
    QCOMPARE(backwards->encodedContent(), inOrder->encodedContent());
    // "café" in UTF-8 is written anew in base64, the day gets a leading zero, and the long line
    // breaks before " end". The empty Date and From that assembly can add play no part here, since
    // this head has both fields.
    QCOMPARE(inOrder->head(),
        "From: Ann <ann@example.org>\nTo: bob@example.org, Carl <carl@example.org>\n"
        "Subject: =?utf-8?B?Y2Fmw6k=?=\nDate: Mon, 01 Jan 2024 10:00:00 +0100\n"
        "Message-ID: <1@example.org>\nReferences: <0@example.org> <a@b>\nX-Long: "
            + QByteArray(100, 'w') + "\n end\nContent-Type: text/plain; charset=\"us-ascii\"\nMIME-Version: 1.0\n");
}

// Adding a part to a parsed single part moves its MIME fields, unread, into the new first child;
// removing that part again brings them back.
void HeaderListTest::treeEditsMoveUnreadFields()
{
    auto m = TestSupport::parsed<Message>("Subject: s\nContent-Type: text/plain\nX-A: 1\nContent-ID: <id@x>\n\nbody\n");
    auto *added = new Content;
    added->contentType()->setMimeType("image/png");
    m->addContent(added);
    // Content-Type and Content-ID have left the message, while Subject and X-A stayed. The
    // Content-Type listed here is a new one, for the message as a container, and so stands behind
    // X-A.
    QCOMPARE(names(m->headers()), QByteArrayList({"Subject", "X-A", "Content-Type", "Content-Transfer-Encoding"}));
    Content *first = m->contents().at(0);
    QCOMPARE(names(first->headers()), QByteArrayList({"Content-Type", "Content-ID"}));
    // The Content-ID was never read while it belonged to the message. Its value must still be
    // found after the move to another entity.
    QCOMPARE(first->contentID(false)->identifier(), QByteArray("id@x"));
    QCOMPARE(first->body(), QByteArray("body\n"));

    m->removeContent(added, true);
    // The fields come back at the end and not in their old places: Content-Type stood before X-A
    // in the parsed head and now follows it. The Content-Transfer-Encoding gained as a container
    // stays, and the container's Content-Type gives way to the returning one.
    QCOMPARE(names(m->headers()),
        QByteArrayList({"Subject", "X-A", "Content-Transfer-Encoding", "Content-Type", "Content-ID"}));
    QCOMPARE(m->contentType(false)->mimeType(), QByteArray("text/plain"));
    QCOMPARE(m->contentID(false)->identifier(), QByteArray("id@x"));
}

// An entity without Content-Type has the one its place gives it, an object like any other once it
// is asked for: in the list, found by name, written by assembly.
void HeaderListTest::defaultTypes_data()
{
    QTest::addColumn<QByteArray>("container"); // the subtype of the multipart around, if any
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<int>("category");
    QTest::addColumn<QByteArray>("assembled");

    const QByteArray plain = "Content-Type: text/plain; charset=\"us-ascii\"\n";
    const QByteArray message = "Content-Type: message/rfc822\n";
    QTest::newRow("message") << QByteArray() << QByteArray("Subject: s\n\nbody\n") << QByteArray("text/plain")
                             << int(Headers::CatStandalone) << "Subject: s\n" + plain + "MIME-Version: 1.0\n";
    QTest::newRow("part of a mixed") << QByteArray("mixed") << QByteArray("X-A: 1\n\nbody\n")
                                     << QByteArray("text/plain") << int(Headers::CatMultipartChild)
                                     << "X-A: 1\n" + plain;
    QTest::newRow("part of an alternative") << QByteArray("alternative") << QByteArray("\nbody\n")
                                            << QByteArray("text/plain") << int(Headers::CatAlternativeChild) << plain;
    // The part begins with an empty line, so it has no head of its own. The Subject after it
    // belongs to the message in its body, because a digest makes its parts message/rfc822 by
    // default.
    QTest::newRow("part of a digest") << QByteArray("digest") << QByteArray("\nSubject: inner\n\nbody\n")
                                      << QByteArray("message/rfc822") << int(Headers::CatMultipartChild) << message;
    // A Content-Type without a value counts as missing: the default takes over, and the assembled
    // head has one Content-Type line, not an empty one beside it.
    QTest::newRow("empty Content-Type in a digest")
        << QByteArray("digest") << QByteArray("Content-Type:\n\nSubject: inner\n\nbody\n")
        << QByteArray("message/rfc822") << int(Headers::CatMultipartChild) << message;
}

void HeaderListTest::defaultTypes()
{
    QFETCH(QByteArray, container);
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, mimeType);
    // The part under test comes first in a multipart of two, the second being empty. The line
    // break before the next boundary belongs to the boundary, so the body of the first part ends
    // without it.
    auto m = TestSupport::parsed<Message>(container.isEmpty()
            ? raw
            : "Content-Type: multipart/" + container + "; boundary=b\n\n--b\n" + raw + "--b\n\n--b--\n");
    Content *c = m.get();
    if (!container.isEmpty()) {
        QCOMPARE(m->contents().size(), 2);
        c = m->contents().at(0);
    }
    const bool holdsMessage = mimeType == "message/rfc822";
    // These questions come before any Content-Type object is asked for, so they have to be
    // answered from the default alone. The order of the checks matters: contentType() further down
    // makes the object.
    QCOMPARE(c->bodyIsMessage(), holdsMessage);
    QCOMPARE(bool(c->bodyAsMessage()), holdsMessage);
    QVERIFY(c->hasHeader("content-TYPE"));
    Headers::ContentType *ct = c->contentType(false);
    QVERIFY(ct);
    QCOMPARE(c->headerByType("Content-Type"), ct);
    // The default stands behind the fields of the head, as with X-A in the mixed part. For the
    // empty Content-Type it is the only entry, and so the last as well.
    QCOMPARE(c->headers().last(), ct);
    QCOMPARE(ct->mimeType(), mimeType);
    QTEST(int(ct->category()), "category");
    QCOMPARE(ct->parameter(QStringLiteral("charset")), holdsMessage ? QString() : QStringLiteral("us-ascii"));
    QCOMPARE(c->contentType(true), ct);
    // The whole message is assembled, not just the entity under test, because that may be a part.
    // Only the message itself gains a MIME-Version; the expected heads of the parts have none.
    m->assemble();
    QTEST(c->head(), "assembled");
}

// Each entity gets a Content-Type of its own: a change to one changes no other, and removing the
// default leaves the entity without one.
void HeaderListTest::editsOfADefaultType()
{
    auto m = TestSupport::parsed<Message>(
        "Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n\ntwo\n--b\n\nthree\n--b--\n");
    const QVector<Content *> parts = m->contents();
    QCOMPARE(parts.size(), 3);
    // The object asked for on the first line is the one changed again on the second, so the
    // assembled part shows both the new type and the new charset.
    parts.at(0)->contentType()->setMimeType("text/html");
    parts.at(0)->contentType()->setCharset("utf-8");
    // The default is removed without having been asked for. It must not return at the next
    // question, nor during assembly, where this part is written with an empty head.
    QVERIFY(parts.at(1)->removeHeader("Content-Type"));
    QVERIFY(!parts.at(1)->hasHeader("Content-Type"));
    auto *subject = new Headers::Subject;
    subject->fromUnicodeString(QStringLiteral("third"), "us-ascii");
    // Nobody has asked for the Content-Type of this part yet. It still takes its place before the
    // appended Subject, as if it had been there from the start.
    parts.at(2)->appendHeader(subject);
    QCOMPARE(TestSupport::headerNames(*parts.at(2)), QByteArrayList({"Content-Type", "Subject"}));
    QCOMPARE(parts.at(2)->contentType(false)->mimeType(), QByteArray("text/plain"));
    m->assemble();
    QCOMPARE(m->encodedContent(),
        QByteArray("Content-Type: multipart/mixed; boundary=\"b\"\nMIME-Version: 1.0\n\n"
                   "--b\nContent-Type: text/html; charset=\"utf-8\"\n\none\n"
                   "--b\n\ntwo\n"
                   "--b\nContent-Type: text/plain; charset=\"us-ascii\"\nSubject: third\n\nthree\n--b--\n"));
}

// The default Content-Types that parsing gives read one record until they are changed: whatever
// changes one, by any of its setters, changes no other, and later ones are still the default.
void HeaderListTest::everyChangeOfADefaultTypeIsItsOwn_data()
{
    // The number picks the setter in the switch of the test. The other columns tell what the
    // changed header must then say, including the parts of its state that its text does not show.
    QTest::addColumn<int>("change");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<int>("category"); // a new type resets it
    QTest::addColumn<QByteArray>("charset");

    const int child = Headers::CatMultipartChild;
    const int standalone = Headers::CatStandalone;
    const QByteArray utf8 = "UTF-8";
    // A new media type keeps the charset parameter but sets the category back to standalone. The
    // rows that change only parameters leave the category of a multipart child.
    QTest::newRow("type") << 0 << QByteArray("Content-Type: text/html; charset=\"us-ascii\"") << standalone << utf8;
    QTest::newRow("charset") << 1 << QByteArray("Content-Type: text/plain; charset=\"utf-8\"") << child << utf8;
    QTest::newRow("parameter") << 2 << QByteArray("Content-Type: text/plain; charset=\"us-ascii\"; format=\"flowed\"")
                               << child << utf8;
    // The name is not ASCII, so it is written in the extended form with its charset: é is the byte
    // E9 in ISO-8859-1, hence %E9. The header takes over that charset for output too.
    QTest::newRow("name and its charset")
        << 3 << QByteArray("Content-Type: text/plain; charset=\"us-ascii\"; name*=ISO-8859-1''%E9") << child
        << QByteArray("ISO-8859-1");
    QTest::newRow("read from a value") << 4 << QByteArray("Content-Type: image/png") << standalone
                                       << QByteArray("ISO-8859-1");
    QTest::newRow("from text") << 5 << QByteArray("Content-Type: text/x-a") << standalone << QByteArray("US-ASCII");
    QTest::newRow("cleared") << 6 << QByteArray() << standalone << utf8;
    // Neither the category nor the charset for output appears in the text of the header. These two
    // rows change one of them and expect the text of the default, so only the separate comparisons
    // can notice the change.
    QTest::newRow("category") << 7 << QByteArray("Content-Type: text/plain; charset=\"us-ascii\"")
                              << int(Headers::CatAlternativeChild) << utf8;
    QTest::newRow("charset for output") << 8 << QByteArray("Content-Type: text/plain; charset=\"us-ascii\"") << child
                                        << QByteArray("ISO-8859-2");
}

void HeaderListTest::everyChangeOfADefaultTypeIsItsOwn()
{
    QFETCH(int, change);
    auto m = TestSupport::parsed<Message>(
        "Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n\ntwo\n--b\n\nthree\n--b--\n");
    const QVector<Content *> parts = m->contents();
    QCOMPARE(parts.size(), 3);
    // Two objects are fetched before the change, and the third part is asked only afterwards. That
    // covers a default already handed out and one handed out later.
    Headers::ContentType *first = parts.at(0)->contentType();
    Headers::ContentType *second = parts.at(1)->contentType();
    switch (change) {
    case 0:
        first->setMimeType("text/html");
        break;
    case 1:
        first->setCharset("utf-8");
        break;
    case 2:
        first->setParameter(QStringLiteral("format"), QStringLiteral("flowed"));
        break;
    case 3:
        first->setName(QStringLiteral("é"), "iso-8859-1");
        break;
    case 4:
        first->from7BitString("image/png");
        break;
    case 5:
        first->fromUnicodeString(QStringLiteral("text/x-a"), "us-ascii");
        break;
    case 6:
        first->clear();
        break;
    case 7:
        first->setCategory(Headers::CatAlternativeChild);
        break;
    case 8:
        first->setRFC2047Charset("iso-8859-2");
        break;
    }
    QTEST(first->as7BitString(), "changed");
    QTEST(int(first->category()), "category");
    QTEST(first->rfc2047Charset(), "charset");
    const QByteArray plain = "Content-Type: text/plain; charset=\"us-ascii\"";
    for (Headers::ContentType *other : {second, parts.at(2)->contentType()}) {
        QCOMPARE(other->as7BitString(), plain);
        QCOMPARE(int(other->category()), int(Headers::CatMultipartChild));
        QCOMPARE(other->rfc2047Charset(), QByteArray("UTF-8"));
    }
    // A message parsed after the change must get the plain default as well, now with the category
    // of a message that stands alone instead of that of a child.
    auto again = TestSupport::parsed<Message>("\nbody\n");
    QCOMPARE(again->contentType()->as7BitString(), plain);
    QCOMPARE(int(again->contentType()->category()), int(Headers::CatStandalone));
}

// Assembly gives a message Date, From and MIME-Version; the empty Date and From stay out of the
// head but are headers of the message all the same, after the Content-Type.
void HeaderListTest::fieldsThatAssemblyAdds()
{
    auto m = TestSupport::parsed<Message>("Subject: s\nMIME-Version: 2.0\n\nbody\n");
    m->assemble();
    // The MIME-Version of the head is corrected from 2.0 to 1.0 where it stands, before the
    // Content-Type. Only a message without the field gets one added at the end.
    const QByteArray assembled = "Subject: s\nMIME-Version: 1.0\nContent-Type: text/plain; charset=\"us-ascii\"\n";
    QCOMPARE(m->head(), assembled);
    QCOMPARE(TestSupport::headerNames(*m), QByteArrayList({"Subject", "MIME-Version", "Content-Type", "Date", "From"}));

    auto bare = TestSupport::parsed<Message>("\nbody\n");
    bare->assemble();
    QCOMPARE(bare->head(), QByteArray("Content-Type: text/plain; charset=\"us-ascii\"\nMIME-Version: 1.0\n"));
    // Date and From are real entries though assembly writes no line for them. They are found by
    // name in any case and give empty objects, not null.
    QVERIFY(bare->hasHeader("date"));
    QVERIFY(bare->date(false) && bare->date(false)->isEmpty());
    QVERIFY(bare->from(false) && bare->from(false)->isEmpty());
    QCOMPARE(bare->headerByType("MIME-Version")->as7BitString(false), QByteArray("1.0"));
    QCOMPARE(TestSupport::headerNames(*bare), QByteArrayList({"Content-Type", "Date", "From", "MIME-Version"}));
    // A second assembly finds them and adds nothing.
    bare->from(false)->fromUnicodeString(QStringLiteral("ann@example.org"), "us-ascii");
    bare->assemble();
    // From now has a value and appears in its own place, between Content-Type and MIME-Version.
    // Date is still empty and stays out. The list has four headers as before, so nothing was added
    // twice.
    QCOMPARE(bare->head(),
        QByteArray("Content-Type: text/plain; charset=\"us-ascii\"\nFrom: ann@example.org\nMIME-Version: 1.0\n"));
    QCOMPARE(bare->headers().size(), 4);
}

// Added headers keep their order and category however many follow one another, and a change of
// category reaches the Content-Type among them.
void HeaderListTest::manyAddedHeaders()
{
    // The list is used here without an entity around it, so the order and kind of the added
    // headers are under the control of the test.
    HeaderList headers;
    headers.read("X-A: 1\n");
    headers.add(AddedHeader::Message, Headers::CatMultipartChild);
    headers.add(AddedHeader::Date);
    headers.add(AddedHeader::From);
    headers.add(AddedHeader::MimeVersion);
    // The change reaches the message/rfc822 entry added above, whose category is checked below.
    // The result is true because there is an added Content-Type to change.
    QVERIFY(headers.setAddedCategory(Headers::CatAlternativeChild));
    headers.add(AddedHeader::PlainText);
    // With two Content-Types added, this gives the later one: text/plain and not message/rfc822.
    QCOMPARE(headers.addedContentType()->mimeType(), QByteArray("text/plain"));
    headers.add(AddedHeader::Date);
    // One field read from the head and six added ones make seven. The second Date is an entry of
    // its own: adding does not look for an existing header of the same name.
    QCOMPARE(headers.size(), 7);
    QByteArrayList names;
    for (int i = 0; i < headers.size(); ++i) {
        names << headers.lowerCaseName(i);
    }
    QCOMPARE(names, QByteArrayList({"x-a", "content-type", "date", "from", "mime-version", "content-type", "date"}));
    // The search starts at the given index, so the Content-Type at 1 is passed over and the one at
    // 5 found.
    QCOMPARE(headers.indexOf("Content-Type", 2), 5);
    // The loop above asked for the name of each entry, and this one is still unread: names are
    // available without making objects.
    QVERIFY(headers.hasUnreadField("MIME-Version"));
    // The casts rely on the names just checked: entries 1 and 5 are Content-Types. Making objects
    // out of added entries leaves their number at seven.
    auto *ct = static_cast<Headers::ContentType *>(headers.at(1));
    QCOMPARE(ct->mimeType(), QByteArray("message/rfc822"));
    QCOMPARE(int(ct->category()), int(Headers::CatAlternativeChild));
    QCOMPARE(headers.at(4)->as7BitString(false), QByteArray("1.0"));
    QCOMPARE(static_cast<Headers::ContentType *>(headers.at(5))->mimeType(), QByteArray("text/plain"));
    QCOMPARE(headers.size(), 7);
}

// The first object of an entity without fields is held outside the list: its default
// Content-Type asked for, or the first header appended. Whatever follows it, the list is the
// same as if it were in it.
void HeaderListTest::firstObjectOfABareEntity_data()
{
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QByteArray>("head");

    const QByteArray plain = "Content-Type: text/plain; charset=\"us-ascii\"\n";
    const QByteArray version = "MIME-Version: 1.0\n";
    QTest::newRow("none") << QByteArray() << QByteArrayList({"Content-Type", "Date", "From", "MIME-Version"})
                          << plain + version;
    // Setting the header that is already there takes it out of its place and puts it at the end.
    // The object must survive that, since the old and the new header are the same one.
    QTest::newRow("set again") << QByteArray("set again")
                               << QByteArrayList({"Date", "From", "MIME-Version", "Content-Type"}) << version + plain;
    QTest::newRow("removed") << QByteArray("removed") << QByteArrayList({"Date", "From", "MIME-Version"}) << version;
    QTest::newRow("Date read") << QByteArray("Date read")
                               << QByteArrayList({"Content-Type", "Date", "From", "MIME-Version"}) << plain + version;
    QTest::newRow("Subject appended") << QByteArray("Subject appended")
                                      << QByteArrayList({"Content-Type", "Date", "From", "MIME-Version", "Subject"})
                                      << plain + version + "Subject: s\n";
}

void HeaderListTest::firstObjectOfABareEntity()
{
    QFETCH(QByteArray, edit);
    auto m = TestSupport::parsed<Message>("\nbody\n");
    // The head is empty, so this object is the only header. The category set on it below differs
    // from the default, which lets the test see whether assembly replaces the object or its state.
    Headers::ContentType *ct = m->contentType(false);
    QVERIFY(ct);
    QCOMPARE(m->headers(), QVector<Headers::Base *>({ct}));
    ct->setCategory(Headers::CatMultipartChild);
    // Assembly adds Date, From and MIME-Version behind the first object. The pointer held by the
    // caller must stay valid and keep its category.
    m->assemble();
    QCOMPARE(m->contentType(false), ct);
    QCOMPARE(int(ct->category()), int(Headers::CatMultipartChild));
    if (edit == "set again") {
        QVERIFY(m->setHeader(ct));
    } else if (edit == "removed") {
        QVERIFY(m->removeHeader("content-type"));
        // Once removed, the default is gone for good: this call does not bring it back, and
        // neither does the second assembly, which writes only the MIME-Version.
        QVERIFY(!m->contentType(false));
    } else if (edit == "Date read") {
        // Reading the Date makes a second object in the list. The Content-Type must stay in front
        // of it and remain the same object.
        QVERIFY(m->date(false) && m->date(false)->isEmpty());
        QCOMPARE(m->headers().first(), ct);
    } else if (edit == "Subject appended") {
        auto *subject = new Headers::Subject;
        subject->fromUnicodeString(QStringLiteral("s"), "us-ascii");
        QVERIFY(m->appendHeader(subject));
        QCOMPARE(m->headerByType("subject"), subject);
    }
    // The names are compared before the second assembly and the head after it, so a header that
    // assembly moved or added again would show in the head.
    QTEST(TestSupport::headerNames(*m), "names");
    m->assemble();
    QTEST(m->head(), "head");

    // The first header a caller appends to a new entity is held the same way.
    Content bare;
    auto *description = new Headers::ContentDescription;
    QVERIFY(bare.appendHeader(description));
    QCOMPARE(bare.headers(), QVector<Headers::Base *>({description}));
    QCOMPARE(bare.contentDescription(false), description);
    // The header replaced is the header given, and it is the only one. The entity must end up with
    // one entry, not with none or two.
    QVERIFY(bare.setHeader(description));
    QCOMPARE(bare.headers(), QVector<Headers::Base *>({description}));
    QVERIFY(bare.removeHeader("Content-Description"));
    QVERIFY(bare.headers().isEmpty());
}

// The bits the list leaves to its owner are neither changed by the list nor read as headers, in
// every form the list takes: empty, added headers only, a first object, fields of a head, grown.
void HeaderListTest::ownerBitsOutliveEveryEdit()
{
    // A mask with all the owner's bits set: a count of 3 would give (1 << 3) - 1 = 7. With each
    // bit at one, a bit lost to the list shows in the comparison. The cast comes before the shift
    // so that the sum is done in 64 bits.
    const quint64 bits = (quint64(1) << HeaderList::ownerBitCount) - 1;
    const auto namesOf = [](const HeaderList &headers) {
        QByteArrayList names;
        for (int i = 0; i < headers.size(); ++i) {
            names << headers.lowerCaseName(i);
        }
        return names;
    };
    HeaderList headers;
    // The bits are set while the list is empty. They must not make it look as if it had entries.
    headers.setOwnerBits(bits);
    QCOMPARE(headers.size(), 0);
    headers.add(AddedHeader::PlainText);
    headers.add(AddedHeader::MimeVersion);
    QCOMPARE(namesOf(headers), QByteArrayList({"content-type", "mime-version"}));
    QCOMPARE(headers.at(0)->type(), "Content-Type"); // the first object, with one added behind it
    QCOMPARE(namesOf(headers), QByteArrayList({"content-type", "mime-version"}));
    QCOMPARE(headers.ownerBits(), bits);

    // Reading a head replaces the two added headers but leaves the owner's bits. The count below
    // is two fields, one Content-Type and four Dates, which makes seven.
    headers.read("Subject: s\nX-A: 1\n");
    headers.add(AddedHeader::Message, Headers::CatMultipartChild);
    for (int i = 0; i < 4; ++i) {
        headers.add(AddedHeader::Date); // the fifth moves the others into the list
    }
    QCOMPARE(headers.size(), 7);
    QCOMPARE(headers.lowerCaseName(2), QByteArray("content-type"));
    QCOMPARE(headers.ownerBits(), bits);
    for (int i = 0; i < 20; ++i) {
        headers.append(new Headers::Generic("X-B"));
    }
    // Seven entries and twenty appended ones make 27, and removing the Subject leaves 26 with X-A
    // in front.
    headers.remove(0);
    QCOMPARE(headers.size(), 26);
    QCOMPARE(headers.lowerCaseName(0), QByteArray("x-a"));
    QCOMPARE(headers.ownerBits(), bits);

    HeaderList other;
    // The headers move and the bits do not: the target keeps its own, which are zero, and the
    // source keeps the ones it had although it is now empty.
    headers.moveAllTo(other);
    QCOMPARE(headers.size(), 0);
    QCOMPARE(other.size(), 26);
    QCOMPARE(other.ownerBits(), quint64(0));
    QCOMPARE(headers.ownerBits(), bits);
    // Setting replaces the earlier bits instead of adding to them, so only the lowest is left, and
    // clearing the list does not touch it.
    headers.setOwnerBits(1);
    headers.clear();
    QCOMPARE(headers.ownerBits(), quint64(1));
}

// An entity keeps its place among its siblings and its frozen flag whatever happens to its
// header list: the two share a word.
void HeaderListTest::slotAndFlagsOutliveHeaderEdits_data()
{
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<int>("headerCount");
    // The counts include the default Content-Type: X-A and the default make 2, and twenty appended
    // headers bring them to 22. Getting to 0 by removal takes two steps, one of them for the
    // default; clearing leaves no default behind.
    QTest::newRow("read again") << QByteArray("read again") << 2;
    QTest::newRow("default type asked for") << QByteArray("default type") << 2;
    QTest::newRow("many appended") << QByteArray("many appended") << 22;
    QTest::newRow("all removed") << QByteArray("all removed") << 0;
    QTest::newRow("cleared") << QByteArray("cleared") << 0;
}

void HeaderListTest::slotAndFlagsOutliveHeaderEdits()
{
    QFETCH(QByteArray, edit);
    auto m = TestSupport::parsed<Message>("Content-Type: multipart/mixed; boundary=b\n\n"
                                          "--b\n\none\n--b\nX-A: 1\n\ntwo\n--b\n\nthree\n--b--\n");
    const QVector<Content *> parts = m->contents();
    QCOMPARE(parts.size(), 3);
    // The middle part is the useful one: removing the part before it has to change its place,
    // while the part behind it shows that nothing spilled over to a sibling.
    Content *const part = parts.at(1);
    part->setFrozen(true);
    if (edit == "read again") {
        part->parse();
    } else if (edit == "default type") {
        QCOMPARE(part->contentType(false)->mimeType(), QByteArray("text/plain"));
    } else if (edit == "many appended") {
        for (int i = 0; i < 20; ++i) {
            QVERIFY(part->appendHeader(new Headers::Generic("X-B")));
        }
    } else if (edit == "all removed") {
        QVERIFY(part->removeHeader("X-A"));
        QVERIFY(part->removeHeader("Content-Type"));
    } else if (edit == "cleared") {
        part->clear();
    }
    // Counting goes through headers(), which turns the entries into objects. The flag and the
    // place are checked after that, so they have to outlive this step too.
    QTEST(part->headers().size(), "headerCount");
    QVERIFY(part->isFrozen());
    // Places count from 1, so the middle part is "2". It becomes "1" once the first part is gone,
    // which shows that the place can still be updated after the edits and not only read.
    QCOMPARE(part->index().toString(), QStringLiteral("2"));
    m->removeContent(parts.at(0), true);
    QCOMPARE(part->index().toString(), QStringLiteral("1"));
    QCOMPARE(m->contents(), QVector<Content *>({part, parts.at(2)}));
    QVERIFY(!parts.at(2)->isFrozen());
}

// The macro supplies a main() with a core application and no GUI. The moc file is included below
// because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(HeaderListTest)
#include "headerlist_test.moc"
