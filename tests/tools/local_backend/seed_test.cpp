// The seed notation of the local cloud: kinds of values, relative times, placeholders and the PIN check.
#include "local-backend/seed.h"

#include <gtest/gtest.h>

namespace velbay::backend {
namespace {

// Relative times are measured from this fixed instant in milliseconds, so the expected values do
// not depend on when the tests run.
const std::int64_t kNow = 1'750'000'000'000;
// The members feed the notation in turn: the instant for relative times, the address for
// {{backendUrl}} and the digest for {{installerSha256}}.
const SeedContext kContext{kNow, QStringLiteral("http://127.0.0.1:4321"), QStringLiteral("abc123")};

// Cost-10 hash of 111111.
const char* const kHash111111 = "$2b$10$yjUJRGGzsLOv6agAr2J/LubVe5X/MaseRrSrQ/KYWMl4jewe2ff.K";

// The text must be well-formed JSON: a syntax error would raise nlohmann's own exception here, so
// a SeedError seen by a test comes from valueFromSeed().
cloud::Value valueOf(const char* json)
{
    return valueFromSeed(nlohmann::ordered_json::parse(json), kContext);
}

TEST(RelativeTime, NamesAnInstantRelativeToNow)
{
    // An offset is a whole number directly followed by d, h, min or s: now-26h is 26 x 3,600,000 =
    // 93,600,000 ms before kNow. A week unit, spaces around the sign, another word and empty text
    // give nullopt.
    const struct {
        const char* text;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"now", kNow},
        {"now-1d", kNow - 86'400'000},
        {"now+30d", kNow + 30LL * 86'400'000},
        {"now-26h", kNow - 26LL * 3'600'000},
        {"now-10min", kNow - 600'000},
        {"now-5s", kNow - 5'000},
        {"now-1w", std::nullopt},
        {"now - 1d", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relativeTimeMs(QString::fromLatin1(c.text), kNow), c.ms) << c.text;
    }
}

TEST(SeedValue, KeepsWholeNumbersAndRealsApart)
{
    EXPECT_EQ(valueOf("6500").kind(), cloud::ValueKind::Integer);
    EXPECT_EQ(valueOf("5.0").kind(), cloud::ValueKind::Double);
    EXPECT_EQ(valueOf("5.0").doubleValue(), 5.0);
    EXPECT_EQ(valueOf("-4.5").doubleValue(), -4.5);
    // The spelling decides the kind, not the value: 1e3 is a whole number but is written as a
    // real.
    EXPECT_EQ(valueOf("1e3").kind(), cloud::ValueKind::Double);
    // This is 2^53 + 1, which a double would round to 9007199254740992, so the value must not pass
    // through one on its way in.
    EXPECT_EQ(valueOf("9007199254740993").intValue(), 9'007'199'254'740'993);
    // 2^64 - 1 fits an unsigned 64-bit integer but not the signed one a value holds, so it is
    // refused rather than wrapped to -1.
    EXPECT_THROW(valueOf("18446744073709551615"), SeedError);

    // Back to the notation: a real keeps its decimal point.
    EXPECT_EQ(valueToSeed(cloud::Value(5.0)).dump(), "5.0");
    EXPECT_EQ(valueToSeed(cloud::Value(5)).dump(), "5");
}

TEST(SeedValue, TimesAreFilledInWhenWritten)
{
    EXPECT_EQ(valueOf(R"({"$ms": "now-1d"})").intValue(), kNow - 86'400'000);
    // $ms accepts a plain number as well as a relative time, while $ts below accepts text alone.
    EXPECT_EQ(valueOf(R"({"$ms": 1234})").intValue(), 1234);
    EXPECT_EQ(valueOf(R"({"$ts": "now-2h"})").timestampValue(), cloud::Timestamp::fromMs(kNow - 7'200'000));
    EXPECT_EQ(valueOf(R"({"$ts": "2025-01-31T09:00:00.123Z"})").timestampValue()->toMs(), 1'738'314'000'123);
    EXPECT_THROW(valueOf(R"({"$ms": "later"})"), SeedError);
    EXPECT_THROW(valueOf(R"({"$ts": 5})"), SeedError);
    EXPECT_THROW(valueOf(R"({"$when": "now"})"), SeedError);
    // A map with more members is just a map, whatever its keys.
    EXPECT_EQ(valueOf(R"({"$ms": "now", "x": 1})").kind(), cloud::ValueKind::Map);
}

TEST(SeedValue, KindsTheTillDoesNotUseAreWrittenInTheStoresOwnForm)
{
    const cloud::Value bytes = valueOf(R"({"$rest": {"bytesValue": "AAE="}})");
    ASSERT_EQ(bytes.kind(), cloud::ValueKind::Opaque);
    EXPECT_EQ(bytes.opaqueValue()->rest, nlohmann::json::parse(R"({"bytesValue": "AAE="})"));
    EXPECT_EQ(valueToSeed(bytes).dump(), R"({"$rest":{"bytesValue":"AAE="}})");
}

TEST(SeedValue, PlaceholdersTakeTheBackEndsAddressAndTheInstallerDigest)
{
    // The quotes inside the raw literal belong to the JSON, which makes the whole input one JSON
    // string.
    EXPECT_EQ(valueOf(R"("{{backendUrl}}/static/logo.png")").stringValue(),
              QStringLiteral("http://127.0.0.1:4321/static/logo.png"));
    // Replacement also reaches strings nested in an array.
    EXPECT_EQ(valueOf(R"(["{{installerSha256}}"])").arrayValue()->front().stringValue(), QStringLiteral("abc123"));
}

TEST(Seed, RefusesPathsThatAreNotDocuments)
{
    EXPECT_THROW(Seed::parse(R"({"tenants": {}})"), SeedError);
    EXPECT_THROW(Seed::parse(R"({"tenants/../x": {}})"), SeedError);
    EXPECT_THROW(Seed::parse(R"({"tenants/a": 5})"), SeedError);
    EXPECT_THROW(Seed::parse(R"([1, 2])"), SeedError);
    // Broken JSON surfaces as SeedError too, so a caller has one exception type to catch.
    EXPECT_THROW(Seed::parse("{"), SeedError);
    const auto documents =
        Seed::parse(R"({"tenants/a": {"n": 1}, "tenants/a/users/u": {"m": 2.5}})").documents(kContext);
    // An assertion that stops the test, because documents[1] below needs the second entry.
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[1].path.toString(), QStringLiteral("tenants/a/users/u"));
    EXPECT_EQ(documents[1].data.at(QStringLiteral("m")).doubleValue(), 2.5);
}

TEST(Seed, PinsMustBeUniqueAmongTheActiveUsersOfATenant)
{
    // The pinHash argument is a real hash for u1 and plain digits for the other users; the check
    // has to compare the two forms.
    const auto user = [](const char* hash, bool active) {
        return nlohmann::ordered_json{{"name", "n"}, {"roleId", "cashier"}, {"active", active}, {"pinHash", hash}};
    };
    const auto seedOf = [](const nlohmann::ordered_json& json) {
        return Seed::parse(QByteArray::fromStdString(json.dump()));
    };

    // A hash cannot be turned back into its PIN, so $pins states the PIN of u1, whose record holds
    // a hash.
    nlohmann::ordered_json unique = {{"$pins", {{"tenants/a/users/u1", "111111"}}},
                                     {"tenants/a/users/u1", user(kHash111111, true)},
                                     {"tenants/a/users/u2", user("222222", true)},
                                     // The same PIN is fine in another tenant and for a former user.
                                     {"tenants/b/users/u3", user("111111", true)},
                                     {"tenants/a/users/u4", user("111111", false)}};
    EXPECT_NO_THROW(seedOf(unique).checkPins());

    // Now u2 has the plain PIN that the hash of u1 stands for, in the same tenant and with both
    // active.
    auto shared = unique;
    shared["tenants/a/users/u2"] = user("111111", true);
    EXPECT_THROW(seedOf(shared).checkPins(), SeedError);

    // A hashed PIN without an entry in $pins is refused, since its uniqueness could not be judged.
    auto unlisted = unique;
    unlisted["$pins"] = nlohmann::ordered_json::object();
    EXPECT_THROW(seedOf(unlisted).checkPins(), SeedError);

    // The listed PIN is checked against the hash: 123456 does not produce the hash of 111111.
    auto wrongList = unique;
    wrongList["$pins"]["tenants/a/users/u1"] = "123456";
    EXPECT_THROW(seedOf(wrongList).checkPins(), SeedError);
}

}  // namespace
}  // namespace velbay::backend
