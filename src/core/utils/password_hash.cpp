#include "core/utils/password_hash.h"

#include <crypt.h>

#include <memory>

namespace velbay {
namespace {

bool hasBcryptPrefix(const QString& text)
{
    return text.startsWith(QLatin1String("$2a$")) || text.startsWith(QLatin1String("$2b$"))
        || text.startsWith(QLatin1String("$2y$"));
}

// Compares every byte, so the time taken does not tell how much of a guess was right.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace

bool bcryptMatches(const QString& secret, const QString& hash)
{
    if (!hasBcryptPrefix(hash)) {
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
    if (hasBcryptPrefix(stored)) {
        return bcryptMatches(pin, stored);
    }
    return equalInConstantTime(pin.toUtf8(), stored.toUtf8());
}

}  // namespace velbay
