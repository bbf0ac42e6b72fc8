// The geofence decision and the location flow around it, with a fake location service and a fake clock.
#include "features/pos/geofence.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/fake_location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velbay {
namespace {

// NaN compares false with every number, so a check written as "reject when beyond the limit" would
// let it through. The rows below put it in a position, a radius and a bound to hold the judge to
// refusing in all three places.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Leaves the four box bounds unset, so the centre and radius decide. With no radius given
// geoRadiusM stays empty, and the judge has to fall back to the default.
Branch centreBranch(double lat, double lng, std::optional<double> radius = std::nullopt)
{
    Branch branch;
    branch.id = QStringLiteral("b1");
    branch.name = QStringLiteral("Downtown");
    branch.geoLat = lat;
    branch.geoLng = lng;
    branch.geoRadiusM = radius;
    return branch;
}

// Leaves the centre and the radius unset, so an answer for this branch can come from the four
// bounds alone.
Branch boxBranch(double minLat, double maxLat, double minLng, double maxLng)
{
    Branch branch;
    branch.id = QStringLiteral("b2");
    branch.name = QStringLiteral("Mall");
    branch.geoMinLat = minLat;
    branch.geoMaxLat = maxLat;
    branch.geoMinLng = minLng;
    branch.geoMaxLng = maxLng;
    return branch;
}

// Lets a plain test function start a coroutine and look at its result later. QCoro tasks start at
// once, and this one writes to the caller's optional when it ends, so an empty optional means the
// flow is still waiting. The optional is held by reference and must outlive the wait.
QCoro::Task<> collectGeofence(QCoro::Task<GeofenceCheck> task, std::optional<GeofenceCheck>& into)
{
    into = co_await std::move(task);
}

TEST(GeofenceDistanceTest, HaversineOnTheTillsSphere)
{
    // One degree of longitude on the equator of a sphere of radius 6378137 m.
    EXPECT_NEAR(distanceBetweenM(0, 0, 0, 1), 6378137.0 * M_PI / 180.0, 1e-6);
    // Identical points must give zero and nothing close to it, because a till standing on the
    // centre reports this number.
    EXPECT_DOUBLE_EQ(distanceBetweenM(30.0444, 31.2357, 30.0444, 31.2357), 0.0);
    // Swapping the two points may change only the rounding, hence a tolerance instead of plain
    // equality.
    EXPECT_NEAR(distanceBetweenM(30.0444, 31.2357, 30.0626, 31.2497),
                distanceBetweenM(30.0626, 31.2497, 30.0444, 31.2357), 1e-9);
    // The NaN has to come out of the formula as NaN. Turned into a number on the way, it could
    // pass a radius comparison.
    EXPECT_TRUE(std::isnan(distanceBetweenM(kNaN, 31.0, 30.0, 31.0)));
}

TEST(GeofenceJudgeTest, TableOfPositions)
{
    const GeoPosition centre{30.0444, 31.2357};
    const GeoPosition east{30.0444, 31.2367};  // about 96 m east of the centre
    // Measured with the function under test instead of written as 96, so the radius rows sit
    // exactly on the edge: a radius equal to this distance is ok, one metre less is outside. A
    // rounded constant could land on either side.
    const double eastDistance = distanceBetweenM(east.latitude, east.longitude, centre.latitude, centre.longitude);
    Branch boxAndCentre = boxBranch(30.0, 30.1, 31.2, 31.3);
    boxAndCentre.geoLat = 10.0;  // a centre far away: the box still decides
    boxAndCentre.geoLng = 10.0;
    // One missing bound makes the box unusable. The position tried against it, 30.09 by 31.29,
    // lies within the three bounds that remain but kilometres from the centre, so the expected
    // outside can only come from the centre and its default radius.
    Branch threeBounds = boxBranch(30.0, 30.1, 31.2, 31.3);
    threeBounds.geoMaxLng.reset();
    threeBounds.geoLat = centre.latitude;
    threeBounds.geoLng = centre.longitude;

    struct Case {
        const char* name;
        Branch branch;
        GeoPosition position;
        GeofenceOutcome expected;
    };
    // In the default radius row the position is 0.0023 degrees of longitude east of the centre. At
    // this latitude that is about 222 m, which is beyond 150 m. Box bounds are inclusive, as the
    // corner row shows, while a NaN in a bound or a position gives outside.
    const Case cases[] = {
        {"centre, at the centre", centreBranch(centre.latitude, centre.longitude), centre, GeofenceOutcome::ok},
        {"centre, default radius 150 m",
         centreBranch(centre.latitude, centre.longitude),
         {30.0444, 31.2380},
         GeofenceOutcome::outside},
        {"centre, exactly at the radius", centreBranch(centre.latitude, centre.longitude, eastDistance), east,
         GeofenceOutcome::ok},
        {"centre, a metre beyond the radius", centreBranch(centre.latitude, centre.longitude, eastDistance - 1), east,
         GeofenceOutcome::outside},
        {"centre, NaN position",
         centreBranch(centre.latitude, centre.longitude),
         {kNaN, 31.2357},
         GeofenceOutcome::outside},
        {"centre, NaN radius", centreBranch(centre.latitude, centre.longitude, kNaN), centre, GeofenceOutcome::outside},
        {"box, inside", boxBranch(30.0, 30.1, 31.2, 31.3), {30.05, 31.25}, GeofenceOutcome::ok},
        {"box, north of it", boxBranch(30.0, 30.1, 31.2, 31.3), {30.2, 31.25}, GeofenceOutcome::outside},
        {"box, west of it", boxBranch(30.0, 30.1, 31.2, 31.3), {30.05, 31.1}, GeofenceOutcome::outside},
        {"box, on the boundary corner", boxBranch(30.0, 30.1, 31.2, 31.3), {30.1, 31.2}, GeofenceOutcome::ok},
        {"box, NaN position", boxBranch(30.0, 30.1, 31.2, 31.3), {30.05, kNaN}, GeofenceOutcome::outside},
        {"box, NaN bound", boxBranch(kNaN, 30.1, 31.2, 31.3), {30.05, 31.25}, GeofenceOutcome::outside},
        {"box wins over a centre", boxAndCentre, {30.05, 31.25}, GeofenceOutcome::ok},
        {"three bounds: the centre decides", threeBounds, {30.09, 31.29}, GeofenceOutcome::outside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judgeGeofence(c.branch, c.position).outcome, c.expected) << c.name;
    }
}

// A box has no radius of its own, so the check reports one made from its shape. The centre is the
// middle of the bounds, 30.05 by 31.25, and the radius runs from there to a corner. The position
// tried is the south-west corner, so the distance and the radius come out the same.
TEST(GeofenceJudgeTest, BoxReportsDistanceToItsCentreAndHalfItsDiagonal)
{
    const Branch box = boxBranch(30.0, 30.1, 31.2, 31.3);
    const GeofenceCheck check = judgeGeofence(box, {30.0, 31.2});
    // Both optionals are dereferenced below, and reading an empty one is undefined, so the test
    // has to stop here when either is missing.
    ASSERT_TRUE(check.distanceM && check.radiusM);
    EXPECT_DOUBLE_EQ(*check.radiusM, distanceBetweenM(30.05, 31.25, 30.0, 31.2));
    EXPECT_DOUBLE_EQ(*check.distanceM, distanceBetweenM(30.0, 31.2, 30.05, 31.25));
}

class GeofenceFlowTest : public ::testing::Test {
protected:
    // Runs the whole flow to its end in one call. It suits only flows that finish without the
    // clock moving: a flow still waiting fails the expectation and yields a default check. The
    // result is a local that the coroutine writes to, so the flow must be over before this
    // returns.
    GeofenceCheck check(const Branch& branch)
    {
        std::optional<GeofenceCheck> result;
        collectGeofence(checkBranchGeofence(branch, location, clock), result);
        test::settle();
        EXPECT_TRUE(result.has_value());
        return result.value_or(GeofenceCheck{});
    }

