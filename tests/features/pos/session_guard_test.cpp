// The session guard's checks against open shift documents and device heartbeats on the emulator.
#include "core/session/session_guard.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

#include <limits>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

const QString kTenant = QStringLiteral("t1");
// The device the checks are made from. A shift carrying this id is the till's own and must not
// block it.
const QString kThisDevice = QStringLiteral("01HTHISDEVICE0000000000000");

// Each test writes device and shift documents to the emulator and then asks the guard, which reads
// them back. A shift refers to its device by id, and the age of that device's heartbeat decides
// whether the shift still counts, so both documents are needed to make a blocking case.
class SessionGuardTest : public test::EmulatorTest {
protected:
    SessionGuard& guard() { return m_cloud->container().read(sessionGuardProvider); }
    // Heartbeats are written relative to this clock, which makes their ages exact to the
    // millisecond.
    std::int64_t now() { return m_cloud->clock().nowMs(); }

    // Without a heartbeat the document still exists and lacks only the field, which is a different
    // case from a device that was never written. The value is untyped so that a test can store
    // text or a fraction.
    void device(const QString& id, std::optional<Value> lastSeenAt)
    {
        Map data{{QStringLiteral("kind"), Value(QStringLiteral("pos"))}};
        if (lastSeenAt) {
            data.emplace(QStringLiteral("lastSeenAt"), *lastSeenAt);
        }
        m_cloud->put(QStringLiteral("tenants/t1/devices/") + id, data);
    }

    // The defaults describe an open POS shift. A missing device id or kind leaves the field out
    // altogether instead of storing an empty value, and the device id may be of a wrong type.
    void shift(const QString& id, const QString& cashier, const QString& branch, std::optional<Value> deviceId,
               const QString& status = QStringLiteral("open"), std::optional<QString> kind = QStringLiteral("pos"))
    {
        Map data{{QStringLiteral("cashierId"), Value(cashier)},
                 {QStringLiteral("branchId"), Value(branch)},
                 {QStringLiteral("status"), Value(status)},
                 {QStringLiteral("platform"), Value(QStringLiteral("android"))}};
        if (deviceId) {
            data.emplace(QStringLiteral("deviceId"), *deviceId);
        }
        if (kind) {
            data.emplace(QStringLiteral("kind"), Value(*kind));
        }
        m_cloud->put(QStringLiteral("tenants/t1/shifts/") + id, data);
    }

    SessionCheck cashier(const QString& cashierId, const QString& deviceId = kThisDevice,
                         const QString& tenant = kTenant)
    {
        return test::await(guard().precheckCashier(cashierId, deviceId, tenant));
    }

    SessionCheck branch(const QString& branchId)
    {
        return test::await(guard().precheckBranch(branchId, kThisDevice, kTenant));
    }
};

