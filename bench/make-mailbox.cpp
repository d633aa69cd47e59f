// SPDX-License-Identifier: LGPL-2.1-or-later
// make-mailbox: writes a deterministic mbox with a realistic mix of mail, for the benchmarks.
//
//   make-mailbox [--messages N] [--seed S] [--scale K] [--max-attachment BYTES] OUTPUT
//   make-mailbox --small [--messages N] [--seed S] [--scale K] OUTPUT
//   make-mailbox --big-attachment MIB OUTPUT
//
// The same seed and count always give the same bytes. The mix (see bench/README.md):
//   30% plain text, 8bit or quoted-printable, UTF-8 or Latin-1
//   25% multipart/alternative with an HTML part
//   20% multipart/mixed with base64 attachments of 10 KB to 5 MB (RFC 2231 file names)
//   15% message/rfc822 forwards nested 1 to 6 deep
//   10% multipart/digest of 3 to 8 messages
// Every message has RFC 2047 words in Subject and display names, and some carry long References
// chains and address lists. --scale K writes the same mailbox K times over, for the growth
// measurement; --max-attachment lowers the 5 MB bound, so that a scaled mailbox stays small.
// --big-attachment writes one message (no mbox envelope) with a base64 attachment of that many
// MiB of base64 text, for the memory measurement.
// --small writes ordinary small mail instead, where the head fields weigh most: messages of 5 to
// 50 KB with heads of 15 to 40 fields (Received chains, DKIM and ARC signatures, list fields,
// long References), plain or alternative text, a third with one attachment of 5 to 100 KB.
#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Builds messages from one random sequence. Nearly every method draws from rng, so the output
// depends on the order and number of draws: adding, removing or moving one changes everything
// generated after it. The body methods share a convention: they append their Content-Type fields
// to the head passed in and return the matching body, and the caller then joins the two with an
// empty line.
class Generator
{
public:
    // maxAttachment limits only the attachments of mixedBody(); smallMessage() and
    // messageWithAttachment() set their own sizes.
    Generator(quint32 seed, int maxAttachment)
        : rng(seed)
        , maxAttachment(maxAttachment)
    { }

    QByteArray message(int serial);
    QByteArray smallMessage(int serial);
    QByteArray messageWithAttachment(int encodedBytes);

private:
    // Both ends are included, and lo must not be greater than hi.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // Uses up one draw whatever the outcome; 0 would never be true and 100 always.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Log-uniform, so that most values are small and a few are large.
    int pickLogUniform(int lo, int hi)
    {
        // Drawing the logarithm evenly puts half of the values below the geometric mean: between
        // 10,000 and 5,000,000 that is about 223,600. lo must be above zero.
        return int(std::exp(std::uniform_real_distribution<double>(std::log(double(lo)), std::log(double(hi)))(rng)));
    }

    QByteArray word();
    QByteArray sentence(int words);
    QByteArray paragraphs(int count);
    QByteArray encodedWord(const QByteArray &utf8);
    QByteArray mailbox();
    QByteArray addressList(int count);
    QByteArray messageId();
    QByteArray dateTime();
    QByteArray base64Text(int characters);
    QByteArray commonHead(int serial);
    QByteArray traceFields(int &fields);
    QByteArray signatureFields(int &fields);
    QByteArray listFields(int &fields);
    QByteArray smallHead(int serial, int &fields);
    QByteArray textOfSize(int bytes);
    QByteArray boundary();
    QByteArray base64Lines(int bytes);
    QByteArray quotedPrintable(const QByteArray &text);

    QByteArray plainBody(QByteArray &headers);
    QByteArray alternativeBody(QByteArray &headers);
    QByteArray mixedBody(QByteArray &headers);
    QByteArray attachmentPart(const QByteArray &boundary, int index, int bytes);
    QByteArray forwardBody(QByteArray &headers, int depth, int serial);
    QByteArray digestBody(QByteArray &headers, int serial);

    std::mt19937 rng;
    const int maxAttachment;
    // Goes up with each messageId() call, which keeps those ids distinct within one Generator. A
    // new Generator starts again from 1.
    int idCounter = 0;
};

