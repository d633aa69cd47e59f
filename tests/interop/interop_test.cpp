// SPDX-License-Identifier: LGPL-2.1-or-later
// Messages composed through the public API and read back by two independent readers, Python's
// email package and GMime 3, and by this library itself: the subject, names, addresses, file
// names, body text and attachment bytes that went in must come out, and the wire form must keep
// to RFC 5322 (7-bit heads, lines of at most 998 bytes, encoded words of at most 75 characters).
#include <velmo/velmo.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

using namespace Velmo;

namespace {

// Composes a set of messages from plain data, has three readers report what they find in them, and
// compares that with the same data. initTestCase() does the work once: it composes each case,
// writes it to a temporary directory, runs both external readers over the files and reads the
// bytes back with the library. The test functions then just look results up in maps keyed by the
// case id, so those maps must be filled before the data functions list their rows. Expected and
// read values meet as JSON in one common layout, which keeps the comparison the same for each
// reader.
struct Mbox
{
    QString name;
    QString localPart;
    QString domain;
};

// A group when name is set, else plain mailboxes.
struct Group
{
    // Empty means that addressListJson() gives each member an entry of its own, so one unnamed
    // group with two members and two unnamed groups with one member each expect the same JSON.
    QString name;
    QVector<Mbox> members;
};

// One leaf of the message. The MIME type decides which fields count: with "text/" fillPart()
// writes the text in the charset, otherwise it writes the bytes, and partJson() makes the same
// choice for the expected result. A value in the field of the other kind is ignored on both sides.
struct Part
{
    QByteArray mimeType;
    QByteArray charset; // text parts
    QString text; // text parts
    QByteArray bytes; // other parts
    QString filename; // makes the part an attachment
    QString name; // the Content-Type "name"
    // The encoding asked for, not a result to check: the expected JSON has no key for it, so a
    // case passes with whatever encoding brings the content back and keeps the lines short enough.
    Headers::contentEncoding encoding = Headers::Enc7Bit;
};

// Both the input and the expected result of one message: compose() and expectedJson() work from
// the same values, so a new case needs no separate expectation.
struct Case
{
    // Serves as test row name, file name and JSON key, so it must be unique and usable in a file
    // name.
    QByteArray id;
    // Used for the subject, the address headers and the Content-Type name. The text parts have a
    // charset of their own, and the file name is set without one.
    QByteArray headerCharset = "utf-8";
    QString subject;
    QVector<Mbox> from;
    // To as a user types it; when empty, To is built from the mailboxes of `to`.
    QString typedTo;
    // With typedTo set, this is just the expected result of reading the typed text. Otherwise the
    // header is built from it.
    QVector<Group> to;
    // Keep the groups here unnamed: compose() adds their members one by one and drops the name,
    // while expectedJson() would still expect it. The same holds for `to` when nothing is typed.
    QVector<Group> cc;
    QVector<Part> parts;
};

// --- the cases ---

Part textPart(const QString &text, const QByteArray &charset = "utf-8")
{
    Part p;
    p.mimeType = "text/plain";
    p.charset = charset;
    p.text = text;
    return p;
}

// The non-empty file name is what makes fillPart() add a Content-Disposition. Base64 lets the
// bytes be anything, line breaks and NUL included.
Part attachment(const QByteArray &mimeType, const QByteArray &bytes, const QString &filename)
{
    Part p;
    p.mimeType = mimeType;
    p.bytes = bytes;
    p.filename = filename;
    p.encoding = Headers::EncBase64;
    return p;
}

// One sender, one recipient and one text part; the other builders start from this and replace or
// append what they test. The header charset doesn't reach the body: textPart() keeps its default
// of UTF-8, even in the cases that ask for ISO-8859-1 or KOI8-R heads.
Case plainCase(const QByteArray &id, const QString &subject, const QString &name, const QString &text,
    const QByteArray &headerCharset = "utf-8")
{
    Case c;
    c.id = id;
    c.headerCharset = headerCharset;
    c.subject = subject;
    c.from = {{name, QStringLiteral("sender"), QStringLiteral("example.org")}};
    c.to = {{QString(), {{QStringLiteral("Anna Svensson"), QStringLiteral("anna"), QStringLiteral("example.com")}}}};
    c.parts = {textPart(text)};
    return c;
}

// The name under test goes into From, the one header whose expected names pass through asRead().
Case nameCase(const QByteArray &id, const QString &name)
{
    return plainCase(id, QStringLiteral("Display names"), name, QStringLiteral("Names.\n"));
}

// The expected list replaces the default recipient of plainCase(), which would otherwise be
// compared with what was typed.
Case typedToCase(const QByteArray &id, const QString &typed, const QVector<Group> &expected)
{
    Case c = plainCase(id, QStringLiteral("Typed addresses"), QStringLiteral("Sender"), QStringLiteral("Typed.\n"));
    c.typedTo = typed;
    c.to = expected;
    return c;
}

// The appended file makes two parts, so compose() builds a multipart message. Without ctName the
// Content-Type gets no name, and the readers must report null for it.
Case attachmentCase(const QByteArray &id, const QString &filename, const QString &ctName = QString())
{
    Case c = plainCase(id, QStringLiteral("File names"), QStringLiteral("Sender"), QStringLiteral("See attached.\n"));
    Part file = attachment("application/pdf", QByteArray("%PDF-1.4\n"), filename);
    file.name = ctName;
    c.parts.append(file);
    return c;
}

QString repeated(const QString &s, int n)
{
    QString rv;
    for (int i = 0; i < n; ++i) {
        rv += s;
    }
    return rv;
}

QByteArray allByteValues()
{
    // The array starts uninitialised because the loop writes each of its 256 positions. The values
    // include NUL, CR and LF, which a text-minded transport would damage.
    QByteArray rv(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i) {
        rv[i] = char(i);
    }
    return rv;
}

// The order here is free: the maps sort by id, and so do the test rows.
QVector<Case> cases()
{
    const QString anna = QStringLiteral("Anna Svensson");
    QVector<Case> rv;
    rv << plainCase("ascii", QStringLiteral("Quarterly report"), QStringLiteral("John Smith"),
        QStringLiteral("Hello Anna,\nsee you.\n"));
    rv << plainCase("latin1", QStringLiteral("Grüße aus Köln"), QStringLiteral("Jürgen Müller"),
        QStringLiteral("Grüße aus Köln.\n"));
    rv << plainCase("latin1_in_iso_8859_1", QStringLiteral("Grüße aus Köln"), QStringLiteral("Jürgen Müller"),
        QStringLiteral("Grüße.\n"), "iso-8859-1");
    // ISO-8859-1 has no euro sign, so the charset asked for can't carry this subject. The text
    // must come back whole all the same.
    rv << plainCase("charset_cannot_hold", QStringLiteral("Preis: 5 € für Grüße"), QStringLiteral("Zoë Lefèvre"),
        QStringLiteral("5 €.\n"), "iso-8859-1");
    rv << plainCase("cyrillic", QStringLiteral("Отчёт за третий квартал"), QStringLiteral("Дмитрий Иванов"),
        QStringLiteral("Привет, Анна!\n"), "koi8-r");
    rv << plainCase("greek", QStringLiteral("Καλημέρα κόσμε"), QStringLiteral("Γιώργος Παπαδόπουλος"),
        QStringLiteral("Γειά σου.\n"));
    rv << plainCase("japanese", QStringLiteral("日本語の件名のテストです"), QStringLiteral("山田 太郎"),
        QStringLiteral("こんにちは。\n"));
    // The subject has 5 + 6 * 8 = 53 characters, 106 bytes at two bytes each before any escape
    // sequence or transfer encoding, so it can't fit one encoded word of 75. ISO-2022-JP switches
    // character sets with escape sequences, and each encoded word has to be decodable without the
    // state of the one before.
    rv << plainCase("iso_2022_jp", QStringLiteral("長い件名：") + repeated(QStringLiteral("日本語のテキスト"), 6),
        QStringLiteral("山田 太郎"), QStringLiteral("こんにちは。\n"), "iso-2022-jp");
    rv << plainCase("chinese_gbk", QStringLiteral("你好，世界。会议纪要"), QStringLiteral("王小明"),
        QStringLiteral("你好。\n"), "gbk");
    rv << plainCase("korean", QStringLiteral("안녕하세요 여러분"), QStringLiteral("김철수"),
        QStringLiteral("안녕하세요.\n"), "euc-kr");
    rv << plainCase(
        "emoji", QStringLiteral("Party 🎉🎂 tonight 🥳"), QStringLiteral("Zoë 😀"), QStringLiteral("Bring 🍰.\n"));
    rv << plainCase("hebrew", QStringLiteral("שלום עולם"), QStringLiteral("דוד כהן"), QStringLiteral("שלום.\n"));
    rv << plainCase("arabic", QStringLiteral("مرحبا بالعالم"), QStringLiteral("محمد علي"), QStringLiteral("مرحبا.\n"));
    // UTF-7 writes "ö" as "+APY-", which is plain ASCII. Looking for 8-bit bytes in the converted
    // text would therefore not show that the header needs encoding.
    rv << plainCase("utf7_header_charset", QStringLiteral("Frösche und Öl"), QStringLiteral("Jörg"),
        QStringLiteral("Frösche.\n"), "utf-7");
    // 20 * 18 characters less the trimmed blank make 359, with blanks to fold at. Trimming matters
    // because a blank at the end of a header may be lost in reading.
    rv << plainCase("long_ascii_subject", repeated(QStringLiteral("lorem ipsum dolor "), 20).trimmed(),
        QStringLiteral("John Smith"), QStringLiteral("Long.\n"));
    rv << plainCase("long_unicode_subject", repeated(QStringLiteral("Größenordnung überschritten · "), 15).trimmed(),
        QStringLiteral("Jürgen Müller"), QStringLiteral("Long.\n"));
    // The first long word has 120 characters and still fits a line of 998. The second has 1500 and
    // no blank to fold at, so folding alone can't bring it under the limit.
    rv << plainCase("long_word_ascii",
        QStringLiteral("see ") + repeated(QStringLiteral("abcdefghij"), 12) + QStringLiteral(" and ")
            + repeated(QStringLiteral("0123456789"), 150),
        QStringLiteral("John Smith"), QStringLiteral("Long words.\n"));
    // A display name stays below the length that takes a second encoded word: Python's reader
    // keeps the blank between two encoded words in a phrase (RFC 2047 6.2 drops it), also for
    // what its own writer makes; the unit tests check the split against this library's reader.
    rv << plainCase("long_word_unicode", repeated(QStringLiteral("ü"), 200) + QStringLiteral(" end"),
        repeated(QStringLiteral("Ж"), 20), QStringLiteral("Long words.\n"));
    // Text that looks like an encoded word must come back as typed. Written out as it is, a reader
    // would decode the subject to "x" and the name to "y".
    rv << plainCase("subject_like_encoded_word", QStringLiteral("=?utf-8?q?x?="), QStringLiteral("=?utf-8?q?y?="),
        QStringLiteral("Not encoded.\n"));
    rv << plainCase("subject_with_encoded_word_inside", QStringLiteral("Re: price =?iso-8859-1?q?caf=E9?= ok"),
        QStringLiteral("John Smith"), QStringLiteral("Not encoded.\n"));
    rv << nameCase("name_comma", QStringLiteral("Doe, John"));
    rv << nameCase("name_quotes", QStringLiteral("Anna \"the boss\" Svensson"));
    rv << nameCase("name_backslash", QStringLiteral("C:\\Users\\anna"));
    rv << nameCase("name_at", QStringLiteral("anna@home"));
    rv << nameCase("name_semicolon_colon", QStringLiteral("Team; Lead: Anna"));
    rv << nameCase("name_unicode_specials", QStringLiteral("Müller, Jürgen (Köln) <home>"));
    {
        // A raw line break would end the From line in the middle of the name. This is the case
        // asRead() exists for: the name is expected back as "Anna Svensson".
        Case c = nameCase("name_line_break", QStringLiteral("Anna\nSvensson"));
        rv << c;
    }
    // Four ways to write a recipient: a bare address, a name with no angle brackets, a quoted name
    // and a name in a trailing comment. The text holds four commas but just three separate
    // entries, since the one in "Doe, John" is quoted.
    rv << typedToCase("typed_list",
        QStringLiteral("anna@example.com, Bob Stone bob@example.org, \"Doe, John\" <jd@example.org>, "
                       "carol@example.net (Carol King)"),
        {{QString(), {{QString(), QStringLiteral("anna"), QStringLiteral("example.com")}}},
            {QString(), {{QStringLiteral("Bob Stone"), QStringLiteral("bob"), QStringLiteral("example.org")}}},
            {QString(), {{QStringLiteral("Doe, John"), QStringLiteral("jd"), QStringLiteral("example.org")}}},
            {QString(), {{QStringLiteral("Carol King"), QStringLiteral("carol"), QStringLiteral("example.net")}}}});
    // An encoded word that a user types is literal text and stays part of the name. The domain is
    // expected in Unicode although wireForm() demands 7-bit heads, so it has to be converted on
    // the way out and back.
    rv << typedToCase("typed_unicode",
        QStringLiteral("Jürgen Müller <juergen@example.org>, Zoë =?utf-8?q?x?= <zoe@bücher.de>"),
        {{QString(), {{QStringLiteral("Jürgen Müller"), QStringLiteral("juergen"), QStringLiteral("example.org")}}},
            {QString(), {{QStringLiteral("Zoë =?utf-8?q?x?="), QStringLiteral("zoe"), QStringLiteral("bücher.de")}}}});
    // The semicolon closes the group and the comma after it starts the next entry: the result is
    // one group of two members followed by one plain mailbox.
    rv << typedToCase("typed_group", QStringLiteral("Team Blue: a@example.org, Bø <b@example.org>;, carol@example.net"),
        {{QStringLiteral("Team Blue"),
             {{QString(), QStringLiteral("a"), QStringLiteral("example.org")},
                 {QStringLiteral("Bø"), QStringLiteral("b"), QStringLiteral("example.org")}}},
            {QString(), {{QString(), QStringLiteral("carol"), QStringLiteral("example.net")}}}});
    // A named group with no members still counts as one entry, with an empty mailbox list.
    rv << typedToCase(
        "empty_group", QStringLiteral("undisclosed-recipients:;"), {{QStringLiteral("undisclosed-recipients"), {}}});
    {
        Case c = plainCase("idn_domains", QStringLiteral("IDN"), QStringLiteral("Zoë"), QStringLiteral("IDN.\n"));
        c.from = {{QStringLiteral("Zoë"), QStringLiteral("zoe"), QStringLiteral("bücher.de")}};
        c.to = {{QString(),
            {{anna, QStringLiteral("anna"), QStringLiteral("例え.jp")},
                {QString(), QStringLiteral("info"), QStringLiteral("пример.рф")}}}};
        rv << c;
    }
    {
        Case c = plainCase(
            "quoted_local_parts", QStringLiteral("Local parts"), QStringLiteral("Sender"), QStringLiteral("Quoted.\n"));
        // None of these local parts is a valid dot-atom: they have doubled, leading or trailing
        // dots, a blank, or a quote and a backslash. They must be quoted on the wire and are
        // expected back without the quoting.
        c.to = {{QString(),
            {{QString(), QStringLiteral("john..doe"), QStringLiteral("example.org")},
                {QString(), QStringLiteral(".x"), QStringLiteral("example.org")},
                {QString(), QStringLiteral("x."), QStringLiteral("example.org")},
                {QString(), QStringLiteral("john doe"), QStringLiteral("example.org")},
                {anna, QStringLiteral("a\"b\\c"), QStringLiteral("example.org")}}}};
        rv << c;
    }
    {
        Case c = plainCase("cc_many", QStringLiteral("Copies"), QStringLiteral("Sender"), QStringLiteral("Cc.\n"));
        c.cc = {
            {QString(), {{QStringLiteral("Ærøskøbing Ferry"), QStringLiteral("ferry"), QStringLiteral("example.dk")}}},
            {QString(), {{QStringLiteral("O'Brien, Pat"), QStringLiteral("pat"), QStringLiteral("example.ie")}}},
            {QString(), {{QString(), QStringLiteral("plain"), QStringLiteral("example.com")}}}};
        rv << c;
    }
    rv << attachmentCase("filename_latin1", QStringLiteral("Zahlen März.csv"));
    rv << attachmentCase("filename_cyrillic", QStringLiteral("Отчёт.pdf"));
    rv << attachmentCase("filename_specials", QStringLiteral("my \"best\" file; v2 100% (final).pdf"));
    // 15 * 15 + 4 = 229 characters, too long for one short header line, and with a blank right
    // before ".pdf" that has to survive the splitting.
    rv << attachmentCase(
        "filename_long_ascii", repeated(QStringLiteral("long file name "), 15) + QStringLiteral(".pdf"));
    rv << attachmentCase(
        "filename_long_unicode", repeated(QStringLiteral("Überlänge "), 25) + QStringLiteral("終わり.pdf"));
    rv << attachmentCase(
        "filename_and_name", QStringLiteral("Überblick 2024.pdf"), QStringLiteral("Überblick 2024.pdf"));
    rv << attachmentCase("filename_looks_encoded", QStringLiteral("=?utf-8?q?x?=.pdf"));
    {
        // The middle line has 300 * 5 = 1500 characters and ends in a blank. The part asks for
        // 7-bit, which can't carry it within 998 bytes, yet the text must come back without added
        // breaks and with that blank.
        Case c = plainCase("body_long_line", QStringLiteral("Long lines"), QStringLiteral("Sender"),
            QStringLiteral("Short line.\n") + repeated(QStringLiteral("word "), 300) + QStringLiteral("\nEnd.\n"));
        rv << c;
    }
    {
        // "Grüße " is 6 characters but 8 bytes in UTF-8, so the line takes 1600 bytes and breaks
        // the limit if sent as the 8-bit text asked for below.
        Case c = plainCase("body_long_line_8bit", QStringLiteral("Long lines"), QStringLiteral("Sender"),
            repeated(QStringLiteral("Grüße "), 200) + QStringLiteral("\n"));
        c.parts[0].encoding = Headers::Enc8Bit;
        // Replacing each "1" by "1," doubles 3000 bytes to 6000; with the bracket in front and
        // "1]" and the line end behind, this is one line of pure ASCII that is still too long for
        // 7-bit.
        Part json = attachment("application/json", "[" + QByteArray(3000, '1').replace("1", "1,") + "1]\n",
            QStringLiteral("numbers.json"));
        json.encoding = Headers::Enc7Bit;
        c.parts.append(json);
        rv << c;
    }
    {
        // The equals sign is the escape character of quoted-printable, and a blank before a line
        // end has to be escaped to survive. The two line ends at the close must both come back.
        Case c = plainCase("body_quoted_printable", QStringLiteral("Chosen encoding"), QStringLiteral("Sender"),
            QStringLiteral("Grüße, a = sign and a blank at the end \n\n"));
        c.parts[0].encoding = Headers::EncQuotedPrintable;
        rv << c;
    }
    {
        // The line break before a boundary belongs to the boundary, not to the part. Neither text
        // may therefore gain a line end when read back, in the first part or in the last.
        Case c = plainCase("body_without_final_line_end", QStringLiteral("No line end"), QStringLiteral("Sender"),
            QStringLiteral("The last line has no end"));
        c.parts.append(textPart(QStringLiteral("Nor has the last line of this part")));
        c.parts.last().encoding = Headers::EncQuotedPrintable;
        rv << c;
    }
    {
        Case c = plainCase("binary_attachment", QStringLiteral("All bytes"), QStringLiteral("Sender"),
            QStringLiteral("All 256 byte values attached.\n"));
        c.parts.append(attachment("application/octet-stream", allByteValues(), QStringLiteral("bytes.bin")));
        rv << c;
    }
    return rv;
}

// --- composing ---

Types::Mailbox toMailbox(const Mbox &m)
{
    // Both halves go in as a person would read them, the local part unquoted and the domain in
    // Unicode. Quoting and conversion are left to the library, since they are what is tested.
    Types::AddrSpec addrSpec;
    addrSpec.localPart = m.localPart;
    addrSpec.domain = m.domain;
    Types::Mailbox rv;
    rv.setName(m.name);
    rv.setAddress(addrSpec);
    return rv;
}

// fromUnicodeString() takes no charset, so the charset has to be in the Content-Type before the
// text is set. A part without a file name gets no Content-Disposition, and one without a name no
// name parameter, which is what the null values in partJson() stand for.
void fillPart(Content *c, const Part &p, const QByteArray &headerCharset)
{
    c->contentType()->setMimeType(p.mimeType);
    c->contentTransferEncoding()->setEncoding(p.encoding);
    if (!p.filename.isEmpty()) {
        c->contentDisposition()->setDisposition(Headers::DispAttachment);
        c->contentDisposition()->setFilename(p.filename);
    }
    if (!p.name.isEmpty()) {
        c->contentType()->setName(p.name, headerCharset);
    }
    if (p.mimeType.startsWith("text/")) {
        c->contentType()->setCharset(p.charset);
        c->fromUnicodeString(p.text);
    } else {
        c->setBody(p.bytes);
    }
}

// Returns the wire form with CRLF line ends. A typed recipient list that can't be read doesn't
// stop it: typedOk turns false, the message is still built, and wireForm() reports the failure in
// the row of that case.
QByteArray compose(const Case &c, bool &typedOk)
{
    Message message;
    message.subject()->fromUnicodeString(c.subject, c.headerCharset);
    for (const Mbox &m : c.from) {
        message.from()->addAddress(toMailbox(m));
    }
    // addAddress() takes no charset, so the header is given one separately. Without this step
    // headerCharset would have no effect on the names.
    message.from()->setRFC2047Charset(c.headerCharset);
    typedOk = true;
    if (!c.typedTo.isEmpty()) {
        typedOk = message.to()->fromUnicodeString(c.typedTo, c.headerCharset);
    } else {
        for (const Group &g : c.to) {
            for (const Mbox &m : g.members) {
                message.to()->addAddress(toMailbox(m));
            }
        }
        message.to()->setRFC2047Charset(c.headerCharset);
    }
    for (const Group &g : c.cc) {
        for (const Mbox &m : g.members) {
            message.cc()->addAddress(toMailbox(m));
        }
    }
    message.cc()->setRFC2047Charset(c.headerCharset);
    // A fixed date at an offset of 3600 seconds, that is +01:00. The expected JSON has no date, so
    // the readers' view of it isn't compared.
    message.date()->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(10, 15), Qt::OffsetFromUTC, 3600));

    // A single part is written into the message itself, so the message is its own leaf. More parts
    // become children of a container, and the readers list them in the order they are added here.
    if (c.parts.size() == 1) {
        fillPart(&message, c.parts.first(), c.headerCharset);
    } else {
        // The type and boundary come before the first addContent(): added to a message that isn't
        // multipart yet, a part would make the library build a container by itself.
        message.contentType()->setMimeType("multipart/mixed");
        message.contentType()->setBoundary(multiPartBoundary());
        for (const Part &p : c.parts) {
            auto *part = new Content;
            fillPart(part, p, c.headerCharset);
            message.addContent(part);
        }
    }
    message.assemble();
    return message.encodedContent(true);
}

