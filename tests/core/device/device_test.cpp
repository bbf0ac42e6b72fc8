// The device id, registration on branch choice and the 30 s heartbeat, against the emulator.
#include "core/device/device_heartbeat.h"
#include "core/device/device_liveness.h"
#include "core/platform/device_platform.h"
#include "core/utils/ids.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

#include <limits>

namespace velbay {
namespace {

using cloud::Value;

// With the preference blanked, the first DeviceIdentity has to make an id and store it; a second
// one on the same preferences has to return that same id.
TEST(DeviceIdTest, MadeOnceAndKept)
{
    test::TestContainer first;
    first.preferences().setString(DeviceIdentity::kPreferenceKey, QString());
    const QString id = DeviceIdentity(first.preferences()).id();
    // A ULID has 26 characters, the leading ones holding its creation time, so both the length and
    // a readable time are checked.
    EXPECT_EQ(id.size(), 26);
    EXPECT_GE(ulidTimestampMs(id), 0);
    EXPECT_EQ(DeviceIdentity(first.preferences()).id(), id);
    EXPECT_EQ(first.preferences().string(DeviceIdentity::kPreferenceKey), id);
}

TEST(DeviceLivenessTest, LastSeenAtRules)
{
    // Builds a device document with or without lastSeenAt. The exists flag is separate from the
    // data, so the last case can hold a valid time in a document that does not exist and still
    // expect no value.
    const auto snapshot = [](std::optional<Value> lastSeenAt, bool exists = true) {
        cloud::DocumentSnapshot device;
        device.exists = exists;
        if (lastSeenAt) {
            device.data.emplace(QStringLiteral("lastSeenAt"), *lastSeenAt);
        }
        return device;
    };
    EXPECT_EQ(lastSeenAtMs(snapshot(Value(1000))), 1000);
    // Fractions are cut off, not rounded. Text, NaN and 1e300, which no 64-bit integer can hold,
    // give no value instead of a wrong time.
    EXPECT_EQ(lastSeenAtMs(snapshot(Value(1000.9))), 1000);
    EXPECT_FALSE(lastSeenAtMs(snapshot(Value(QStringLiteral("1000")))));
    EXPECT_FALSE(lastSeenAtMs(snapshot(Value(std::numeric_limits<double>::quiet_NaN()))));
    EXPECT_FALSE(lastSeenAtMs(snapshot(Value(1e300))));
    EXPECT_FALSE(lastSeenAtMs(snapshot(std::nullopt)));
    EXPECT_FALSE(lastSeenAtMs(snapshot(Value(1000), false)));
}

TEST(DeviceLivenessTest, LiveOnlyWithinTheWindowAndAFewMinutesOfClockAhead)
{
    constexpr std::int64_t now = 1'700'000'000'000;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    // The window is half open: an age of 89,999 ms is live, 90,000 is not. Ahead of the clock,
    // 300,000 ms still counts as live and one more does not. The rows with extreme values need a
    // comparison that cannot overflow, because most minus least does not fit in 64 bits.
    const struct {
        std::int64_t lastSeenAt;
        std::int64_t now;
        bool live;
    } cases[] = {
        {0, 89'999, true},
        {0, 90'000, false},
        {now, now, true},
        {now - 89'999, now, true},
        {now - 90'000, now, false},
        {now + 5 * 60'000, now, true},       // a clock a few minutes ahead
        {now + 5 * 60'000 + 1, now, false},  // further ahead is no heartbeat
        {most, now, false},                  // far future: was live for ever
        {least, now, false},                 // now - lastSeenAt overflowed
        {most, least, false},
        {least, most, false},
        {most, most, true},
        {least, least, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isLiveAt(c.lastSeenAt, c.now), c.live) << c.lastSeenAt << " at " << c.now;
    }
}

TEST(DeviceNameTest, BranchNameAfterTheMiddleDot)
{
    EXPECT_EQ(DeviceRegistry::deviceName(QStringLiteral("Downtown")), QStringLiteral("POS \u00B7 Downtown"));
    // Without a branch name the separator goes too, so no dot trails behind.
    EXPECT_EQ(DeviceRegistry::deviceName(QString()), QStringLiteral("POS"));
}

// Gives the device a fixed id, so the tests know the path of the document that the heartbeat and
// the registration write. The clock is moved by hand while writes reach the emulator in real time,
// so stored data is checked after a waitUntil.
class DeviceCloudTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // GTEST_SKIP in the base SetUp would only return from that function, so this one has to
        // look for itself before it uses m_cloud.
        if (IsSkipped()) {
            return;
        }
        m_cloud->preferences().setString(DeviceIdentity::kPreferenceKey, kDevice);
    }

    cloud::DocumentSnapshot deviceDocument(const QString& tenant = QStringLiteral("t1"))
    {
        return m_cloud->get(QStringLiteral("tenants/") + tenant + QStringLiteral("/devices/") + kDevice);
    }
    // Gives no value while the document or its time is missing, so it can be polled before the
    // first write has landed.
    std::optional<std::int64_t> seenAt(const QString& tenant = QStringLiteral("t1"))
    {
        return lastSeenAtMs(deviceDocument(tenant));
    }

    const QString kDevice = QStringLiteral("01HDEVICE00000000000000000");
};

TEST_F(DeviceCloudTest, HeartbeatEveryThirtySecondsWithTheSyncStatus)
{
    // The sync engine's own status, as its engine reports to it.
    auto& status = m_cloud->container().read(syncStatusProvider);
    // Reported before a tenant is set, so the first beat already carries 4 pending, 1 terminal
    // error and the backing-off state.
    status.reportPending(4);
    status.reportTerminalCount(1);
    status.reportBackingOff(QStringLiteral("unavailable"), m_cloud->clock().nowMs() + 5'000);
    // An earlier sync time stays when the status knows none.
    m_cloud->put(QStringLiteral("tenants/t1/devices/") + kDevice, {{QStringLiteral("lastSyncedAt"), Value(123)}});
    auto& session = m_cloud->container().read(posSessionProvider);
    auto& heartbeat = m_cloud->container().read(deviceHeartbeatProvider);
    EXPECT_EQ(heartbeat.beatsStarted(), 0);  // no tenant: no beat and no timer
    EXPECT_EQ(m_cloud->clock().activeTimers(), 0);

    session.setTenant(QStringLiteral("t1"));
    // The clock moves only through advance, so the time read here is still the time of the beat
    // that setTenant started.
    const std::int64_t first = m_cloud->clock().nowMs();
    ASSERT_TRUE(test::waitUntil([&] { return seenAt() == first; }));
    const auto document = deviceDocument();
    EXPECT_EQ(*document.field(QStringLiteral("syncState")), Value(QStringLiteral("backingOff")));
    EXPECT_EQ(*document.field(QStringLiteral("syncPending")), Value(4));
    EXPECT_EQ(*document.field(QStringLiteral("syncTerminalErrors")), Value(1));
    EXPECT_EQ(*document.field(QStringLiteral("platform")), Value(devicePlatform()));
    EXPECT_EQ(*document.field(QStringLiteral("lastSyncedAt")), Value(123));
    EXPECT_EQ(document.field(QStringLiteral("branchId")), nullptr);  // a tenant alone registers nothing

    // One millisecond short of the period no second beat may start. The new status is reported in
    // this gap and the beat at 30,000 ms has to carry it, which shows that the status is read at
    // each beat and not once at the start.
    m_cloud->clock().advance(29'999);
    EXPECT_EQ(heartbeat.beatsStarted(), 1);
    status.reportIdle(777);
    m_cloud->clock().advance(1);
    EXPECT_EQ(heartbeat.beatsStarted(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return seenAt() == first + 30'000; }));
    EXPECT_EQ(*deviceDocument().field(QStringLiteral("lastSyncedAt")), Value(777));
    EXPECT_EQ(*deviceDocument().field(QStringLiteral("syncState")), Value(QStringLiteral("idle")));

    // A change of the session restarts the beat with a first beat of its own and one timer only.
    session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    EXPECT_EQ(heartbeat.beatsStarted(), 3);
    // A timer left over from before the branch choice would fire in this step too and bring the
    // count to 5.
    m_cloud->clock().advance(30'000);
    EXPECT_EQ(heartbeat.beatsStarted(), 4);

    // Without a tenant the beat stops.
    session.setTenant(QString());
    // Two full periods pass, so a timer still running would have added beats.
    m_cloud->clock().advance(60'000);
    EXPECT_EQ(heartbeat.beatsStarted(), 4);
    test::waitUntil([] { return false; }, 200);  // let the writes in flight land
}

TEST_F(DeviceCloudTest, RegistrationOnBranchChoice)
{
    auto& session = m_cloud->container().read(posSessionProvider);
    auto& registration = m_cloud->container().read(deviceRegistrationProvider);
    session.setTenant(QStringLiteral("t1"));
    // A tenant without a branch has nothing to register: the state is a finished false, not a
    // loading one.
    EXPECT_EQ(registration.value(), AsyncValue<bool>::ready(false));

    session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    // Waits for loading to end whatever the outcome; the next line then demands success.
    ASSERT_TRUE(test::waitUntil([&] { return !registration.value().isLoading(); }));
    EXPECT_EQ(registration.value(), AsyncValue<bool>::ready(true));
    auto document = deviceDocument();
    EXPECT_EQ(*document.field(QStringLiteral("name")), Value(QStringLiteral("POS \u00B7 Downtown")));
    EXPECT_EQ(*document.field(QStringLiteral("branchId")), Value(QStringLiteral("b1")));
    EXPECT_EQ(*document.field(QStringLiteral("kind")), Value(QStringLiteral("pos")));
    EXPECT_EQ(*document.field(QStringLiteral("hasKitchenPrinter")), Value(true));
    EXPECT_EQ(lastSeenAtMs(document), m_cloud->clock().nowMs());

    m_cloud->clock().advance(5'000);
    // Choosing another branch rewrites the same document: the branch id changes, and the empty
    // branch name brings back the plain name.
    session.selectBranch(QStringLiteral("b2"), QString());
    ASSERT_TRUE(test::waitUntil([&] { return registration.value().isReady(); }));
    document = deviceDocument();
    EXPECT_EQ(*document.field(QStringLiteral("name")), Value(QStringLiteral("POS")));
    EXPECT_EQ(*document.field(QStringLiteral("branchId")), Value(QStringLiteral("b2")));
}

}  // namespace
}  // namespace velbay