// The strings are UTF-8, so sizes elsewhere in this code are bytes and not characters. word()
// takes the count from the array, but a word added here still changes the output for a given seed.
const char *const kWords[] = {"mail", "the", "report", "meeting", "quarterly", "budget", "review", "server", "and",
    "please", "find", "attached", "draft", "thanks", "regards", "schedule", "update", "of", "project", "release",
    "notes", "Grüße", "Köln", "naïve", "café", "日本語", "テスト", "Ελληνικά", "данные", "größer", "über", "to", "for",
    "with", "a", "is", "we", "you"};
const char *const kNames[] = {"Jörg Müller", "Anna Schmidt", "José García", "Łukasz Nowak", "山田 太郎", "Chloé Dubois",
    "John Smith", "Mary O'Brien", "Σοφία Παπαδοπούλου", "Иван Петров"};
// Users of this table draw with a fixed pick(0, 3), so a change in the number of domains has to be
// made at each of them too.
const char *const kDomains[] = {"example.org", "example.com", "mail.example.net", "lists.example.de"};

QByteArray Generator::word() { return kWords[pick(0, int(sizeof kWords / sizeof *kWords) - 1)]; }

QByteArray Generator::sentence(int words)
{
    QByteArray s;
    for (int i = 0; i < words; ++i) {
        s += (i ? " " : "") + word();
    }
    return s + '.';
}

// Fills lines with whole sentences and ends each paragraph with an empty line, so the text ends in
// two LFs.
QByteArray Generator::paragraphs(int count)
{
    QByteArray text;
    for (int p = 0; p < count; ++p) {
        QByteArray line;
        for (int s = pick(2, 6); s > 0; --s) {
            const QByteArray next = sentence(pick(4, 14));
            // The sum leaves out the joining space, so 40 and 32 bytes still share a line, which
            // then has 73. A sentence longer than the limit is not broken up.
            if (line.size() + next.size() > 72) {
                text += line + '\n';
                line.clear();
            }
            line += (line.isEmpty() ? "" : " ") + next;
        }
        text += line + "\n\n";
    }
    return text;
}

// Picks the B or the Q encoding with equal chance, so that readers of the mailbox meet both.
QByteArray Generator::encodedWord(const QByteArray &utf8)
{
    if (chance(50)) {
        return "=?utf-8?B?" + utf8.toBase64() + "?=";
    }
    QByteArray q = "=?utf-8?Q?";
    // Unsigned, so that bytes from 0x80 up give their hex value and not a negative number: "ü" is
    // C3 BC and becomes "=C3=BC". A space becomes "_", and everything but ASCII letters and digits
    // is escaped, so the full stop of a sentence becomes "=2E".
    for (unsigned char c : utf8) {
        if (c == ' ') {
            q += '_';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            q += char(c);
        } else {
            q += '=' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        }
    }
    return q + "?=";
}

QByteArray Generator::mailbox()
{
    const QByteArray name = kNames[pick(0, int(sizeof kNames / sizeof *kNames) - 1)];
    const QByteArray local = "user" + QByteArray::number(pick(1, 9999));
    const QByteArray domain = kDomains[pick(0, 3)];
    // About one address in seven has no display name. In the others the name goes through
    // encodedWord() even when it is plain ASCII.
    if (chance(15)) {
        return local + '@' + domain;
    }
    return encodedWord(name) + " <" + local + '@' + domain + '>';
}

QByteArray Generator::addressList(int count)
{
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        list += (i ? ", " : "") + mailbox();
    }
    return list;
}

// The counter makes the id unique within this Generator; the random part only adds variety.
QByteArray Generator::messageId()
{
    return '<' + QByteArray::number(++idCounter) + '.' + QByteArray::number(pick(100000, 999999)) + "@"
        + kDomains[pick(0, 3)] + '>';
}

// "=_" can't occur in quoted-printable output, where "=" is followed by hex digits or a line end,
// nor in base64, which has no "_". So a boundary can't appear by chance inside such a part. The
// "=" is also why the parameter must be quoted in Content-Type. The range keeps the number at nine
// digits.
QByteArray Generator::boundary() { return "=_boundary_" + QByteArray::number(pick(100000000, 999999999)); }