// --- what should come back ---

QJsonArray mailboxJson(const Mbox &m) { return {m.name, m.localPart + QLatin1Char('@') + m.domain}; }

// The layout the readers print: [{"group": name or null, "mailboxes": [[name, address], ...]}].
// Plain mailboxes count one group-less entry each.
QJsonArray addressListJson(const QVector<Group> &groups)
{
    QJsonArray rv;
    for (const Group &g : groups) {
        // An unnamed group with members a and b gives two entries, and one with no members gives
        // none. A named group gives exactly one entry, however many members it has.
        if (g.name.isEmpty()) {
            for (const Mbox &m : g.members) {
                rv.append(QJsonObject {{QStringLiteral("group"), QJsonValue()},
                    {QStringLiteral("mailboxes"), QJsonArray {mailboxJson(m)}}});
            }
            continue;
        }
        QJsonArray members;
        for (const Mbox &m : g.members) {
            members.append(mailboxJson(m));
        }
        rv.append(QJsonObject {{QStringLiteral("group"), g.name}, {QStringLiteral("mailboxes"), members}});
    }
    return rv;
}

// Treats empty and absent alike, so a parameter that isn't there compares as null.
QJsonValue orNull(const QString &s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); }

// Text is compared as characters, so the charset and encoding used on the way don't matter. Other
// content is compared byte for byte, in hex because JSON strings can't hold arbitrary bytes.
QJsonObject partJson(const Part &p)
{
    QJsonObject rv {{QStringLiteral("type"), QString::fromLatin1(p.mimeType)},
        {QStringLiteral("filename"), orNull(p.filename)}, {QStringLiteral("name"), orNull(p.name)}};
    if (p.mimeType.startsWith("text/")) {
        rv.insert(QStringLiteral("text"), p.text);
    } else {
        rv.insert(QStringLiteral("hex"), QString::fromLatin1(p.bytes.toHex()));
    }
    return rv;
}

