#include "core/utils/ids.h"

#include "core/utils/datetime.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_LINUX)
#include <sys/random.h>
#endif

namespace velbay {
namespace {

constexpr char kCrockford[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kUlidLength = 26;
constexpr int kTimeChars = 10;

// Fills `bytes` from the kernel's secure source where it can be asked directly: QRandomGenerator::system()
// prefers the processor's random instruction, which a virtual machine may trap at tens of microseconds a
// word. Elsewhere, and should the call fail, QRandomGenerator::system().
void fillSecurely(std::uint8_t* bytes, std::size_t count)
{
#if defined(Q_OS_LINUX)
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled == count) {
        return;
    }
#endif
    std::array<quint32, 4> words{};
    for (std::size_t at = 0; at < count; at += sizeof words) {
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        std::memcpy(bytes + at, words.data(), std::min(sizeof words, count - at));
    }
}

}  // namespace

QString encodeUlid(std::int64_t timestampMs, const std::array<std::uint8_t, 10>& randomBytes)
{
    std::array<char16_t, kUlidLength> text{};
    // 48-bit time: 10 characters of 5 bits, the first carrying only 3 bits.
    auto time = static_cast<std::uint64_t>(timestampMs) & ((std::uint64_t{1} << 48) - 1);
    for (int i = kTimeChars - 1; i >= 0; --i) {
        text[i] = static_cast<char16_t>(kCrockford[time & 0x1F]);
        time >>= 5;
    }
    // 80 random bits, most significant first: two halves of 40 bits, 8 characters of 5 bits each.
    for (int half = 0; half < 2; ++half) {
        std::uint64_t bits = 0;
        for (int b = 0; b < 5; ++b) {
            bits = (bits << 8) | randomBytes[half * 5 + b];
        }
        for (int i = 7; i >= 0; --i) {
            text[kTimeChars + half * 8 + i] = static_cast<char16_t>(kCrockford[bits & 0x1F]);
            bits >>= 5;
        }
    }
    return QString(reinterpret_cast<const QChar*>(text.data()), kUlidLength);
}

QString newId()
{
    // Bytes from the operating system's cryptographically secure source, drawn for many ids at once: a
    // draw for each id cost more than the rest of making it. Each byte serves one id only.
    constexpr std::size_t kIdsPerDraw = 64;
    thread_local std::array<std::uint8_t, kIdsPerDraw * 10> drawn{};
    thread_local std::size_t used = kIdsPerDraw;
    if (used == kIdsPerDraw) {
        fillSecurely(drawn.data(), drawn.size());
        used = 0;
    }
    std::array<std::uint8_t, 10> randomBytes{};
    std::memcpy(randomBytes.data(), drawn.data() + used * 10, randomBytes.size());
    ++used;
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