const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QByteArray Generator::dateTime()
{
    // Days stop at 28, which exists in every month, and hours and minutes start at 10, so they
    // have two digits without padding.
    return QByteArray(kDays[pick(0, 6)]) + ", " + QByteArray::number(pick(1, 28)) + ' ' + kMonths[pick(0, 11)]
        + " 2026 " + QByteArray::number(pick(10, 23)) + ':' + QByteArray::number(pick(10, 59)) + ":"
        + QByteArray::number(pick(10, 59)) + (chance(50) ? " +0100" : " -0500");
}

// Returns the fields up to MIME-Version, each ended by LF, but neither a Content-Type nor the
// empty line that ends the head. The body methods and the callers add those.
QByteArray Generator::commonHead(int serial)
{
    QByteArray h;
    h += "Return-Path: <bounce" + QByteArray::number(serial) + "@example.org>\n";
    h += "Received: from mx.example.org (mx.example.org [192.0.2.1])\n\tby mail.example.net with ESMTPS id "
        + QByteArray::number(pick(100000, 999999)) + ";\n\t" + kDays[pick(0, 6)] + ", "
        + QByteArray::number(pick(1, 28)) + " " + kMonths[pick(0, 11)] + " 2026 10:" + QByteArray::number(pick(10, 59))
        + ":00 +0000\n";
    h += "From: " + mailbox() + '\n';
    // One message in five gets a long list of 10 to 60 recipients; the rest have one to three.
    h += "To: " + addressList(chance(20) ? pick(10, 60) : pick(1, 3)) + '\n';
    if (chance(40)) {
        h += "Cc: " + addressList(pick(1, 8)) + '\n';
    }
    h += "Subject: " + (chance(70) ? encodedWord(sentence(pick(2, 8))) : sentence(pick(2, 8))) + '\n';
    h += "Date: " + dateTime() + '\n';
    h += "Message-ID: " + messageId() + '\n';
    if (chance(50)) {
        QByteArray refs;
        // One chain in five is long, with 20 to 80 ids. Each id after the first goes on a line of
        // its own, and the leading space marks that line as a continuation of the field.
        for (int i = chance(20) ? pick(20, 80) : pick(1, 5); i > 0; --i) {
            refs += (refs.isEmpty() ? "" : "\n ") + messageId();
        }
        h += "References: " + refs + '\n';
        h += "In-Reply-To: " + messageId() + '\n';
    }
    h += "MIME-Version: 1.0\n";
    return h;
}