TEST_F(SessionGuardTest, CashierIsRefusedOnlyWhileTheOtherDeviceIsLive)
{
    // These two sit on either side of the limit: a heartbeat 89 seconds old is live, and one
    // exactly 90 seconds old no longer is.
    device(QStringLiteral("dev89"), Value(now() - 89'000));
    device(QStringLiteral("dev90"), Value(now() - 90'000));
    device(QStringLiteral("devNoBeat"), std::nullopt);
    // A heartbeat stored as a floating-point number with a fraction must still be read as a time,
    // while the text one below counts as no heartbeat.
    device(QStringLiteral("devReal"), Value(static_cast<double>(now() - 1'000) + 0.75));
    device(QStringLiteral("devText"), Value(QStringLiteral("recent")));
    shift(QStringLiteral("s1"), QStringLiteral("live"), QStringLiteral("b1"), Value(QStringLiteral("dev89")));
    shift(QStringLiteral("s2"), QStringLiteral("stale"), QStringLiteral("b1"), Value(QStringLiteral("dev90")));
    shift(QStringLiteral("s3"), QStringLiteral("noBeat"), QStringLiteral("b1"), Value(QStringLiteral("devNoBeat")));
    // No device document is written under devGone, so the shift points at nothing.
    shift(QStringLiteral("s4"), QStringLiteral("noDoc"), QStringLiteral("b1"), Value(QStringLiteral("devGone")));
    shift(QStringLiteral("s5"), QStringLiteral("here"), QStringLiteral("b1"), Value(kThisDevice));
    shift(QStringLiteral("s6"), QStringLiteral("noDevice"), QStringLiteral("b1"), std::nullopt);
    // Its device is live, so only the closed status can explain why this cashier is let through.
    shift(QStringLiteral("s7"), QStringLiteral("closed"), QStringLiteral("b1"), Value(QStringLiteral("dev89")),
          QStringLiteral("closed"));
    shift(QStringLiteral("s8"), QStringLiteral("badDevice"), QStringLiteral("b1"), Value(42));
    shift(QStringLiteral("s9"), QStringLiteral("real"), QStringLiteral("b1"), Value(QStringLiteral("devReal")));
    shift(QStringLiteral("sA"), QStringLiteral("textBeat"), QStringLiteral("b1"), Value(QStringLiteral("devText")));
    shift(QStringLiteral("sB"), QStringLiteral("emptyDevice"), QStringLiteral("b1"), Value(QString()));

    struct Case {
        const char* cashierId;
        SessionCheck expected;
    };
    // The two blocked rows are those with an open shift on another device that has a recent,
    // numeric heartbeat. The platform they report is read from the shift document.
    const Case cases[] = {
        {"live", SessionCheck::alreadyOpen(QStringLiteral("android"))},
        {"stale", SessionCheck::notBlocked()},
        {"noBeat", SessionCheck::notBlocked()},
        {"noDoc", SessionCheck::notBlocked()},
        {"here", SessionCheck::notBlocked()},
        {"noDevice", SessionCheck::notBlocked()},
        {"closed", SessionCheck::notBlocked()},
        {"badDevice", SessionCheck::notBlocked()},
        {"real", SessionCheck::alreadyOpen(QStringLiteral("android"))},
        {"textBeat", SessionCheck::notBlocked()},
        {"emptyDevice", SessionCheck::notBlocked()},
        {"nobody", SessionCheck::notBlocked()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cashier(QString::fromLatin1(c.cashierId)), c.expected) << c.cashierId;
    }
    // With no id of its own the till still knows the other device's shift.
    EXPECT_TRUE(cashier(QStringLiteral("live"), QString()).blocked);
    // An empty cashier id, or an empty tenant on the next line, leaves nothing to look up, so the
    // guard lets the till through even though a live shift exists for this cashier.
    EXPECT_FALSE(cashier(QString()).blocked);
    EXPECT_FALSE(cashier(QStringLiteral("live"), kThisDevice, QString()).blocked);
}

TEST_F(SessionGuardTest, ShiftWithoutPlatformShowsAnotherDevice)
{
    device(QStringLiteral("dev"), Value(now()));
    // Written directly because the shift helper always stores a platform.
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s1"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                                          {QStringLiteral("deviceId"), Value(QStringLiteral("dev"))}});
    EXPECT_EQ(cashier(QStringLiteral("c1")), SessionCheck::alreadyOpen(QString()));
}

TEST_F(SessionGuardTest, BranchCountsLiveOpenPosShiftsOfOtherDevices)
{
    for (const char* id : {"d1", "d2", "d3"}) {
        device(QString::fromLatin1(id), Value(now() - 5'000));
    }
    // Two minutes is past the 90 second limit, so a shift on this device does not count.
    device(QStringLiteral("dStale"), Value(now() - 120'000));
    // Full: three live POS shifts on other devices and no limit in the branch document.
    shift(QStringLiteral("f1"), QStringLiteral("a"), QStringLiteral("full"), Value(QStringLiteral("d1")));
    // A shift document without a kind counts as a POS shift; without this one the branch would
    // hold two and not be full.
    shift(QStringLiteral("f2"), QStringLiteral("b"), QStringLiteral("full"), Value(QStringLiteral("d2")),
          QStringLiteral("open"), std::nullopt);
    shift(QStringLiteral("f3"), QStringLiteral("c"), QStringLiteral("full"), Value(QStringLiteral("d3")));
    // Not full: the captain, the stale device and this device's own shift never count.
    shift(QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("room"), Value(QStringLiteral("d1")));
    shift(QStringLiteral("n2"), QStringLiteral("b"), QStringLiteral("room"), Value(QStringLiteral("d2")),
          QStringLiteral("open"), QStringLiteral("captain"));
    shift(QStringLiteral("n3"), QStringLiteral("c"), QStringLiteral("room"), Value(QStringLiteral("dStale")));
    shift(QStringLiteral("n4"), QStringLiteral("d"), QStringLiteral("room"), Value(kThisDevice));
    shift(QStringLiteral("n5"), QStringLiteral("e"), QStringLiteral("room"), Value(QStringLiteral("d3")),
          QStringLiteral("closed"));
    // The branch's own limit replaces the default, so a single live shift is enough to fill it.
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/small"), {{QStringLiteral("maxOpenPos"), Value(1)}});
    shift(QStringLiteral("m1"), QStringLiteral("a"), QStringLiteral("small"), Value(QStringLiteral("d1")));
    // A limit between 0 and 1 is rounded down to 0 and then taken as the default 3, so the branch opens.
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/half"), {{QStringLiteral("maxOpenPos"), Value(0.5)}});
    // One live shift against the default of three leaves room. Had the limit of 0 been used as it
    // stands, the branch could never open a till.
    shift(QStringLiteral("h1"), QStringLiteral("a"), QStringLiteral("half"), Value(QStringLiteral("d1")));
    // A wrongly typed kind fails the check, which lets the till through.
    shift(QStringLiteral("w1"), QStringLiteral("a"), QStringLiteral("broken"), std::nullopt);
    shift(QStringLiteral("w2"), QStringLiteral("b"), QStringLiteral("broken"), std::nullopt);
    shift(QStringLiteral("w3"), QStringLiteral("c"), QStringLiteral("broken"), std::nullopt);
    // The merge replaces just the kind and leaves the other fields, so the document still belongs
    // to this branch and is still open.
    m_cloud->merge(QStringLiteral("tenants/t1/shifts/w3"), {{QStringLiteral("kind"), Value(7)}});

    EXPECT_EQ(branch(QStringLiteral("full")), SessionCheck::branchFull(3, 3, false));
    EXPECT_EQ(branch(QStringLiteral("room")), SessionCheck::notBlocked());
    EXPECT_EQ(branch(QStringLiteral("small")), SessionCheck::branchFull(1, 1, false));
    EXPECT_EQ(branch(QStringLiteral("half")), SessionCheck::notBlocked());
    EXPECT_EQ(branch(QStringLiteral("broken")), SessionCheck::notBlocked());
    EXPECT_EQ(branch(QString()), SessionCheck::notBlocked());
}

// Open shifts a colleague left with no device, or with a device id that names no document, hold no till:
// the back end does not count them when a shift opens, and no till could ever close them.
TEST_F(SessionGuardTest, HostileColleagueShiftsWithoutALiveDeviceHoldNoTill)
{
    // With a limit of two, the one live shift x5 leaves room for a till. If the four without a
    // usable device counted, five would be over the limit.
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/mall"), {{QStringLiteral("maxOpenPos"), Value(2)}});
    device(QStringLiteral("dLive"), Value(now() - 1'000));
    shift(QStringLiteral("x1"), QStringLiteral("a"), QStringLiteral("mall"), std::nullopt);
    shift(QStringLiteral("x2"), QStringLiteral("b"), QStringLiteral("mall"), Value(QString()));
    // A slash would split the id into further path segments, and Firestore reserves ids that begin
    // and end with two underscores, so neither this id nor the next can name a device document.
    shift(QStringLiteral("x3"), QStringLiteral("c"), QStringLiteral("mall"), Value(QStringLiteral("a/b")));
    shift(QStringLiteral("x4"), QStringLiteral("d"), QStringLiteral("mall"), Value(QStringLiteral("__x__")));
    shift(QStringLiteral("x5"), QStringLiteral("e"), QStringLiteral("mall"), Value(QStringLiteral("dLive")));
    EXPECT_EQ(branch(QStringLiteral("mall")), SessionCheck::notBlocked());
    EXPECT_FALSE(test::await(guard().isDeviceLive(kTenant, QString())));
    // The answer is a definite false and not an empty optional: an id that names no document is
    // known to be not live, which differs from a heartbeat that could not be read.
    EXPECT_EQ(test::await(guard().deviceLiveness(kTenant, QStringLiteral("a/b"))), std::optional<bool>(false));

    // A second live till fills it.
    device(QStringLiteral("dLive2"), Value(now() - 1'000));
    // This is the sixth open shift but only the second on a live device, which brings the count to
    // the limit of two.
    shift(QStringLiteral("x6"), QStringLiteral("f"), QStringLiteral("mall"), Value(QStringLiteral("dLive2")));
    EXPECT_EQ(branch(QStringLiteral("mall")), SessionCheck::branchFull(2, 2, false));
}

// The value is rounded down first and checked against 1 to 50 afterwards, and whatever fails the
// check becomes 3. So 50.9 becomes 50 and is accepted, while 0.5 becomes 0 and falls back to 3.
TEST(MaxOpenPosTest, RoundedDownThenRangeChecked)
{
    struct Case {
        const char* name;
        std::optional<Value> value;
        int expected;
    };
    // Text is not parsed, so "5" gives the default. NaN and infinity have to be turned away before
    // the conversion to an integer, which is undefined for them in C++.
    const Case cases[] = {
        {"absent", std::nullopt, 3},
        {"2.9", Value(2.9), 2},
        {"2", Value(2), 2},
        {"50", Value(50), 50},
        {"50.9", Value(50.9), 50},
        {"51", Value(51), 3},
        {"0", Value(0), 3},
        {"0.5", Value(0.5), 3},
        {"negative", Value(-4), 3},
        {"text", Value(QStringLiteral("5")), 3},
        {"NaN", Value(std::numeric_limits<double>::quiet_NaN()), 3},
        {"infinite", Value(std::numeric_limits<double>::infinity()), 3},
    };
    for (const Case& c : cases) {
        // An absent field is passed as a null pointer, which the function must accept.
        EXPECT_EQ(maxOpenPosFrom(c.value ? &*c.value : nullptr), c.expected) << c.name;
    }
}

// A failure is resolved differently at two levels. A failed query lets the cashier or the till
// through, so a till without a connection can still open, but a heartbeat that cannot be read
// counts as live.
TEST(MaxOpenPosTest, FailedReadsLetTheActionThrough)
{
    // Nothing listens on this port: the query fails, and a failed check never blocks.
    test::TestContainer test;
    // The store keeps a pointer to this and the guard a reference to the store. Locals are
    // destroyed in reverse order, so this order of declaration keeps each one alive for as long as
    // it is used.
    QNetworkAccessManager network;
    cloud::CloudSettings settings = cloud::CloudSettings::local(
        QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"), QStringLiteral("nowhere"));
    cloud::FirestoreDocumentStore store(settings, &network, nullptr);
    SessionGuard guard(store, test.clock());
    EXPECT_FALSE(test::await(guard.precheckCashier(QStringLiteral("c"), kThisDevice, kTenant)).blocked);
    EXPECT_FALSE(test::await(guard.precheckBranch(QStringLiteral("b"), kThisDevice, kTenant)).blocked);
    // The limit cannot be read either, and the default takes its place instead of an error or a
    // zero, which would leave no room for a till.
    EXPECT_EQ(test::await(guard.maxOpen(kTenant, QStringLiteral("b"))), kDefaultMaxOpenPos);
    // An unreadable heartbeat counts as live.
    EXPECT_TRUE(test::await(guard.isDeviceLive(kTenant, QStringLiteral("other"))));
}

}  // namespace
}  // namespace velbay
