// SPDX-License-Identifier: LGPL-2.1-or-later
#include "util/uniquetoken.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <ctime>

namespace Velmo {

namespace {
// No "w": the alphabet has 61 characters.
constexpr const char tokenAlphabet[] = "0123456789abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int tokenAlphabetSize = sizeof(tokenAlphabet) - 1;
static_assert(tokenAlphabetSize == 61, "the token alphabet has 61 characters");
constexpr int randomCharacters = 10;
} // namespace

// The global generator is seeded from the system and safe to share between threads, so two
// processes (or two threads) do not walk the same sequence of tokens.
QByteArray uniqueToken()
{
    QRandomGenerator *const random = QRandomGenerator::global();
    const quint64 divisor = random->bounded(1, 1001);
    const auto now = static_cast<quint64>(std::time(nullptr));
    const auto pid = static_cast<quint64>(QCoreApplication::applicationPid());
    QByteArray token = QByteArray::number(static_cast<quint32>(pid + now / divisor));
    token += '.';
    for (int i = 0; i < randomCharacters; ++i) {
        token += tokenAlphabet[random->bounded(tokenAlphabetSize)];
    }
    return token;
}

} // namespace Velmo