// Keeps each LF as a real line break and escapes "=", control characters and bytes above 126, so
// the result is plain ASCII.
QByteArray Generator::quotedPrintable(const QByteArray &text)
{
    QByteArray out;
    int column = 0;
    for (unsigned char c : text) {
        QByteArray piece;
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        if ((c >= 33 && c <= 126 && c != '=') || c == ' ') {
            piece = QByteArray(1, char(c));
        } else {
            piece = '=' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        }
        // 75 leaves room for the "=" of a soft break within the 76 characters that
        // quoted-printable allows. The check covers the whole piece, so an escape is never split:
        // at column 72 "=C3" still fits, at 73 it moves to the next line.
        if (column + piece.size() > 75) {
            out += "=\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

// Takes the size before encoding. 57 bytes fill one line of 76 characters.
QByteArray Generator::base64Lines(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &c : data) {
        c = char(rng());
    }
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Room for the text, one LF per full line, and the rest: 100 bytes become 136 characters on
    // two lines, 138 with their LFs, and 139 are reserved.
    out.reserve(encoded.size() + encoded.size() / 76 + 2);
    for (int i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76) + '\n';
    }
    return out;
}

// Sends the text as it is half of the time and as quoted-printable otherwise. The encoding field
// added to headers must match what is returned.
QByteArray Generator::plainBody(QByteArray &headers)
{
    const QByteArray text = paragraphs(pick(1, 12));
    if (chance(50)) {
        headers += "Content-Type: text/plain; charset=utf-8; format=flowed\nContent-Transfer-Encoding: 8bit\n";
        return text;
    }
    headers += "Content-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: quoted-printable\n";
    return quotedPrintable(text);
}

QByteArray Generator::alternativeBody(QByteArray &headers)
{
    const QByteArray b = boundary();
    const QByteArray text = paragraphs(pick(2, 10));
    QByteArray html = "<html><body>\n";
    // The HTML part repeats the plain text, one paragraph element per line, skipping the empty
    // lines between paragraphs.
    for (const QByteArray &p : text.split('\n')) {
        if (!p.isEmpty()) {
            html += "<p>" + p + "</p>\n";
        }
    }
    html += "</body></html>\n";
    headers += "Content-Type: multipart/alternative; boundary=\"" + b + "\"\n";
    // The text before the first delimiter is a preamble, which MIME readers ignore. The LF in
    // front of each "--" belongs to the delimiter, so it is needed even though the part already
    // ends in one.
    return "This is a multi-part message in MIME format.\n\n--" + b
        + "\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
        + quotedPrintable(text) + "\n--" + b
        + "\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
        + quotedPrintable(html) + "\n--" + b + "--\n";
}

QByteArray Generator::mixedBody(QByteArray &headers)
{
    const QByteArray b = boundary();
    headers += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n";
    QByteArray body = "--" + b + "\nContent-Type: text/plain; charset=utf-8\n\n" + paragraphs(pick(1, 4));
    // Counts down, so the attachment with the highest number in its name comes first.
    for (int i = pick(1, 3); i > 0; --i) {
        // The size is that before encoding, so the base64 text is about a third longer.
        // maxAttachment has to be above 10,000, which main() ensures.
        body += attachmentPart(b, i, pickLogUniform(10000, maxAttachment));
    }
    return body + "\n--" + b + "--\n";
}

// Starts with the LF and delimiter that end the previous part, but leaves the closing delimiter to
// the caller, so several calls can follow one another. The file name is percent-encoded UTF-8, and
// in Content-Disposition it is split into an encoded and a plain quoted piece, so that readers
// must join the two forms.
QByteArray Generator::attachmentPart(const QByteArray &boundary, int index, int bytes)
{
    const QByteArray name = "Ber%C3%BCcht_" + QByteArray::number(index) + "_%E6%97%A5%E6%9C%AC.pdf";
    return "\n--" + boundary + "\nContent-Type: application/pdf; name*=utf-8''" + name
        + "\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment;\n filename*0*=utf-8''" + name
        + ";\n filename*1=\".pdf\"\n\n" + base64Lines(bytes);
}

// encodedBytes is the wanted size of the base64 text with its LFs, so it is scaled back to raw
// bytes: 1,048,576 gives 776,218, which encode to 1,048,578. The product needs 64 bits, since it
// passes the int range well below the 1000 MiB that main() allows.
QByteArray Generator::messageWithAttachment(int encodedBytes)
{
    QByteArray headers = commonHead(0);
    const QByteArray b = boundary();
    headers += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n";
    // 57 bytes make a line of 76 characters and its LF.
    const QByteArray body = "--" + b + "\nContent-Type: text/plain; charset=utf-8\n\n" + paragraphs(3)
        + attachmentPart(b, 1, int(qint64(encodedBytes) * 57 / 77)) + "\n--" + b + "--\n";
    return headers + '\n' + body;
}

// Random characters of the alphabet, without line ends or padding, for ids and signature values.
// pick(0, 63) stops short of the terminating zero of the array.
QByteArray Generator::base64Text(int characters)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray text(characters, Qt::Uninitialized);
    for (char &c : text) {
        c = alphabet[pick(0, 63)];
    }
    return text;
}

// A signature value as signers fold it: base64 text in pieces of 70 characters.
QByteArray foldedSignature(const QByteArray &b64)
{
    // A value of 344 characters gives five pieces, four of 70 and one of 64. The tab and space
    // after each LF mark a continuation line, without which the rest would be read as a new field.
    QByteArray out = b64.left(70);
    for (int i = 70; i < b64.size(); i += 70) {
        out += "\n\t " + b64.mid(i, 70);
    }
    return out;
}

