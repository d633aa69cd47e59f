// SPDX-License-Identifier: LGPL-2.1-or-later
#include "content/receivedfield_p.h"

#include "content/headerblock_p.h"
#include "grammar/addresswriter.h"
#include "grammar/charclasses.h"
#include "grammar/encoders.h"
#include "headers/headerfactory_p.h"
#include "util/addressspecials.h"
#include "util/sizelimits.h"

#include <velmo/headerparsing.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Velmo {

namespace {

// What the object of a field is known to write back unchanged.
enum class KnownForm {
    None,
    Text, // unstructured text (RFC 2047 5 (1)), decoded and written as text, as a Generic does
    Identifiers, // a list of msg-id (RFC 5322 3.6.4), each written as "<" addr-spec ">"
    Mailboxes, // an address list (RFC 5322 3.4) of mailboxes, written one ", " apart
    Path, // a Return-Path (RFC 5322 3.6.7), written as "<" addr-spec ">"
    DotAtom, // a dot-atom-text (RFC 5322 3.2.3), written as it stands
};

struct ClassForm
{
    int entry;
    KnownForm form;
};

constexpr ClassForm classForms[] = {
    {Headers::headerNameIndex("Subject"), KnownForm::Text},
    {Headers::headerNameIndex("Organization"), KnownForm::Text},
    {Headers::headerNameIndex("User-Agent"), KnownForm::Text},
    {Headers::headerNameIndex("Content-Description"), KnownForm::Text},
    {Headers::headerNameIndex("Content-Location"), KnownForm::Text},
    {Headers::headerNameIndex("Message-ID"), KnownForm::Identifiers},
    {Headers::headerNameIndex("References"), KnownForm::Identifiers},
    {Headers::headerNameIndex("In-Reply-To"), KnownForm::Identifiers},
    {Headers::headerNameIndex("Supersedes"), KnownForm::Identifiers},
    {Headers::headerNameIndex("From"), KnownForm::Mailboxes},
    {Headers::headerNameIndex("To"), KnownForm::Mailboxes},
    {Headers::headerNameIndex("Cc"), KnownForm::Mailboxes},
    {Headers::headerNameIndex("Bcc"), KnownForm::Mailboxes},
    {Headers::headerNameIndex("Reply-To"), KnownForm::Mailboxes},
    {Headers::headerNameIndex("Return-Path"), KnownForm::Path},
    {Headers::headerNameIndex("MIME-Version"), KnownForm::DotAtom},
};

// The form of the fields of the class of the entry @p entry of headerNames (-1: a Generic).
KnownForm formOf(int entry)
{
    if (entry < 0) {
        return KnownForm::Text;
    }
    for (const ClassForm &known : classForms) {
        if (known.entry == entry) {
            return known.form;
        }
    }
    return KnownForm::None;
}

// True when @p value is printable ASCII and blanks, holds no "=?" and no run without a blank
// longer than longestRawWord: text that decodes to itself and that encodeWordsInText() writes
// as it is.
bool isPlainText(const char *value, int size)
{
    const char *p = value;
    const char *const end = value + size;
    int word = 0; // the bytes since the last blank
    bool afterEquals = false;
#ifdef __SSE2__
    // 16 bytes a step: the bytes outside printable ASCII and the "=?" by masks, the words by the
    // first and the last blank of the step.
    const __m128i printable = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i question = _mm_set1_epi8('?');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Signed, the bytes above 127 are below the blank.
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(bytes, printable), _mm_cmpeq_epi8(bytes, del));
        const unsigned equalsAt = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, equals)));
        const unsigned questionAt = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, question)));
        if (_mm_movemask_epi8(outside) != 0 || (((equalsAt << 1) | unsigned(afterEquals)) & questionAt) != 0) {
            return false;
        }
        afterEquals = (equalsAt >> 15) != 0;
        const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank)));
        if (blanks == 0) {
            word += 16;
        } else {
            if (word + __builtin_ctz(blanks) > longestRawWord) {
                return false;
            }
            word = 15 - (31 - __builtin_clz(blanks));
        }
        if (word > longestRawWord) {
            return false;
        }
    }
#endif
    for (; p != end; ++p) {
        const char c = *p;
        if (c < 0x20 || c > 0x7E || (c == '?' && afterEquals)) {
            return false;
        }
        word = c == ' ' ? 0 : word + 1;
        if (word > longestRawWord) {
            return false;
        }
        afterEquals = c == '=';
    }
    return true;
}

// Moves @p p past a dot-atom-text (RFC 5322 3.2.3: 1*atext *("." 1*atext)); false when none
// begins there.
bool skipDotAtom(const char *&p, const char *end)
{
    for (;;) {
        const char *const atom = p;
        while (p != end && CharClasses::isAText(*p)) {
            ++p;
        }
        if (p == atom) {
            return false;
        }
        if (p == end || *p != '.') {
            return true;
        }
        ++p;
    }
}

