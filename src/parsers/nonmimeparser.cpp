// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsers/nonmimeparser.h"

#include <cstring>

namespace Velmo {
namespace Parser {

namespace {

struct ExtensionType
{
    const char *extension; // upper case
    const char *mimeType;
};

constexpr ExtensionType extensionTypes[] = {
    {"JPG", "image/jpeg"},
    {"JPEG", "image/jpeg"},
    {"GIF", "image/gif"},
    {"PNG", "image/png"},
    {"TIFF", "image/tiff"},
    {"TIF", "image/tiff"},
    {"XPM", "image/x-xpixmap"},
    {"XBM", "image/x-xbitmap"},
    {"BMP", "image/bmp"},
    {"TXT", "text/plain"},
    {"ASC", "text/plain"},
    {"H", "text/plain"},
    {"C", "text/plain"},
    {"CC", "text/plain"},
    {"CPP", "text/plain"},
    {"HTML", "text/html"},
    {"HTM", "text/html"},
};

} // namespace

QByteArray mimeTypeFromExtension(const QByteArray &name)
{
    const int dot = name.lastIndexOf('.');
    if (dot >= 0) {
        const QByteArray extension = name.mid(dot + 1).toUpper();
        for (const ExtensionType &entry : extensionTypes) {
            if (extension == entry.extension) {
                return QByteArray(entry.mimeType);
            }
        }
    }
    return QByteArrayLiteral("application/octet-stream");
}

int findBytes(const QByteArray &haystack, const char *needle, int from)
{
    if (from < 0 || from >= haystack.size()) {
        return -1;
    }
    const char *const start = haystack.constData() + from;
    const void *found = memmem(start, size_t(haystack.size() - from), needle, std::strlen(needle));
    return found ? int(static_cast<const char *>(found) - haystack.constData()) : -1;
}

NonMimeParser::NonMimeParser(const QByteArray &source)
    : m_source(source)
{ }

NonMimeParser::~NonMimeParser() = default;

bool NonMimeParser::isPartial() const { return m_partNumber >= 0 && m_partCount >= 0 && m_partCount != 1; }

int NonMimeParser::partNumber() const { return m_partNumber; }

int NonMimeParser::partCount() const { return m_partCount; }

QByteArray NonMimeParser::plainText() const { return m_plainText; }

QList<QByteArray> NonMimeParser::blocks() const { return m_blocks; }

QList<QByteArray> NonMimeParser::blockNames() const { return m_blockNames; }

QList<QByteArray> NonMimeParser::blockTypes() const { return m_blockTypes; }

bool NonMimeParser::finishScan(int position)
{
    if (m_blocks.isEmpty()) {
        m_plainText = m_source; // nothing was taken out, so nothing needs copying
        return false;
    }
    m_plainText += m_source.mid(position);
    return true;
}

void NonMimeParser::appendBlock(const QByteArray &name, const QByteArray &block)
{
    m_blockNames.append(name);
    m_blockTypes.append(mimeTypeFromExtension(name));
    m_blocks.append(block);
}

} // namespace Parser
} // namespace Velmo