// Received chains as mail gathers them on its way, newest first, with the fields the last hops
// add (RFC 5321 4.4, RFC 7208 9.1).
QByteArray Generator::traceFields(int &fields)
{
    // Here and in the other methods with this parameter, fields must go up by exactly the number
    // of fields written. smallMessage() relies on it to decide how many fillers to add.
    QByteArray h = "Return-Path: <user" + QByteArray::number(pick(1, 9999)) + "@" + kDomains[pick(0, 3)] + ">\n";
    h += "Delivered-To: user" + QByteArray::number(pick(1, 9999)) + "@example.net\n";
    fields += 2;
    // The number falls from hop to hop, so the topmost field names the highest mx host.
    for (int hop = pick(2, 8); hop > 0; --hop) {
        const QByteArray host = "mail-" + QByteArray::number(pick(1, 99)) + "." + kDomains[pick(0, 3)];
        h += "Received: from " + host + " (" + host + " [192.0.2." + QByteArray::number(pick(1, 254)) + "])\n\tby mx"
            + QByteArray::number(hop) + ".example.net (Postfix) with ESMTPS id "
            + base64Text(14).replace('+', 'x').replace('/', 'y') + "\n\tfor <user@example.net>; " + dateTime()
            + " (UTC)\n";
        ++fields;
    }
    if (chance(40)) {
        h += "Received-SPF: pass (example.net: domain of user@example.org designates 192.0.2.7 as permitted "
             "sender)\n\tclient-ip=192.0.2.7;\n";
        ++fields;
    }
    return h;
}

// DKIM (RFC 6376 3.5), ARC (RFC 8617) and Authentication-Results (RFC 8601).
QByteArray Generator::signatureFields(int &fields)
{
    QByteArray h;
    // Drawn once, so that all signatures and results of a message name the same domain.
    const QByteArray domain = kDomains[pick(0, 3)];
    if (chance(30)) {
        h += "ARC-Seal: i=1; a=rsa-sha256; t=1703500000; cv=none;\n\td=" + domain
            + "; s=arc-20160816;\n\tb=" + foldedSignature(base64Text(344)) + "\n";
        h += "ARC-Message-Signature: i=1; a=rsa-sha256; c=relaxed/relaxed; d=" + domain
            + "; s=arc-20160816;\n\th=to:subject:message-id:date:from:mime-version:dkim-signature;\n\tbh="
            + base64Text(43) + "=;\n\tb=" + foldedSignature(base64Text(344)) + "\n";
        h += "ARC-Authentication-Results: i=1; mx.example.net;\n\tdkim=pass header.i=@" + domain
            + " header.s=20230601 header.b=" + base64Text(8) + ";\n\tspf=pass smtp.mailfrom=" + domain + "\n";
        fields += 3;
    }
    // One message in five has no signature here; the others have one or two.
    for (int signatures = chance(80) ? pick(1, 2) : 0; signatures > 0; --signatures) {
        h += "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed;\n\td=" + domain
            + "; s=20230601; t=1703500000;\n\th=from:to:cc:subject:date:message-id:references:in-reply-to\n\t "
              ":mime-version:content-type:list-id:list-unsubscribe;\n\tbh="
            + base64Text(43) + "=;\n\tb=" + foldedSignature(base64Text(344)) + "\n";
        ++fields;
    }
    if (chance(60)) {
        h += "Authentication-Results: mx.example.net;\n\tdkim=pass header.d=" + domain
            + " header.s=20230601 header.b=" + base64Text(8) + ";\n\tspf=pass (mx.example.net: domain of user@" + domain
            + " designates 192.0.2.7 as permitted sender) smtp.mailfrom=user@" + domain
            + ";\n\tdmarc=pass (p=NONE sp=NONE dis=NONE) header.from=" + domain + "\n";
        ++fields;
    }
    return h;
}

