// SPDX-License-Identifier: LGPL-2.1-or-later

// Character references of HTML: the named entities of HTML 4.01 and "&apos;", and numeric
// references with the replacements of the HTML Living Standard (13.2.5.80).

#include "reading/htmlentities_p.h"

#include <algorithm>
#include <cstring>

namespace Velmo {
namespace Html {

namespace {

// Turns one HTML character reference into UTF-16 text. The entry point is given the characters
// after the '&', appends the result to the caller's string and returns how many characters it
// used; 0 means no reference was recognised and nothing was appended. A leading '#' selects the
// numeric path, which accumulates a code point and passes it through a replacement step before
// appending. Anything else takes the named path, which tries the longest possible name first and
// then ever shorter ones against a sorted table. The only shared state is constant tables, so
// calls do not depend on one another.
struct NamedEntity
{
    // Spelled without '&' and ';', and case matters: "Dagger" and "dagger" are separate entries
    // with different characters.
    const char *name;
    // A single UTF-16 unit, which namedReference appends as it is, without going through
    // appendCodePoint. A character above 0xFFFF would not fit here.
    char16_t codePoint;
    // Also recognised without the closing ';' in text, as browsers do for these old names.
    bool legacy;
};

// Sorted by name, byte for byte, for the binary search.
constexpr NamedEntity namedEntities[] = {
    {"AElig", 0x00C6, true},
    {"Aacute", 0x00C1, true},
    {"Acirc", 0x00C2, true},
    {"Agrave", 0x00C0, true},
    {"Alpha", 0x0391, false},
    {"Aring", 0x00C5, true},
    {"Atilde", 0x00C3, true},
    {"Auml", 0x00C4, true},
    {"Beta", 0x0392, false},
    {"Ccedil", 0x00C7, true},
    {"Chi", 0x03A7, false},
    {"Dagger", 0x2021, false},
    {"Delta", 0x0394, false},
    {"ETH", 0x00D0, true},
    {"Eacute", 0x00C9, true},
    {"Ecirc", 0x00CA, true},
    {"Egrave", 0x00C8, true},
    {"Epsilon", 0x0395, false},
    {"Eta", 0x0397, false},
    {"Euml", 0x00CB, true},
    {"Gamma", 0x0393, false},
    {"Iacute", 0x00CD, true},
    {"Icirc", 0x00CE, true},
    {"Igrave", 0x00CC, true},
    {"Iota", 0x0399, false},
    {"Iuml", 0x00CF, true},
    {"Kappa", 0x039A, false},
    {"Lambda", 0x039B, false},
    {"Mu", 0x039C, false},
    {"Ntilde", 0x00D1, true},
    {"Nu", 0x039D, false},
    {"OElig", 0x0152, false},
    {"Oacute", 0x00D3, true},
    {"Ocirc", 0x00D4, true},
    {"Ograve", 0x00D2, true},
    {"Omega", 0x03A9, false},
    {"Omicron", 0x039F, false},
    {"Oslash", 0x00D8, true},
    {"Otilde", 0x00D5, true},
    {"Ouml", 0x00D6, true},
    {"Phi", 0x03A6, false},
    {"Pi", 0x03A0, false},
    {"Prime", 0x2033, false},
    {"Psi", 0x03A8, false},
    {"Rho", 0x03A1, false},
    {"Scaron", 0x0160, false},
    {"Sigma", 0x03A3, false},
    {"THORN", 0x00DE, true},
    {"Tau", 0x03A4, false},
    {"Theta", 0x0398, false},
    {"Uacute", 0x00DA, true},
    {"Ucirc", 0x00DB, true},
    {"Ugrave", 0x00D9, true},
    {"Upsilon", 0x03A5, false},
    {"Uuml", 0x00DC, true},
    {"Xi", 0x039E, false},
    {"Yacute", 0x00DD, true},
    {"Yuml", 0x0178, false},
    {"Zeta", 0x0396, false},
    {"aacute", 0x00E1, true},
    {"acirc", 0x00E2, true},
    {"acute", 0x00B4, true},
    {"aelig", 0x00E6, true},
    {"agrave", 0x00E0, true},
    {"alefsym", 0x2135, false},
    {"alpha", 0x03B1, false},
    {"amp", 0x0026, true},
    {"and", 0x2227, false},
    {"ang", 0x2220, false},
    {"apos", 0x0027, false},
    {"aring", 0x00E5, true},
    {"asymp", 0x2248, false},
    {"atilde", 0x00E3, true},
    {"auml", 0x00E4, true},
    {"bdquo", 0x201E, false},
    {"beta", 0x03B2, false},
    {"brvbar", 0x00A6, true},
    {"bull", 0x2022, false},
    {"cap", 0x2229, false},
    {"ccedil", 0x00E7, true},
    {"cedil", 0x00B8, true},
    {"cent", 0x00A2, true},
    {"chi", 0x03C7, false},
    {"circ", 0x02C6, false},
    {"clubs", 0x2663, false},
    {"cong", 0x2245, false},
    {"copy", 0x00A9, true},
    {"crarr", 0x21B5, false},
    {"cup", 0x222A, false},
    {"curren", 0x00A4, true},
    {"dArr", 0x21D3, false},
    {"dagger", 0x2020, false},
    {"darr", 0x2193, false},
    {"deg", 0x00B0, true},
    {"delta", 0x03B4, false},
    {"diams", 0x2666, false},
    {"divide", 0x00F7, true},
    {"eacute", 0x00E9, true},
    {"ecirc", 0x00EA, true},
    {"egrave", 0x00E8, true},
    {"empty", 0x2205, false},
    {"emsp", 0x2003, false},
    {"ensp", 0x2002, false},
    {"epsilon", 0x03B5, false},
    {"equiv", 0x2261, false},
    {"eta", 0x03B7, false},
    {"eth", 0x00F0, true},
    {"euml", 0x00EB, true},
    {"euro", 0x20AC, false},
    {"exist", 0x2203, false},
    {"fnof", 0x0192, false},
    {"forall", 0x2200, false},
    {"frac12", 0x00BD, true},
    {"frac14", 0x00BC, true},
    {"frac34", 0x00BE, true},
    {"frasl", 0x2044, false},
    {"gamma", 0x03B3, false},
    {"ge", 0x2265, false},
    {"gt", 0x003E, true},
    {"hArr", 0x21D4, false},
    {"harr", 0x2194, false},
    {"hearts", 0x2665, false},
    {"hellip", 0x2026, false},
    {"iacute", 0x00ED, true},
    {"icirc", 0x00EE, true},
    {"iexcl", 0x00A1, true},
    {"igrave", 0x00EC, true},
    {"image", 0x2111, false},
    {"infin", 0x221E, false},
    {"int", 0x222B, false},
    {"iota", 0x03B9, false},
    {"iquest", 0x00BF, true},
    {"isin", 0x2208, false},
    {"iuml", 0x00EF, true},
    {"kappa", 0x03BA, false},
    {"lArr", 0x21D0, false},
    {"lambda", 0x03BB, false},
    {"lang", 0x2329, false},
    {"laquo", 0x00AB, true},
    {"larr", 0x2190, false},
    {"lceil", 0x2308, false},
    {"ldquo", 0x201C, false},
    {"le", 0x2264, false},
    {"lfloor", 0x230A, false},
    {"lowast", 0x2217, false},
    {"loz", 0x25CA, false},
    {"lrm", 0x200E, false},
    {"lsaquo", 0x2039, false},
    {"lsquo", 0x2018, false},
    {"lt", 0x003C, true},
    {"macr", 0x00AF, true},
    {"mdash", 0x2014, false},
    {"micro", 0x00B5, true},
    {"middot", 0x00B7, true},
    {"minus", 0x2212, false},
    {"mu", 0x03BC, false},
    {"nabla", 0x2207, false},
    {"nbsp", 0x00A0, true},
    {"ndash", 0x2013, false},
    {"ne", 0x2260, false},
    {"ni", 0x220B, false},
    {"not", 0x00AC, true},
    {"notin", 0x2209, false},
    {"nsub", 0x2284, false},
    {"ntilde", 0x00F1, true},
    {"nu", 0x03BD, false},
    {"oacute", 0x00F3, true},
    {"ocirc", 0x00F4, true},
    {"oelig", 0x0153, false},
    {"ograve", 0x00F2, true},
    {"oline", 0x203E, false},
    {"omega", 0x03C9, false},
    {"omicron", 0x03BF, false},
    {"oplus", 0x2295, false},
    {"or", 0x2228, false},
    {"ordf", 0x00AA, true},
    {"ordm", 0x00BA, true},
    {"oslash", 0x00F8, true},
    {"otilde", 0x00F5, true},
    {"otimes", 0x2297, false},
    {"ouml", 0x00F6, true},
    {"para", 0x00B6, true},
    {"part", 0x2202, false},
    {"permil", 0x2030, false},
    {"perp", 0x22A5, false},
    {"phi", 0x03C6, false},
    {"pi", 0x03C0, false},
    {"piv", 0x03D6, false},
    {"plusmn", 0x00B1, true},
    {"pound", 0x00A3, true},
    {"prime", 0x2032, false},
    {"prod", 0x220F, false},
    {"prop", 0x221D, false},
    {"psi", 0x03C8, false},
    {"quot", 0x0022, true},
    {"rArr", 0x21D2, false},
    {"radic", 0x221A, false},
    {"rang", 0x232A, false},
    {"raquo", 0x00BB, true},
    {"rarr", 0x2192, false},
    {"rceil", 0x2309, false},
    {"rdquo", 0x201D, false},
    {"real", 0x211C, false},
    {"reg", 0x00AE, true},
    {"rfloor", 0x230B, false},
    {"rho", 0x03C1, false},
    {"rlm", 0x200F, false},
    {"rsaquo", 0x203A, false},
    {"rsquo", 0x2019, false},
    {"sbquo", 0x201A, false},
    {"scaron", 0x0161, false},
    {"sdot", 0x22C5, false},
    {"sect", 0x00A7, true},
    {"shy", 0x00AD, true},
    {"sigma", 0x03C3, false},
    {"sigmaf", 0x03C2, false},
    {"sim", 0x223C, false},
    {"spades", 0x2660, false},
    {"sub", 0x2282, false},
    {"sube", 0x2286, false},
    {"sum", 0x2211, false},
    {"sup", 0x2283, false},
    {"sup1", 0x00B9, true},
    {"sup2", 0x00B2, true},
    {"sup3", 0x00B3, true},
    {"supe", 0x2287, false},
    {"szlig", 0x00DF, true},
    {"tau", 0x03C4, false},
    {"there4", 0x2234, false},
    {"theta", 0x03B8, false},
    {"thetasym", 0x03D1, false},
    {"thinsp", 0x2009, false},
    {"thorn", 0x00FE, true},
    {"tilde", 0x02DC, false},
    {"times", 0x00D7, true},
    {"trade", 0x2122, false},
    {"uArr", 0x21D1, false},
    {"uacute", 0x00FA, true},
    {"uarr", 0x2191, false},
    {"ucirc", 0x00FB, true},
    {"ugrave", 0x00F9, true},
    {"uml", 0x00A8, true},
    {"upsih", 0x03D2, false},
    {"upsilon", 0x03C5, false},
    {"uuml", 0x00FC, true},
    {"weierp", 0x2118, false},
    {"xi", 0x03BE, false},
    {"yacute", 0x00FD, true},
    {"yen", 0x00A5, true},
    {"yuml", 0x00FF, true},
    {"zeta", 0x03B6, false},
    {"zwj", 0x200D, false},
    {"zwnj", 0x200C, false},
};

// Exact, case-sensitive lookup by binary search; nullptr when the table has no such name.
const NamedEntity *findEntity(const char *name)
{
    // strcmp orders by byte value, so upper case sorts before lower case: "ETH" precedes "Eacute"
    // because 'T' is 0x54 and 'a' is 0x61. A new entry placed by dictionary order instead could
    // make lookups miss names, with no error at build time.
    const auto byName = [](const NamedEntity &entity, const char *key) { return std::strcmp(entity.name, key) < 0; };
    // This yields the first entry not less than the name, which need not be equal to it: "am"
    // lands on "amp".
    const NamedEntity *it = std::lower_bound(std::begin(namedEntities), std::end(namedEntities), name, byName);
    // The end test has to come first, since a name that sorts after "zwnj" gives the end iterator,
    // which must not be dereferenced.
    return it != std::end(namedEntities) && std::strcmp(it->name, name) == 0 ? it : nullptr;
}

// The C1 controls that windows-1252 puts printable characters at (0x80-0x9F); 0 where a number
// stands for itself.
constexpr char16_t windows1252[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0, 0x017E, 0x0178};

// Sizes the name buffer and caps the lookups in namedReference. A longer name added to the table
// would never be found unless this grows with it.
constexpr int longestName = 8; // "thetasym"

// Accepts ASCII only, unlike QChar::isLetterOrNumber. namedReference relies on this when it
// narrows the characters to char.
bool isAsciiAlnum(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Gives 0 to 15, or -1 for any other character, which ends the digits in numericReference.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Appends one or two UTF-16 units, after replacing numbers that must not stand for themselves. For
// example 150 is 0x96, index 22 of windows1252, and comes out as 0x2013, an en dash.
void appendCodePoint(uint codePoint, QString &out)
{
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        // Zero, lone surrogates and values past the Unicode range become the replacement
        // character, so the output never gains an unpaired surrogate from a numeric reference.
        codePoint = 0xFFFD;
    } else if (codePoint >= 0x80 && codePoint <= 0x9F && windows1252[codePoint - 0x80]) {
        codePoint = windows1252[codePoint - 0x80];
    }
    // Code points above 0xFFFF need two units, the high one first: 0x1F600 becomes 0xD83D 0xDE00.
    if (QChar::requiresSurrogates(codePoint)) {
        out.append(QChar(QChar::highSurrogate(codePoint)));
        out.append(QChar(QChar::lowSurrogate(codePoint)));
    } else {
        out.append(QChar(char16_t(codePoint)));
    }
}

// "#" digits or "#x" hex digits, with an optional ';'.
int numericReference(const QChar *p, const QChar *end, QString &out)
{
    // Kept at the '#', so that the returned length covers the '#', the 'x', the digits and the
    // ';'.
    const QChar *start = p;
    ++p; // '#'
    // The bounds test is needed because '#' may be the last character of the input.
    const bool hex = p < end && (*p == QLatin1Char('x') || *p == QLatin1Char('X'));
    if (hex) {
        ++p;
    }
    const QChar *digits = p;
    // Cannot overflow: the largest value still multiplied is 0x10FFFF, and times 16 plus 15 that
    // is 0x10FFFFF. Once above the limit the value stays put while the remaining digits are still
    // consumed.
    uint value = 0;
    for (; p < end; ++p) {
        const int digit = hex ? hexValue(*p) : (p->unicode() >= '0' && p->unicode() <= '9' ? p->unicode() - '0' : -1);
        if (digit < 0) {
            break;
        }
        // Past the last code point the value only has to stay too big.
        value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + uint(digit);
    }
    // Without a digit, as in "#;" or "#x", there is no reference, and the characters skipped so
    // far are not reported as used.
    if (p == digits) {
        return 0;
    }
    // "#65;" returns 4 and "#65" returns 3, and both append "A".
    if (p < end && *p == QLatin1Char(';')) {
        ++p;
    }
    appendCodePoint(value, out);
    return int(p - start);
}

// Tries prefixes of the leading letters and digits from longest to shortest. In text, "notit;"
// fails as "notit" and "noti", then matches "not" and returns 3, leaving "it;" to the caller.
int namedReference(const QChar *p, const QChar *end, bool inAttribute, QString &out)
{
    char name[longestName + 1];
    int run = 0;
    // Stops after longestName + 1 characters, so a long word costs no more than a short one. A run
    // of 9 means the word is longer than any name.
    while (p + run < end && run <= longestName && isAsciiAlnum(p[run])) {
        ++run;
    }
    // A run that hit the cap may have been cut short, so it cannot count as closed.
    const bool closed = run <= longestName && p + run < end && p[run] == QLatin1Char(';');
    // The cap keeps the name and its terminating NUL inside the buffer.
    for (int length = qMin(run, longestName); length > 0; --length) {
        for (int i = 0; i < length; ++i) {
            name[i] = char(p[i].unicode());
        }
        name[length] = '\0';
        const NamedEntity *entity = findEntity(name);
        if (!entity) {
            continue;
        }
        // The ';' ends the whole run only, not a shorter prefix. A closed name is accepted whether
        // legacy or not, in attributes too, and the extra 1 counts the ';'.
        if (length == run && closed) {
            out.append(QChar(entity->codePoint));
            return length + 1;
        }
        // Without ';' only the old names count ("&notin" without ';' is "&not" and "in"), and
        // in an attribute value not before a letter, digit or '=', so that query strings such
        // as "?a=1&copy=2" stay as they are.
        if (!entity->legacy) {
            continue;
        }
        // Giving up here loses nothing: a shorter prefix would be followed by a letter or digit of
        // this name and be refused as well.
        if (inAttribute && p + length < end && (isAsciiAlnum(p[length]) || p[length] == QLatin1Char('='))) {
            return 0;
        }
        out.append(QChar(entity->codePoint));
        return length;
    }
    return 0;
}

} // namespace

// Expects @p p just after the '&'.
int decodeCharacterReference(const QChar *p, const QChar *end, bool inAttribute, QString &out)
{
    // An '&' at the very end of the input leaves nothing to read, so this must precede the
    // dereference below.
    if (p >= end) {
        return 0;
    }
    if (*p == QLatin1Char('#')) {
        return numericReference(p, end, out);
    }
    return namedReference(p, end, inAttribute, out);
}

} // namespace Html
} // namespace Velmo