// Line names how a line break in a display name comes back: as a space.
QVector<Mbox> asRead(QVector<Mbox> mailboxes)
{
    for (Mbox &m : mailboxes) {
        m.name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return mailboxes;
}

// readBack() walks the keys of this object, so a key missing here is never compared, and extra
// keys from a reader are ignored. The empty defects list is a demand of its own: a reader that
// reports a defect fails the case.
QJsonObject expectedJson(const Case &c)
{
    QJsonArray parts;
    for (const Part &p : c.parts) {
        parts.append(partJson(p));
    }
    return {{QStringLiteral("subject"), c.subject},
        {QStringLiteral("from"), addressListJson({{QString(), asRead(c.from)}})},
        {QStringLiteral("to"), addressListJson(c.to)}, {QStringLiteral("cc"), addressListJson(c.cc)},
        {QStringLiteral("parts"), parts}, {QStringLiteral("defects"), QJsonArray()}};
}

// --- this library as a third reader ---

// The layout of the other readers: the local part unquoted, the domain in Unicode.
QJsonArray velmoMailboxJson(const Types::Mailbox &m)
{
    const Types::AddrSpec addrSpec = m.addrSpec();
    Types::AddrSpec domainOnly;
    domainOnly.domain = addrSpec.domain;
    return {m.name(), addrSpec.localPart + domainOnly.asPrettyString()};
}

// Writes one entry per address and doesn't split as addressListJson() does. The two agree as long
// as an address without a group name holds a single mailbox.
QJsonArray velmoAddressListJson(const QVector<Types::Address> &addresses)
{
    QJsonArray rv;
    for (const Types::Address &a : addresses) {
        QJsonArray members;
        for (const Types::Mailbox &m : a.mailboxes) {
            members.append(velmoMailboxJson(m));
        }
        rv.append(
            QJsonObject {{QStringLiteral("group"), a.groupName.isEmpty() ? QJsonValue() : QJsonValue(a.groupName)},
                {QStringLiteral("mailboxes"), members}});
    }
    return rv;
}

// From is read as a flat list of mailboxes, not of addresses. Each is wrapped in a group-less
// address so that it can share the conversion used for To and Cc.
QVector<Types::Address> asAddresses(const QVector<Types::Mailbox> &mailboxes)
{
    QVector<Types::Address> rv;
    for (const Types::Mailbox &m : mailboxes) {
        rv.append({QString(), {m}});
    }
    return rv;
}

// Walks depth first and keeps the children's order, so the list lines up with Case::parts. A
// content with children isn't listed itself; a message of one part has none and is returned as its
// own leaf.
QJsonArray velmoLeaves(Content *c)
{
    QJsonArray rv;
    const QVector<Content *> children = c->contents();
    if (!children.isEmpty()) {
        for (Content *child : children) {
            for (const QJsonValue &v : velmoLeaves(child)) {
                rv.append(v);
            }
        }
        return rv;
    }
    // Passing false asks for the header without creating it, so the second call runs just for a
    // part that has one.
    const QString filename = c->contentDisposition(false) ? c->contentDisposition()->filename() : QString();
    const QString name = c->contentType()->name();
    QJsonObject part {{QStringLiteral("type"), QString::fromLatin1(c->contentType()->mimeType())},
        {QStringLiteral("filename"), orNull(filename)}, {QStringLiteral("name"), orNull(name)}};
    if (c->contentType()->isText()) {
        // The decoded bytes in the part's charset, to the last line end: decodedText() leaves
        // that off, the other readers keep it.
        const QTextCodec *codec = QTextCodec::codecForName(c->contentType()->charset());
        // An unknown charset gives no codec and so an empty text, which shows up as a mismatch in
        // the row of that case instead of a null pointer call here.
        part.insert(QStringLiteral("text"), codec ? codec->toUnicode(c->decodedContent()) : QString());
    } else {
        part.insert(QStringLiteral("hex"), QString::fromLatin1(c->decodedContent().toHex()));
    }
    rv.append(part);
    return rv;
}

// The parser gets LF line ends, while the wire form has CRLF. The defects entry is a constant that
// completes the common layout; nothing is collected for it here.
QJsonObject readWithVelmo(const QByteArray &wire)
{
    Message m;
    m.setContent(CRLFtoLF(wire));
    m.parse();
    // A header that is absent gives a null pointer, which becomes the empty list expected for a
    // message without copies.
    const auto listOf
        = [](Headers::Generics::AddressList *h) { return h ? velmoAddressListJson(h->addressList()) : QJsonArray(); };
    return {{QStringLiteral("subject"), m.subject()->asUnicodeString()},
        {QStringLiteral("from"), velmoAddressListJson(asAddresses(m.from()->mailboxes()))},
        {QStringLiteral("to"), listOf(m.to(false))}, {QStringLiteral("cc"), listOf(m.cc(false))},
        {QStringLiteral("parts"), velmoLeaves(&m)}, {QStringLiteral("defects"), QJsonArray()}};
}

// A JSON document holds an array or an object at the top, so a plain value is wrapped: the subject
// x becomes ["x"]. Objects keep their keys sorted, so the order in which a reader prints them
// makes no difference.
QByteArray compact(const QJsonValue &v)
{
    if (v.isArray()) {
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    }
    if (v.isObject()) {
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    }
    return QJsonDocument(QJsonArray {v}).toJson(QJsonDocument::Compact);
}

bool inCi() { return qgetenv("CI") == "true"; }

} // namespace

class InteropTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wireForm_data();
    void wireForm();
    void readBack_data();
    void readBack();

private:
    void runReader(const QString &reader, const QString &program, const QStringList &arguments);

    QTemporaryDir mDir;
    QMap<QByteArray, Case> mCases;
    QMap<QByteArray, QByteArray> mWire;
    QMap<QByteArray, bool> mTypedOk;
    // reader -> case -> what it read; a reader that could not run has an error text instead
    QMap<QString, QJsonObject> mRead;
    QMap<QString, QString> mReaderError;
};

void InteropTest::initTestCase()
{
    // The constructor of the temporary directory reports no failure itself, so it is checked
    // before paths are built from it.
    QVERIFY(mDir.isValid());
    QStringList files;
    for (const Case &c : cases()) {
        // Inserting the same id again would replace the earlier case without a word, and one test
        // would be lost.
        QVERIFY2(!mCases.contains(c.id), c.id.constData());
        mCases.insert(c.id, c);
        bool typedOk = false;
        const QByteArray wire = compose(c, typedOk);
        mWire.insert(c.id, wire);
        mTypedOk.insert(c.id, typedOk);
        // The external readers receive nothing but paths, so the file name is what carries the id
        // that readBack() looks for in their output.
        const QString path = mDir.filePath(QString::fromLatin1(c.id) + QStringLiteral(".eml"));
        // The file object is local to the loop body, so it is flushed and closed at the end of
        // each turn, before a reader opens the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wire);
        files.append(path);
    }
    runReader(QStringLiteral("python"), QStringLiteral(VELMO_INTEROP_PYTHON),
        QStringList {QStringLiteral(VELMO_INTEROP_DIR "/read_with_python.py")} + files);
    runReader(QStringLiteral("gmime"), QStringLiteral(VELMO_INTEROP_GMIME_READER), files);
    QJsonObject velmo;
    for (auto it = mWire.cbegin(); it != mWire.cend(); ++it) {
        velmo.insert(QString::fromLatin1(it.key()), readWithVelmo(it.value()));
    }
    mRead.insert(QStringLiteral("velmo"), velmo);
}

