// SPDX-License-Identifier: LGPL-2.1-or-later

// Charset guessing for undeclared 8-bit text, by the uchardet library. Each thread keeps one
// detector and resets it between calls: making one builds all its probers, which costs more
// than looking at a short text.

#include <velmo/charsetdetection.h>

#include "util/charsetdetection_p.h"
#include "util/codeclookup.h"

#include <QTextCodec>

#include <uchardet.h>

#include <atomic>

namespace Velmo {

namespace {

std::atomic<bool> detectionEnabled {true};

constexpr int maxSample = 1 << 20;

// Below this many 8-bit bytes the statistics are too thin: a word or two of Latin-1, as in a
// name or a subject, is guessed as some other single-byte charset about as often as not.
constexpr int minimumEvidence = 16;

class Detector
{
public:
    Detector()
        : m_handle(uchardet_new())
    { }
    ~Detector() { uchardet_delete(m_handle); }
    Detector(const Detector &) = delete;
    Detector &operator=(const Detector &) = delete;

    QByteArray guess(const char *data, int size)
    {
        uchardet_reset(m_handle);
        if (uchardet_handle_data(m_handle, data, size_t(size)) != 0) {
            return QByteArray();
        }
        uchardet_data_end(m_handle);
        return QByteArray(uchardet_get_charset(m_handle));
    }

private:
    uchardet_t m_handle;
};

int eightBitBytes(const char *data, int size, int enough)
{
    int count = 0;
    for (int i = 0; i < size && count < enough; ++i) {
        count += static_cast<unsigned char>(data[i]) >= 0x80 ? 1 : 0;
    }
    return count;
}

QByteArray guess(const char *data, int size)
{
    thread_local Detector detector;
    const QByteArray name = detector.guess(data, qMin(size, maxSample));
    // uchardet answers "ASCII" for 7-bit text and may name charsets Qt does not convert.
    if (name.isEmpty() || name == "ASCII" || !codecForCharset(name)) {
        return QByteArray();
    }
    return name;
}

} // namespace

QByteArray detectCharset(const QByteArray &data)
{
    const int size = qMin(data.size(), maxSample);
    return eightBitBytes(data.constData(), size, 1) > 0 ? guess(data.constData(), size) : QByteArray();
}

QByteArray guessUndeclaredCharset(const char *data, int size)
{
    if (!charsetDetectionEnabled() || eightBitBytes(data, qMin(size, maxSample), minimumEvidence) < minimumEvidence) {
        return QByteArray();
    }
    const QByteArray name = guess(data, size);
    return name.compare("UTF-8", Qt::CaseInsensitive) == 0 ? QByteArray() : name;
}

void setCharsetDetectionEnabled(bool enabled) { detectionEnabled.store(enabled, std::memory_order_relaxed); }

bool charsetDetectionEnabled() { return detectionEnabled.load(std::memory_order_relaxed); }

} // namespace Velmo