// The fields of a mailing list (RFC 2369, RFC 2919) and what filters add.
QByteArray Generator::listFields(int &fields)
{
    // Up to three independent groups of six, two and five fields. Any of them can be left out, so
    // the result may be empty.
    QByteArray h;
    if (chance(40)) {
        const QByteArray list = "dev" + QByteArray::number(pick(1, 20));
        h += "List-Id: Development list <" + list + ".lists.example.de>\n";
        h += "List-Unsubscribe: <mailto:" + list + "-leave@lists.example.de>,\n <https://lists.example.de/" + list
            + "/unsubscribe>\n";
        h += "List-Post: <mailto:" + list + "@lists.example.de>\n";
        h += "List-Help: <mailto:" + list + "-request@lists.example.de?subject=help>\n";
        h += "List-Archive: <https://lists.example.de/archive/" + list + ">\n";
        h += "Precedence: list\n";
        fields += 6;
    }
    if (chance(50)) {
        h += "X-Spam-Status: No, score=-" + QByteArray::number(pick(1, 9)) + "." + QByteArray::number(pick(0, 9))
            + " required=5.0 tests=DKIM_SIGNED,DKIM_VALID,\n\tDKIM_VALID_AU,SPF_PASS autolearn=ham\n";
        h += "X-Spam-Score: -" + QByteArray::number(pick(1, 9)) + "\n";
        fields += 2;
    }
    if (chance(30)) {
        h += "Thread-Topic: " + sentence(pick(2, 6)) + "\n";
        h += "Thread-Index: " + base64Text(pick(24, 60)) + "==\n";
        // Three fields in one string, the first two with an empty value; with the two Thread
        // fields that makes the five counted below.
        h += "X-MS-Has-Attach: \nX-MS-TNEF-Correlator: \nContent-Language: en-US\n";
        fields += 5;
    }
    return h;
}

// Adds to fields the number of head fields written, at least 11: two trace fields, two hops, From,
// To, Subject, Date, Message-ID, the client field and MIME-Version. Like commonHead() it leaves
// out the Content-Type.
QByteArray Generator::smallHead(int serial, int &fields)
{
    QByteArray h = traceFields(fields) + signatureFields(fields);
    h += "From: " + mailbox() + '\n';
    h += "To: " + addressList(chance(10) ? pick(5, 20) : pick(1, 3)) + '\n';
    fields += 2;
    if (chance(40)) {
        h += "Cc: " + addressList(pick(1, 6)) + '\n';
        ++fields;
    }
    if (chance(20)) {
        h += "Reply-To: " + mailbox() + '\n';
        ++fields;
    }
    h += "Subject: " + (chance(50) ? encodedWord(sentence(pick(2, 8))) : sentence(pick(2, 8))) + '\n';
    h += "Date: " + dateTime() + '\n';
    // The serial keeps this id distinct over the whole mailbox, including the repeats made by
    // --scale. "/" and "+" are replaced by characters that are common in ids.
    h += "Message-ID: <" + base64Text(pick(20, 40)).replace('/', '.').replace('+', '-') + '.'
        + QByteArray::number(serial) + '@' + kDomains[pick(0, 3)] + ">\n";
    fields += 3;
    if (chance(60)) {
        QByteArray refs;
        for (int i = pick(3, 40); i > 0; --i) {
            refs += (refs.isEmpty() ? "" : "\n ") + messageId();
        }
        h += "References: " + refs + '\n';
        h += "In-Reply-To: " + messageId() + '\n';
        fields += 2;
    }
    h += listFields(fields);
    h += chance(50) ? "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Thunderbird/115.6.0\n"
                    : "X-Mailer: Apple Mail (2.3774.300.61.1.2)\n";
    h += "MIME-Version: 1.0\n";
    fields += 2;
    return h;
}

// Adds whole paragraphs until the size is reached, so the result is usually somewhat longer than
// asked for.
QByteArray Generator::textOfSize(int bytes)
{
    QByteArray text;
    while (text.size() < bytes) {
        text += paragraphs(pick(1, 4));
    }
    return text;
}