// Leaves either a result in mRead or an error text in mReaderError under the reader's name. It
// doesn't fail the test itself, so wireForm() and the other readers still get their turn. One
// process handles the whole batch, so a crash on one message costs that reader the results of them
// all.
void InteropTest::runReader(const QString &reader, const QString &program, const QStringList &arguments)
{
    if (program.isEmpty() || !QFile::exists(program)) {
        mReaderError.insert(reader,
            QStringLiteral("the %1 reader is not installed (%2); scripts/install-deps.sh installs it")
                .arg(reader, program.isEmpty() ? QStringLiteral("not found at configure time") : program));
        return;
    }
    QProcess process;
    // Starts from the full environment so that the reader finds its libraries and settings. The
    // insert below replaces an inherited ASAN_OPTIONS value and doesn't extend it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // GLib keeps its type system for the life of the process; that is no leak of ours.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // The 60 seconds cover all files together. A program that can't be started ends up here too,
    // since there is nothing to wait for. After a timeout, leaving the function destroys the
    // process object, which kills the child.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        mReaderError.insert(reader,
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError())));
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    // The output must be one object with the ids as keys; a JSON array is refused just like broken
    // text.
    if (!doc.isObject()) {
        mReaderError.insert(reader, QStringLiteral("%1 printed no JSON: %2").arg(program, error.errorString()));
        return;
    }
    mRead.insert(reader, doc.object());
}

