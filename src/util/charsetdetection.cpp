// SPDX-License-Identifier: LGPL-2.1-or-later

// Charset guessing for undeclared 8-bit text, by the uchardet library. Each thread keeps one
// detector and resets it between calls: making one builds all its probers, which costs more
// than looking at a short text.

#include <velmo/charsetdetection.h>

#include "util/codeclookup.h"

#include <QTextCodec>

#include <uchardet.h>

#include <atomic>

namespace Velmo {

namespace {

std::atomic<bool> detectionEnabled {true};

constexpr int maxSample = 1 << 20;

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

bool hasEightBitByte(const char *data, int size)
{
    for (int i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            return true;
        }
    }
    return false;
}

} // namespace

QByteArray detectCharset(const QByteArray &data)
{
    const int size = qMin(data.size(), maxSample);
    if (!hasEightBitByte(data.constData(), size)) {
        return QByteArray();
    }
    thread_local Detector detector;
    const QByteArray name = detector.guess(data.constData(), size);
    // uchardet answers "ASCII" for 7-bit text and may name charsets Qt does not convert.
    if (name.isEmpty() || name == "ASCII" || !codecForCharset(name)) {
        return QByteArray();
    }
    return name;
}

void setCharsetDetectionEnabled(bool enabled) { detectionEnabled.store(enabled, std::memory_order_relaxed); }

bool charsetDetectionEnabled() { return detectionEnabled.load(std::memory_order_relaxed); }

} // namespace Velmo
