#include "core/utils/password_hash.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velbay;

namespace {

// Cost-10 hashes of the demo staff PINs, one per accepted bcrypt prefix.
const QString kHash2b111111 = QStringLiteral("$2b$10$yjUJRGGzsLOv6agAr2J/LubVe5X/MaseRrSrQ/KYWMl4jewe2ff.K");
const QString kHash2a333333 = QStringLiteral("$2a$10$mFSiW12myT1m7FMFffkDn.tz4lsgdeA8CHKXk4oldFQNbhkKhTw4e");
const QString kHash2y555555 = QStringLiteral("$2y$10$6vkCybUvNh1iCmrki7RJEuxBH5y4m1ku8il42FFaCerpgL6Jk2QZG");
// A true hash of "111111" at cost 15, one step above what is ever checked (seconds of work each time).
const QString kHash2b111111Cost15 = QStringLiteral("$2b$15$49bgoUlJlyHpcGxfktzuLuu58HaMGQA9WixCJXf9ewNwbYah2H1xy");

struct PinCase {
    const char* name;
    QString pin;
    QString stored;
    bool matches;
};

}  // namespace

TEST(PinMatches, ChecksBcryptHashesAndPlainDigits)
{
    const PinCase cases[] = {
        {"2b right pin", QStringLiteral("111111"), kHash2b111111, true},
        {"2b wrong pin", QStringLiteral("111112"), kHash2b111111, false},
        {"2a right pin", QStringLiteral("333333"), kHash2a333333, true},
        {"2a wrong pin", QStringLiteral("111111"), kHash2a333333, false},
        {"2y right pin", QStringLiteral("555555"), kHash2y555555, true},
        {"2y wrong pin", QStringLiteral("333333"), kHash2y555555, false},
        {"plain digits equal", QStringLiteral("444444"), QStringLiteral("444444"), true},
        {"plain digits differ", QStringLiteral("444445"), QStringLiteral("444444"), false},
        {"plain digits are not a prefix", QStringLiteral("4444"), QStringLiteral("444444"), false},
        {"empty stored value", QStringLiteral("111111"), QString(), false},
        // A hash cut short, with a cost out of range or with a foreign prefix is malformed and matches nothing,
        // not even its own text typed as a PIN.
        {"truncated hash", QStringLiteral("111111"), kHash2b111111.left(40), false},
        {"truncated hash typed as pin", kHash2b111111.left(40), kHash2b111111.left(40), false},
        {"bare prefix", QStringLiteral("$2b$"), QStringLiteral("$2b$"), false},
        {"cost out of range", QStringLiteral("111111"), QString(kHash2b111111).replace(4, 2, QStringLiteral("99")),
         false},
        // A cost the cloud or a damaged cache could carry, too slow to ever check: a day and a half per
        // check at cost 31, so it is refused before any work, even when the PIN is right.
        {"right pin under cost 15", QStringLiteral("111111"), kHash2b111111Cost15, false},
        {"cost 31", QStringLiteral("111111"), QString(kHash2b111111).replace(4, 2, QStringLiteral("31")), false},
        {"cost not written with two digits", QStringLiteral("111111"),
         QString(kHash2b111111).replace(4, 2, QStringLiteral("1$")), false},
        {"md5-crypt is plain text here", QStringLiteral("111111"), QStringLiteral("$1$abcdefgh$abcdefghijklmnopqrstuv"),
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pinMatches(c.pin, c.stored), c.matches) << c.name;
    }
}

TEST(BcryptMatches, RefusesAnythingButABcryptHash)
{
    EXPECT_TRUE(bcryptMatches(QStringLiteral("111111"), kHash2b111111));
    EXPECT_FALSE(bcryptMatches(QStringLiteral("444444"), QStringLiteral("444444")));
    EXPECT_FALSE(bcryptMatches(QString(), QString()));
}

TEST(BcryptHash, MakesSaltedCost10HashesThatOnlyTheirSecretMatches)
{
    const QString first = bcryptHash(QStringLiteral("444444"));
    const QString second = bcryptHash(QStringLiteral("444444"));
    EXPECT_TRUE(first.startsWith(QStringLiteral("$2b$10$"))) << first.toStdString();
    EXPECT_EQ(first.size(), 60);
    EXPECT_NE(first, second);  // a fresh salt each time
    EXPECT_TRUE(looksLikeBcrypt(first));
    EXPECT_TRUE(pinMatches(QStringLiteral("444444"), first));
    EXPECT_TRUE(pinMatches(QStringLiteral("444444"), second));
    EXPECT_FALSE(pinMatches(QStringLiteral("444445"), first));
    EXPECT_TRUE(bcryptHash(QStringLiteral("x"), 4).startsWith(QStringLiteral("$2b$04$")));
    EXPECT_THROW(bcryptHash(QStringLiteral("x"), 99), std::runtime_error);
}

TEST(LooksLikeBcrypt, GoesByThePrefixAlone)
{
    const std::pair<QString, bool> cases[] = {
        {kHash2b111111, true}, {kHash2a333333, true}, {kHash2y555555, true}, {"$2b$", true},      {"$2x$10$abc", false},
        {"$1$abc", false},     {"444444", false},     {"", false},           {" $2b$10$", false},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(looksLikeBcrypt(stored), expected) << stored.toStdString();
    }
}
