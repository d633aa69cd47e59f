// SPDX-License-Identifier: LGPL-2.1-or-later
// The HeaderParsing functions on arbitrary bytes. The first byte picks the function and the line
// end type; the cursor must never pass the end.
#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Velmo;
using namespace Velmo::HeaderParsing;

namespace {

// Calls abort directly, so the check also holds in builds with NDEBUG, where an assert would
// vanish; the fuzzer reports the abort as a crash.
void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Moves the caller's cursor through one parser. What the parser returns or fills in is dropped,
// apart from the digit check in case 12, so rejected input is as good as accepted input; the
// caller judges the cursor afterwards. Case numbers are part of the input format: renumbering them
// changes what a saved corpus file exercises.
void runCursorFunction(unsigned selector, const char *&cursor, const char *end, bool isCRLF)
{
    switch (selector) {
    case 0: {
        QVector<Types::Address> list;
        parseAddressList(cursor, end, list, isCRLF);
        break;
    }
    case 1: {
        Types::Mailbox mailbox;
        parseMailbox(cursor, end, mailbox, isCRLF);
        break;
    }
    case 2: {
        QMap<QString, QString> params;
        QByteArray charset;
        parseParameterListWithCharset(cursor, end, params, charset, isCRLF);
        break;
    }
    case 3: {
        QDateTime dt;
        parseDateTime(cursor, end, dt, isCRLF);
        break;
    }
    case 4: {
        QDateTime dt;
        parseQDateTime(cursor, end, dt, isCRLF);
        break;
    }
    case 5: {
        QString phrase;
        parsePhrase(cursor, end, phrase, isCRLF);
        break;
    }
    case 6: {
        QString text;
        QByteArray language;
        QByteArray charset;
        // No line end type is passed here, so the low bit of the first byte makes no difference;
        // the same goes for cases 12 and 18.
        parseEncodedWord(cursor, end, text, language, charset);
        break;
    }
    case 7: {
        QString comment;
        parseComment(cursor, end, comment, isCRLF, true);
        break;
    }
    case 8: {
        QString quoted;
        parseGenericQuotedString(cursor, end, quoted, isCRLF);
        break;
    }
    case 9: {
        QByteArray atom;
        parseDotAtom(cursor, end, atom, isCRLF);
        break;
    }
    case 10: {
        Types::AddrSpec spec;
        parseAngleAddr(cursor, end, spec, isCRLF);
        break;
    }
    case 11: {
        Types::Address address;
        parseGroup(cursor, end, address, isCRLF);
        break;
    }
    case 12: {
        int value = 0;
        // Saturates at INT_MAX: a long run of digits never wraps to a negative value.
        if (parseDigits(cursor, end, value) > 0) {
            require(value >= 0);
        }
        break;
    }
    case 13: {
        int h = 0, m = 0, s = 0;
        long zone = 0;
        bool known = false;
        parseTime(cursor, end, h, m, s, zone, known, isCRLF);
        break;
    }
    case 14: {
        QStringList route;
        parseObsRoute(cursor, end, route, isCRLF, true);
        break;
    }
    case 15: {
        Types::AddrSpec spec;
        parseAddrSpec(cursor, end, spec, isCRLF);
        break;
    }
    case 16: {
        Types::Address address;
        parseAddress(cursor, end, address, isCRLF);
        break;
    }
    case 17: {
        QString domain;
        parseDomain(cursor, end, domain, isCRLF);
        break;
    }
    case 18: {
        QByteArray atom;
        parseAtom(cursor, end, atom, true);
        break;
    }
    case 19: {
        QString comment;
        // Same function as case 7 with the last flag turned off, so both modes get input.
        parseComment(cursor, end, comment, isCRLF, false);
        break;
    }
    // Reached by selectors 20, 21 and 22, as the caller handles 23 itself.
    default: {
        QByteArray token;
        // Advances the shared cursor, so the token parser starts wherever this stops, which may be
        // the end.
        eatCFWS(cursor, end, isCRLF);
        parseToken(cursor, end, token, TokenSlashOk | TokenEightBitOk);
        break;
    }
    }
}

// The functions that read a whole head: each field taken off must make the head shorter, or
// taking fields off would never end.
void runHeadFunctions(const QByteArray &input)
{
    QByteArray head;
    QByteArray body;
    extractHeaderAndBody(input, head, body);
    // The two parts may add up to less than the input, but not to more.
    require(head.size() + body.size() <= input.size());
    (void)extractHeader(head, "Subject");
    (void)foldHeader(unfoldHeader(head));
    while (true) {
        // Taken before the call, because extractFirstHeader shortens head in place.
        const int before = head.size();
        std::unique_ptr<Headers::Base> header(extractFirstHeader(head));
        if (!header) {
            break;
        }
        // The strict comparison limits the loop to at most as many rounds as head has bytes.
        require(head.size() < before);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The shift drops the line end bit. For example, a first byte of 15 gives selector 7 with
    // CRLF, and 47 gives 23, the head functions, where the low bit is unused.
    const unsigned selector = (data[0] >> 1) % 24;
    if (selector == 23) {
        runHeadFunctions(QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1)));
        return 0;
    }
    // Copy the input into a buffer of its exact size, so the sanitizer sees any read past the end.
    std::vector<char> buffer(data + 1, data + size);
    // One-byte input leaves the buffer empty, so begin equals end and the parser gets an empty
    // range.
    const char *begin = buffer.data();
    const char *end = begin + buffer.size();
    const char *cursor = begin;
    runCursorFunction(selector, cursor, end, data[0] & 1);
    // Also catches a cursor moved back before the start.
    require(cursor >= begin && cursor <= end);
    return 0;
}