    test::FakeLocation location;
    test::FakeClock clock;
    // The radius is 200 and not the default 150, so a reported 200 shows that the branch's own
    // value was used.
    const Branch downtown = centreBranch(30.0444, 31.2357, 200);
};

// A latitude without a longitude is no centre, and with no box either the branch counts as having
// no geofence. The answer is then ok, with neither a distance nor a radius.
TEST_F(GeofenceFlowTest, NoGeofenceNeverTouchesTheLocationService)
{
    Branch onlyLatitude;
    onlyLatitude.name = QStringLiteral("Half");
    onlyLatitude.geoLat = 30.0;
    // With the service off, a flow that consulted it would answer unavailable, so the expected ok
    // shows the early exit was taken. The two counters confirm it.
    location.serviceEnabled = false;
    EXPECT_EQ(check(onlyLatitude), (GeofenceCheck{GeofenceOutcome::ok, std::nullopt, std::nullopt}));
    EXPECT_EQ(location.positionReads, 0);
    EXPECT_EQ(location.permissionRequests, 0);
}

TEST_F(GeofenceFlowTest, InsideAndOutsideFromTheCurrentPosition)
{
    location.position = {30.0444, 31.2357};
    GeofenceCheck inside = check(downtown);
    EXPECT_EQ(inside.outcome, GeofenceOutcome::ok);
    EXPECT_EQ(inside.radiusM, 200.0);
    EXPECT_EQ(inside.distanceM, 0.0);

    // The latitude moves by 0.0156 degrees, about 1.7 km, far beyond the 200 m radius.
    location.position = {30.06, 31.2357};
    EXPECT_EQ(check(downtown).outcome, GeofenceOutcome::outside);
}

TEST_F(GeofenceFlowTest, ServiceOffPermissionAndFailedReads)
{
    struct Case {
        const char* name;
        bool serviceEnabled;
        LocationPermission permission;
        LocationPermission afterRequest;
        test::FakeLocation::Fix fix;
        GeofenceOutcome expected;
        int requests;
    };
    using P = LocationPermission;
    using F = test::FakeLocation::Fix;
    // The rows follow the order of the flow: service, permission, position. The service row has
    // its permission granted, so only the service can explain its outcome. A plain denial is asked
    // about once and the second answer counts, while a denial for ever and an undetermined state
    // cause no request.
    const Case cases[] = {
        {"service off", false, P::whileInUse, P::denied, F::answer, GeofenceOutcome::unavailable, 0},
        {"denied, refused again", true, P::denied, P::denied, F::answer, GeofenceOutcome::denied, 1},
        {"denied, then granted", true, P::denied, P::whileInUse, F::answer, GeofenceOutcome::ok, 1},
        {"denied, then denied for ever", true, P::denied, P::deniedForever, F::answer, GeofenceOutcome::denied, 1},
        {"denied for ever is not asked again", true, P::deniedForever, P::whileInUse, F::answer,
         GeofenceOutcome::denied, 0},
        {"undetermined goes on", true, P::undetermined, P::denied, F::answer, GeofenceOutcome::ok, 0},
        {"granted always", true, P::always, P::denied, F::answer, GeofenceOutcome::ok, 0},
        {"position read fails", true, P::whileInUse, P::denied, F::fail, GeofenceOutcome::unavailable, 0},
    };
    for (const Case& c : cases) {
        // A new fake for each row starts the request counter at zero. With the fixture's shared
        // one, the counts would add up across rows.
        test::FakeLocation fake;
        fake.serviceEnabled = c.serviceEnabled;
        fake.permission = c.permission;
        fake.permissionAfterRequest = c.afterRequest;
        fake.fix = c.fix;
        fake.position = {30.0444, 31.2357};
        std::optional<GeofenceCheck> result;
        collectGeofence(checkBranchGeofence(downtown, fake, clock), result);
        test::settle();
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(result->outcome, c.expected) << c.name;
        // The radius comes from the branch, so it is reported even when no position was obtained.
        // The distance needs a position and stays empty in the refused and unavailable rows.
        EXPECT_EQ(result->radiusM, 200.0) << c.name;
        if (c.expected != GeofenceOutcome::ok) {
            EXPECT_FALSE(result->distanceM.has_value()) << c.name;
        }
        EXPECT_EQ(fake.permissionRequests, c.requests) << c.name;
    }
}

TEST_F(GeofenceFlowTest, APositionThatNeverComesIsUnavailableAfterFifteenSeconds)
{
    location.fix = test::FakeLocation::Fix::hang;
    std::optional<GeofenceCheck> result;
    collectGeofence(checkBranchGeofence(centreBranch(30.0, 31.0), location, clock), result);
    // Lets the flow run up to its wait before the clock moves. Time advanced earlier would not
    // count towards a timer that has not started.
    test::settle();
    // One millisecond short of the limit the flow must still be waiting, and the single
    // millisecond added afterwards must end it. Together the two steps pin the limit exactly.
    clock.advance(kPositionWaitMs - 1);
    test::settle();
    EXPECT_FALSE(result.has_value());
    clock.advance(1);
    test::settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (GeofenceCheck{GeofenceOutcome::unavailable, std::nullopt, Branch::kDefaultGeoRadiusM}));
    // The late answer of the platform finds nobody waiting.
    location.release();
    test::settle();
    // Once the wait is over and the late answer has come in, no timer may stay behind on the
    // clock.
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(GeofenceOutcomeTest, TextForm)
{
    EXPECT_EQ(geofenceOutcomeText(GeofenceOutcome::ok), QStringLiteral("GeofenceOutcome.ok"));
    EXPECT_EQ(geofenceOutcomeText(GeofenceOutcome::unavailable), QStringLiteral("GeofenceOutcome.unavailable"));
}

}  // namespace
}  // namespace velbay
