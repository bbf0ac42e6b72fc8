/*
 * Checks that new ids are well-formed ULIDs, stamped with the current time and distinct, and that
 * encoding and timestamp reading agree with fixed examples. The encoder takes its time and random
 * bytes as arguments, so its output can be compared exactly, while generated ids can only be
 * checked for form, time bounds and uniqueness.
 */
#include "core/utils/ids.h"

#include "core/utils/datetime.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace velbay;

TEST(NewId, IsACanonicalUlidCarryingTheCurrentTime)
{
    // The alphabet leaves out I, L, O and U.
    const QRegularExpression canonical(QStringLiteral("^[0-9A-HJKMNP-TV-Z]{26}$"));
    const auto before = nowMs();
    const QString id = newId();
    const auto after = nowMs();

    EXPECT_EQ(id.size(), 26);
    EXPECT_TRUE(canonical.match(id).hasMatch()) << id.toStdString();
    const auto stamp = ulidTimestampMs(id);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

TEST(NewId, IdsOfOneMillisecondShareTheTimePrefixAndDifferInTheRandomPart)
{
    // More ids than one draw of random bytes serves, so ids from several draws are compared.
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString a = newId();
        const QString b = newId();
        // The clock may tick between the two calls, so random parts are compared only when the
        // time prefixes match; the set covers every pair.
        if (a.left(10) == b.left(10)) {
            EXPECT_NE(a.mid(10), b.mid(10));
        }
        seen.insert(a);
        seen.insert(b);
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(EncodeUlid, MatchesKnownEncodings)
{
    const std::array<std::uint8_t, 10> zeros{};
    std::array<std::uint8_t, 10> ones{};
    ones.fill(0xFF);
    EXPECT_EQ(encodeUlid(0, zeros), QStringLiteral("00000000000000000000000000"));
    // Ten characters hold 50 bits but the time has 48, so the largest first character is 7.
    EXPECT_EQ(encodeUlid((std::int64_t{1} << 48) - 1, ones), QStringLiteral("7ZZZZZZZZZZZZZZZZZZZZZZZZZ"));
    // The random part is the 80 bits most significant first, across the bytes' boundaries.
    const std::array<std::uint8_t, 10> mixed{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC};
    EXPECT_EQ(encodeUlid(0, mixed).mid(10), QStringLiteral("04HMASW9NF6YZZPW"));
    // 1469918176385 is the example time of the ULID description: "01ARYZ6S41".
    EXPECT_EQ(encodeUlid(1469918176385, zeros).left(10), QStringLiteral("01ARYZ6S41"));
    EXPECT_EQ(ulidTimestampMs(QStringLiteral("01ARYZ6S41TSV4RRFFQ69G5FAV")), 1469918176385);
}

TEST(UlidTimestamp, RejectsTextThatIsNotAUlid)
{
    // In turn: empty, too short, too long, a letter outside the alphabet, a time beyond 48 bits,
    // and lower case.
    for (const char* text : {"", "01ARYZ6S41", "01ARYZ6S41TSV4RRFFQ69G5FAVX", "01ARYZ6S41TSV4RRFFQ69G5FAI",
                             "81ARYZ6S41TSV4RRFFQ69G5FAV", "01aryz6s41tsv4rrffq69g5fav"}) {
        EXPECT_EQ(ulidTimestampMs(QString::fromLatin1(text)), -1) << text;
    }
}
