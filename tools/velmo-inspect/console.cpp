// SPDX-License-Identifier: LGPL-2.1-or-later
#include "console.h"

#include <cstdio>
#include <unistd.h>

namespace Inspect {

namespace {

constexpr char16_t controlPictureBase = 0x2400; // U+2400 SYMBOL FOR NULL
constexpr char16_t controlPictureDelete = 0x2421;

// RFC 5322 allows none of these in header text, but mail carries them; they reorder or hide
// what follows on a terminal (the "invoice<RLO>fdp.exe" trick).
bool isBidiControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// Carriage return, then "erase to end of line" (ECMA-48 EL).
constexpr char eraseLine[] = "\r\x1b[K";

bool statusShown = false;

} // namespace

QString displaySafe(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20) {
            result += QChar(char16_t(controlPictureBase + c));
        } else if (c == 0x7F) {
            result += QChar(controlPictureDelete);
        } else if ((c >= 0x80 && c < 0xA0) || isBidiControl(c)) {
            result += QChar::ReplacementCharacter;
        } else {
            result += ch;
        }
    }
    return result;
}

void writeOut(const QByteArray &bytes) { std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout); }

void writeLine(const QString &line) { writeOut(line.toUtf8() + '\n'); }

void reportError(const QString &message)
{
    clearStatus();
    std::fflush(stdout);
    const QByteArray text = "velmo-inspect: " + message.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

void showStatus(const QString &line)
{
    // Output written so far must reach the terminal before the line that sits below it.
    std::fflush(stdout);
    std::fputs(eraseLine, stderr);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    statusShown = true;
}

void clearStatus()
{
    if (statusShown) {
        std::fputs(eraseLine, stderr);
        std::fflush(stderr);
        statusShown = false;
    }
}

bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

} // namespace Inspect
