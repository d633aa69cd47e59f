// SPDX-License-Identifier: LGPL-2.1-or-later
// The HeaderParsing functions on arbitrary bytes. The first byte picks the function; the cursor
// must never pass the end.
#include <velmo/headerparsing.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Velmo;
using namespace Velmo::HeaderParsing;

namespace {

void checkCursor(const char *cursor, const char *begin, const char *end)
{
    if (cursor < begin || cursor > end) {
        std::abort();
    }
}

bool runOne(unsigned selector, const char *&cursor, const char *end, bool isCRLF)
{
    switch (selector % 16) {
    case 0: {
        QVector<Types::Address> list;
        return parseAddressList(cursor, end, list, isCRLF);
    }
    case 1: {
        Types::Mailbox mailbox;
        return parseMailbox(cursor, end, mailbox, isCRLF);
    }
    case 2: {
        QMap<QString, QString> params;
        QByteArray charset;
        return parseParameterListWithCharset(cursor, end, params, charset, isCRLF);
    }
    case 3: {
        QDateTime dt;
        return parseDateTime(cursor, end, dt, isCRLF);
    }
    case 4: {
        QDateTime dt;
        return parseQDateTime(cursor, end, dt, isCRLF);
    }
    case 5: {
        QString phrase;
        return parsePhrase(cursor, end, phrase, isCRLF);
    }
    case 6: {
        QString text;
        QByteArray language;
        QByteArray charset;
        return parseEncodedWord(cursor, end, text, language, charset);
    }
    case 7: {
        QString comment;
        return parseComment(cursor, end, comment, isCRLF, true);
    }
    case 8: {
        QString quoted;
        return parseGenericQuotedString(cursor, end, quoted, isCRLF);
    }
    case 9: {
        QByteArray atom;
        return parseDotAtom(cursor, end, atom, isCRLF);
    }
    case 10: {
        Types::AddrSpec spec;
        return parseAngleAddr(cursor, end, spec, isCRLF);
    }
    case 11: {
        Types::Address address;
        return parseGroup(cursor, end, address, isCRLF);
    }
    case 12: {
        int value = 0;
        return parseDigits(cursor, end, value) > 0;
    }
    case 13: {
        int h = 0, m = 0, s = 0;
        long zone = 0;
        bool known = false;
        return parseTime(cursor, end, h, m, s, zone, known, isCRLF);
    }
    case 14: {
        QStringList route;
        return parseObsRoute(cursor, end, route, isCRLF, true);
    }
    default: {
        QByteArray token;
        eatCFWS(cursor, end, isCRLF);
        return parseToken(cursor, end, token, TokenSlashOk | TokenEightBitOk);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // Copy the input into a buffer of its exact size, so the sanitizer sees any read past the end.
    std::vector<char> buffer(data + 1, data + size);
    const char *begin = buffer.data();
    const char *end = begin + buffer.size();
    const char *cursor = begin;
    runOne(data[0] >> 1, cursor, end, data[0] & 1);
    checkCursor(cursor, begin, end);
    return 0;
}