// Moves @p p past an addr-spec of two dot-atom-texts whose domain is written as it stands (not
// an IPv4 address, which goes in brackets); false when none begins there.
bool skipPlainAddrSpec(const char *&p, const char *end)
{
    if (!skipDotAtom(p, end) || p == end || *p++ != '@') {
        return false;
    }
    const char *const domain = p;
    return skipDotAtom(p, end) && !isIPv4Address(domain, p);
}

// True when @p value is msg-id *(SP msg-id) with each msg-id "<" addr-spec ">" of such an
// addr-spec: the identifiers read back as they stand, and the object writes each
// between angle brackets, one blank apart.
bool isPlainIdentifierList(const char *value, int size)
{
    const char *p = value;
    const char *const end = value + size;
    for (;;) {
        if (p == end || *p++ != '<' || !skipPlainAddrSpec(p, end) || p == end || *p++ != '>') {
            return false;
        }
        if (p == end) {
            return true;
        }
        if (*p++ != ' ') {
            return false;
        }
    }
}

// Moves @p p past a display name of atoms one blank apart that the phrase writer leaves as it
// is (no character it quotes: no address special, '=' among them; no word longer than
// longestRawWord), and the " <" behind it; false when none begins there.
bool skipPlainDisplayName(const char *&p, const char *end)
{
    for (;;) {
        const char *const atom = p;
        while (p != end && CharClasses::isAText(*p) && !isAddressSpecial(static_cast<unsigned char>(*p))) {
            ++p;
        }
        if (p == atom || p - atom > longestRawWord || end - p < 2 || *p++ != ' ') {
            return false;
        }
        if (*p == '<') {
            ++p;
            return true;
        }
    }
}

// True when @p value is mailboxes one ", " apart, each an addr-spec of dot-atom-texts or a
// plain display name and such an addr-spec in angle brackets: the names and addresses read back
// as they stand, and the object writes them in that form.
bool isPlainMailboxList(const char *value, int size)
{
    const char *p = value;
    const char *const end = value + size;
    for (;;) {
        const char *const mailbox = p;
        if (!skipPlainAddrSpec(p, end) || (p != end && *p != ',')) {
            p = mailbox;
            if (!skipPlainDisplayName(p, end) || !skipPlainAddrSpec(p, end) || p == end || *p++ != '>') {
                return false;
            }
        }
        if (p == end) {
            return true;
        }
        if (end - p < 3 || *p++ != ',' || *p++ != ' ') {
            return false;
        }
    }
}

// True when the object of a field of @p form writes the value @p value back unchanged.
bool hasKnownRendering(KnownForm form, const char *value, int size)
{
    switch (form) {
    case KnownForm::Text:
        return isPlainText(value, size);
    case KnownForm::Identifiers:
        return isPlainIdentifierList(value, size);
    case KnownForm::Mailboxes:
        return isPlainMailboxList(value, size);
    case KnownForm::Path: {
        // "<" addr-spec ">", with an addr-spec as the mailboxes have.
        const char *p = value;
        const char *const end = value + size;
        return p != end && *p++ == '<' && skipPlainAddrSpec(p, end) && p != end && *p++ == '>' && p == end;
    }
    case KnownForm::DotAtom: {
        const char *p = value;
        return skipDotAtom(p, value + size) && p == value + size;
    }
    case KnownForm::None:
        break;
    }
    return false;
}

} // namespace

bool appendFieldAsReceived(const QByteArray &source, int pos, QByteArray &head)
{
    FieldBounds field;
    if (!readFieldBounds(source, pos, field)) {
        return false;
    }
    const char *name = source.constData() + pos;
    const int entry = Headers::headerNameEntry(name, size_t(field.nameLength));
    const KnownForm form = formOf(entry);
    if (form == KnownForm::None) {
        return false;
    }
    if (entry >= 0) {
        name = Headers::headerNames[entry].text; // the same length, in the class's case
    }
    const char *const value = source.constData() + field.valueStart;
    const int valueLength = field.end - field.valueStart;
    // Values that reading leaves unread, and lines that might outgrow the head, are the
    // object's to report.
    if (valueLength > maxStringSize / 8
        || qint64(head.size()) + 2 * (field.nameLength + valueLength) + 4 > maxByteArraySize) {
        return false;
    }
    // A value on one line is judged where it lies; a folded one once it is unfolded behind the
    // name, where the line is written: the name, ": " and the value, folded.
    if (!field.continued && !hasKnownRendering(form, value, valueLength)) {
        return false;
    }
    const int lineStart = head.size();
    const int introLength = field.nameLength + 2;
    head.append(name, field.nameLength).append(": ", 2);
    if (field.continued) {
        appendUnfolded(head, value, size_t(valueLength));
        if (!hasKnownRendering(
                form, head.constData() + lineStart + introLength, head.size() - lineStart - introLength)) {
            head.truncate(lineStart);
            return false;
        }
    } else {
        head.append(value, valueLength);
    }
    if (head.size() == lineStart + introLength) {
        head.truncate(lineStart);
        return true; // empty text, which assembly leaves out
    }
    if (!foldLastLine(head, lineStart)) {
        head.truncate(lineStart);
        return false;
    }
    head += '\n';
    return true;
}

} // namespace Velmo