// The head comes first, because its size is taken off the size drawn for the message. An
// attachment is wrapped around the finished body at the end, and comes on top of that size.
QByteArray Generator::smallMessage(int serial)
{
    int fields = 0;
    QByteArray headers = smallHead(serial, fields);
    // Filler fields that mail clients add, up to at least 15; the optional ones above give at most 40.
    static const char *const fillers[] = {"X-Priority: 3\n", "Importance: Normal\n",
        "X-Originating-IP: [198.51.100.23]\n", "X-Virus-Scanned: clamav-milter 1.0.1 at mx.example.net\n",
        "X-Auto-Response-Suppress: All\n", "Organization: Example Org\n", "X-Spam-Flag: NO\n"};
    // Below 15 fields the loop goes on without a draw; from there each further field has a chance
    // of 30%, until 40. A head of 11 fields thus gets at least four fillers. The list is reused
    // from its start after seven.
    for (int i = 0; fields < 15 || (fields < 40 && chance(30)); ++i, ++fields) {
        headers += fillers[i % 7];
    }
    // A draw of 8,000 with a head of 3,000 leaves 5,000 bytes of text. The lower limit keeps some
    // text when the head takes up nearly all of the size.
    const int textBytes = qMax(1000, pickLogUniform(5000, 50000) - headers.size());
    const QByteArray text = textOfSize(textBytes);
    QByteArray body;
    if (chance(50)) {
        headers += "Content-Type: text/plain; charset=utf-8; format=flowed\nContent-Transfer-Encoding: 8bit\n";
        body = text;
    } else {
        const QByteArray b = boundary();
        QByteArray html = "<html><body>\n";
        for (const QByteArray &p : text.split('\n')) {
            html += p.isEmpty() ? QByteArray() : "<p>" + p + "</p>\n";
        }
        headers += "Content-Type: multipart/alternative; boundary=\"" + b + "\"\n";
        // Half the text, so that both parts together stay near the size drawn.
        body = "--" + b + "\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
            + quotedPrintable(text.left(text.size() / 2)) + "\n--" + b
            + "\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
            + quotedPrintable(html.left(html.size() / 2)) + "\n--" + b + "--\n";
    }
    if (pick(1, 3) == 1) {
        const QByteArray b = boundary();
        // Finds the field just added above, which is the last one in the head. It and what follows
        // it describe the body built so far, so they move into the first part, and the
        // multipart/mixed field takes their place.
        const int contentType = headers.lastIndexOf("Content-Type:");
        const QByteArray inner = headers.mid(contentType);
        headers.truncate(contentType);
        headers += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n";
        // 57 bytes make 77 characters of base64 with the LF.
        body = "--" + b + '\n' + inner + '\n' + body + attachmentPart(b, 1, pickLogUniform(5000, 100000) * 57 / 77)
            + "\n--" + b + "--\n";
    }
    return headers + '\n' + body;
}

// Wraps a message in a message/rfc822 part, calling itself until depth reaches 1, where the
// innermost message gets a plain body. A depth of 3 thus gives three messages inside each other,
// below the one whose headers are passed in.
QByteArray Generator::forwardBody(QByteArray &headers, int depth, int serial)
{
    const QByteArray b = boundary();
    headers += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n";
    // Has to be a separate head, since the call below appends the inner Content-Type to it before
    // it is written out.
    QByteArray innerHeaders = commonHead(serial);
    QByteArray inner = depth > 1 ? forwardBody(innerHeaders, depth - 1, serial) : plainBody(innerHeaders);
    return "--" + b + "\nContent-Type: text/plain; charset=utf-8\n\nForwarded message below.\n\n--" + b
        + "\nContent-Type: message/rfc822\nContent-Disposition: inline\n\n" + innerHeaders + '\n' + inner + "\n--" + b
        + "--\n";
}

QByteArray Generator::digestBody(QByteArray &headers, int serial)
{
    const QByteArray b = boundary();
    headers += "Content-Type: multipart/digest; boundary=\"" + b + "\"\n";
    QByteArray body = "Digest of the week.\n";
    for (int i = pick(3, 8); i > 0; --i) {
        QByteArray innerHeaders = commonHead(serial);
        const QByteArray inner = plainBody(innerHeaders);
        // The second LF right after the delimiter leaves the part without fields of its own. In a
        // multipart/digest such a part is a message/rfc822 by default.
        body += "\n--" + b + "\n\n" + innerHeaders + '\n' + inner;
    }
    return body + "\n--" + b + "--\n";
}

