#include "core/utils/ids.h"

#include "core/utils/datetime.h"

#include <QRandomGenerator>

#include <cstring>

namespace velbay {
namespace {

constexpr char kCrockford[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kUlidLength = 26;
constexpr int kTimeChars = 10;

}  // namespace

QString encodeUlid(std::int64_t timestampMs, const std::array<std::uint8_t, 10>& randomBytes)
{
    QString text(kUlidLength, QLatin1Char('0'));
    // 48-bit time: 10 characters of 5 bits, the first carrying only 3 bits.
    auto time = static_cast<std::uint64_t>(timestampMs) & ((std::uint64_t{1} << 48) - 1);
    for (int i = kTimeChars - 1; i >= 0; --i) {
        text[i] = QLatin1Char(kCrockford[time & 0x1F]);
        time >>= 5;
    }
    // 80 random bits: 16 characters of exactly 5 bits each, taken most significant first.
    int bitIndex = 0;
    for (int i = kTimeChars; i < kUlidLength; ++i) {
        int value = 0;
        for (int b = 0; b < 5; ++b, ++bitIndex) {
            const int bit = (randomBytes[bitIndex / 8] >> (7 - bitIndex % 8)) & 1;
            value = (value << 1) | bit;
        }
        text[i] = QLatin1Char(kCrockford[value]);
    }
    return text;
}

QString newId()
{
    std::array<std::uint8_t, 10> randomBytes{};
    std::array<quint32, 3> words{};
    // QRandomGenerator::system() reads the operating system's cryptographically secure source.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    for (std::size_t i = 0; i < randomBytes.size(); ++i) {
        randomBytes[i] = static_cast<std::uint8_t>(words[i / 4] >> ((i % 4) * 8));
    }
    return encodeUlid(nowMs(), randomBytes);
}

std::int64_t ulidTimestampMs(const QString& ulid)
{
    if (ulid.size() != kUlidLength) {
        return -1;
    }
    std::uint64_t time = 0;
    for (int i = 0; i < kUlidLength; ++i) {
        const char c = ulid[i].toLatin1();
        const char* found = c == '\0' ? nullptr : std::strchr(kCrockford, c);
        if (found == nullptr) {
            return -1;
        }
        if (i < kTimeChars) {
            time = (time << 5) | static_cast<std::uint64_t>(found - kCrockford);
        }
    }
    // The first character carries 3 bits only; larger values overflow 48 bits.
    if (time >> 48 != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(time);
}

}  // namespace velbay
