#include "core/utils/password_hash.h"

#include "core/utils/constant_time.h"

#include <QtGlobal>

#include <crypt.h>

#include <memory>
#include <stdexcept>

namespace velbay {

bool looksLikeBcrypt(const QString& stored)
{
    return stored.startsWith(QLatin1String("$2a$")) || stored.startsWith(QLatin1String("$2b$")) ||
           stored.startsWith(QLatin1String("$2y$"));
}

QString bcryptHash(const QString& secret, int cost)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source asks the library for its own secure random bytes.
    if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting) == nullptr) {
        throw std::runtime_error("bcrypt: cannot make a salt");
    }
    auto data = std::make_unique<crypt_data>();
    const QByteArray phrase = secret.toUtf8();
    const char* result = crypt_r(phrase.constData(), setting, data.get());
    if (result == nullptr || result[0] == '*') {
        throw std::runtime_error("bcrypt: cannot hash");
    }
    return QString::fromLatin1(result);
}

bool bcryptMatches(const QString& secret, const QString& hash)
{
    if (!looksLikeBcrypt(hash)) {
        return false;
    }
    // Each step of the cost doubles the work: a stored hash of cost 31 would hold a check for some 41
    // hours. Hashes come from the cloud and the device's cache, so their cost is not ours to trust.
    bool costIsNumber = false;
    const int cost = hash.mid(4, 2).toInt(&costIsNumber);
    if (!costIsNumber || hash.size() < 7 || hash.at(6) != QLatin1Char('$')) {
        return false;
    }
    if (cost > kMaxBcryptCost) {
        qWarning("A stored PIN hash of bcrypt cost %d was refused: costs above %d are never checked.", cost,
                 kMaxBcryptCost);
        return false;
    }
    const QByteArray setting = hash.toUtf8();
    if (crypt_checksalt(setting.constData()) != CRYPT_SALT_OK) {
        return false;
    }
    // crypt_data is tens of kilobytes: keep it off the stack.
    auto data = std::make_unique<crypt_data>();
    const QByteArray phrase = secret.toUtf8();
    const char* result = crypt_r(phrase.constData(), setting.constData(), data.get());
    // Failures come back as null or as a text starting with "*", which never equals a real hash.
    if (result == nullptr || result[0] == '*') {
        return false;
    }
    return equalInConstantTime(QByteArray(result), setting);
}

bool pinMatches(const QString& pin, const QString& stored)
{
    if (looksLikeBcrypt(stored)) {
        return bcryptMatches(pin, stored);
    }
    return equalInConstantTime(pin.toUtf8(), stored.toUtf8());
}

}  // namespace velbay