void InteropTest::wireForm_data()
{
    QTest::addColumn<QByteArray>("id");
    for (const QByteArray &id : mCases.keys()) {
        QTest::newRow(id.constData()) << id;
    }
}

// RFC 5322 2.1.1: lines of at most 998 bytes; RFC 2047 2: encoded words of at most 75 characters,
// and a line holding one at most 76 (RFC 2047 2 again); RFC 6532 is not asked for, so heads are
// 7-bit (RFC 2047 1, RFC 2231 4).
void InteropTest::wireForm()
{
    QFETCH(QByteArray, id);
    // True for the cases without typed recipients, so this stops just those whose typed list was
    // refused.
    QVERIFY2(mTypedOk.value(id), "fromUnicodeString reported input it could not read");
    const QByteArray wire = mWire.value(id);
    const QList<QByteArray> lines = wire.split('\n');
    for (const QByteArray &line : lines) {
        QVERIFY2(line.size() <= 999, line.left(80).constData()); // 998 and the CR
    }

    // The raw loop above has covered the bodies as well. The message is parsed again to reach the
    // head of each part, where the stricter rules apply.
    Message message;
    message.setContent(CRLFtoLF(wire));
    message.parse();
    QVector<Content *> pending {&message};
    static const QRegularExpression encodedWord(QStringLiteral("=\\?[^?\\s]+\\?[bBqQ]\\?[^?\\s]*\\?="));
    while (!pending.isEmpty()) {
        // A work list instead of recursion. The order doesn't matter to the checks, and the
        // pointers stay valid because the message lives to the end of the function.
        Content *c = pending.takeLast();
        pending += c->contents();
        const QByteArray head = c->head();
        for (const char ch : head) {
            // Where char is signed, the byte 0xC3 would be -61 and pass as less than 0x80, hence
            // the cast.
            QVERIFY2(uchar(ch) < 0x80, head.constData());
        }
        for (const QByteArray &line : head.split('\n')) {
            const QString text = QString::fromLatin1(line);
            auto words = encodedWord.globalMatch(text);
            // Read before the loop below, which uses up the matches. The "*=" catches encoded
            // parameters such as filename*= or filename*0*=, which contain no encoded word.
            const bool holdsEncodedText = words.hasNext() || line.contains("*=");
            while (words.hasNext()) {
                QVERIFY2(words.next().capturedLength() <= 75, line.constData());
            }
            if (holdsEncodedText) {
                QVERIFY2(line.size() <= 78, line.constData());
            }
        }
    }
}