QByteArray Generator::message(int serial)
{
    QByteArray headers = commonHead(serial);
    QByteArray body;
    // The limits add up the shares: 1 to 30 is plain, 31 to 55 alternative, 56 to 75 mixed, 76 to
    // 90 a forward and 91 to 100 a digest.
    const int kind = pick(1, 100);
    if (kind <= 30) {
        body = plainBody(headers);
    } else if (kind <= 55) {
        body = alternativeBody(headers);
    } else if (kind <= 75) {
        body = mixedBody(headers);
    } else if (kind <= 90) {
        body = forwardBody(headers, pick(1, 6), serial);
    } else {
        body = digestBody(headers, serial);
    }
    // Joined only now, because the body methods have added their fields to headers. The extra LF
    // is the empty line that ends the head.
    return headers + '\n' + body;
}

// mboxo quoting: a body line that begins with "From " gets a ">" in front.
QByteArray quoteFromLines(const QByteArray &message)
{
    QByteArray out = message;
    // Matches only after an LF, so the first line is left alone; there the generated messages have
    // their Return-Path.
    out.replace("\nFrom ", "\n>From ");
    return out;
}

} // namespace

// Returns 0 when the mailbox has been written, and 2 for wrong usage or an output file that can't
// be opened.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a deterministic benchmark mailbox."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("messages"), QStringLiteral("Number of messages."), QStringLiteral("N"),
        QStringLiteral("2000")});
    parser.addOption(
        {QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"), QStringLiteral("20261222")});
    parser.addOption({QStringLiteral("scale"), QStringLiteral("Repeat the mailbox K times."), QStringLiteral("K"),
        QStringLiteral("1")});
    parser.addOption({QStringLiteral("max-attachment"), QStringLiteral("Largest attachment in bytes."),
        QStringLiteral("BYTES"), QStringLiteral("5000000")});
    parser.addOption({QStringLiteral("small"), QStringLiteral("Write small ordinary mail (see the source).")});
    parser.addOption({QStringLiteral("big-attachment"),
        QStringLiteral("Write one message with a base64 attachment of this size."), QStringLiteral("MIB")});
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The mbox file to write."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        // showHelp() ends the program, so first() below has an element to return.
        parser.showHelp(2);
    }
    QFile out(parser.positionalArguments().first());
    // An existing file is emptied here, before any message is generated.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "make-mailbox: %s: %s\n", qPrintable(out.fileName()), qPrintable(out.errorString()));
        return 2;
    }
    const quint32 seed = parser.value(QStringLiteral("seed")).toUInt();
    // mixedBody() draws sizes from 10,000 up to this value, so it must not be lower. Text that
    // isn't a number reads as 0 and ends up at 10,001 as well.
    const int maxAttachment = qMax(10001, parser.value(QStringLiteral("max-attachment")).toInt());
    if (parser.isSet(QStringLiteral("big-attachment"))) {
        // The upper limit keeps the shift within int: 1000 << 20 is 1,048,576,000, while 2048 <<
        // 20 would not fit.
        const int mib = qBound(1, parser.value(QStringLiteral("big-attachment")).toInt(), 1000);
        out.write(Generator(seed, maxAttachment).messageWithAttachment(mib << 20));
        return 0;
    }
    const int count = parser.value(QStringLiteral("messages")).toInt();
    const int scale = parser.value(QStringLiteral("scale")).toInt();
    const bool small = parser.isSet(QStringLiteral("small"));
    for (int round = 0; round < scale; ++round) {
        // A new Generator with the same seed for each round makes the same draws again. The rounds
        // differ only where the serial number is written.
        Generator generator(seed, maxAttachment);
        for (int i = 0; i < count; ++i) {
            // Runs on across the rounds: with 2,000 messages the second round starts at 2000.
            const int serial = round * count + i;
            out.write("From generator@example.org Tue Dec 22 10:00:00 2026\n");
            out.write(quoteFromLines(small ? generator.smallMessage(serial) : generator.message(serial)));
            // The messages end in LF, so this makes the empty line that must come before the next
            // "From " line for splitMbox() to find it.
            out.write("\n");
        }
    }
    return 0;
}