// Lists rows for each reader whether or not it could run, so a missing one shows up as skipped or
// failed rows, named like python/latin1, and not as a shorter list.
void InteropTest::readBack_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("id");
    for (const QString &reader : {QStringLiteral("python"), QStringLiteral("gmime"), QStringLiteral("velmo")}) {
        for (const QByteArray &id : mCases.keys()) {
            QTest::newRow(qPrintable(reader + QLatin1Char('/') + QString::fromLatin1(id))) << reader << id;
        }
    }
}

void InteropTest::readBack()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, id);
    if (mReaderError.contains(reader)) {
        const QByteArray why = mReaderError.value(reader).toUtf8();
        // On a developer's machine a missing reader merely skips its rows. In CI it fails them, so
        // that a run can't pass without having compared anything.
        if (inCi()) {
            QFAIL(why.constData());
        }
        QSKIP(why.constData());
    }
    // A missing reader entry or id gives an empty object and no error, which the next check turns
    // into a failure. A reader can also report trouble with one message through an "error" key.
    const QJsonObject read = mRead.value(reader).value(QString::fromLatin1(id)).toObject();
    QVERIFY2(!read.isEmpty(), "the reader printed nothing for this message");
    QVERIFY2(!read.contains(QStringLiteral("error")), qPrintable(read.value(QStringLiteral("error")).toString()));
    const QJsonObject expected = expectedJson(mCases.value(id));
    // QVERIFY2 leaves the function at the first difference, so one key is reported per run, in
    // sorted order from cc to to.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QByteArray got = compact(read.value(it.key()));
        const QByteArray want = compact(it.value());
        if (got != want) {
            // Printed ahead of the check because the check returns on failure. The cut at 3000
            // bytes keeps long attachments out of the log.
            qWarning().noquote() << "wire form:\n" << QString::fromLatin1(mWire.value(id).left(3000));
        }
        QVERIFY2(got == want,
            qPrintable(it.key() + QStringLiteral(":\n  read  ") + QString::fromUtf8(got) + QStringLiteral("\n  wrote ")
                + QString::fromUtf8(want)));
    }
}

QTEST_GUILESS_MAIN(InteropTest)

#include "interop_test.moc"
