// The rules of choosing a branch, without the picker: which branches are offered, when an open shift
// refuses one, and the time limit of the geofence gate.
#include "features/pos/branch_choice.h"

#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/fake_location.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// The id doubles as the name, so a case can describe a branch with one string. The coordinates are
// left alone, and the geofence test sets its own.
Branch branch(const char* id)
{
    Branch b;
    b.id = QString::fromLatin1(id);
    b.name = b.id;
    return b;
}

QStringList ids(const QList<Branch>& branches)
{
    QStringList out;
    for (const Branch& b : branches) {
        out.append(b.id);
    }
    return out;
}

// An empty branchId gives a shift that is open but names no branch, which one of the refusal cases
// relies on.
ShiftRow openShift(const char* branchId)
{
    ShiftRow shift;
    shift.id = QStringLiteral("s_") + QString::fromLatin1(branchId);
    shift.branchId = QString::fromLatin1(branchId);
    shift.status = QStringLiteral("open");
    return shift;
}

// The result is written through the reference when the task ends, so an empty optional means the
// check is still waiting. The optional must outlive the task.
QCoro::Task<> collect(QCoro::Task<GeofenceCheck> task, std::optional<GeofenceCheck>& into)
{
    into = co_await std::move(task);
}

}  // namespace

TEST(BranchChoice, TheCashiersListNarrowsTheActiveBranchesInTheirOrder)
{
    // The ids are deliberately out of order. A result that was sorted, or that followed the
    // cashier's list, would fail the "some" case: allowed b2, b3 must come back as b3, b2.
    const QList<Branch> active{branch("b3"), branch("b1"), branch("b2")};
    struct Case {
        const char* name;
        QStringList allowed;
        QStringList offered;
    };
    // An empty list means no restriction, while a list that matches nothing offers nothing: b9
    // alone gives an empty result, not every branch.
    const Case cases[] = {
        {"no list: every branch", {}, {"b3", "b1", "b2"}},
        {"some", {"b2", "b3"}, {"b3", "b2"}},
        {"one", {"b1"}, {"b1"}},
        {"only branches that are not active", {"b9"}, {}},
        {"a mix", {"b9", "b1"}, {"b1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(branchesOpenTo(active, c.allowed)), c.offered);
    }
}

TEST(BranchChoice, AShiftOpenAnywhereElseRefusesTheBranch)
{
    struct Case {
        const char* name;
        std::vector<ShiftRow> open;
        bool refused;
    };
    // One shift elsewhere is enough to refuse, even beside one at b1. A shift with an empty branch
    // id counts as elsewhere, because it does not equal b1.
    const Case cases[] = {
        {"no open shift", {}, false},
        {"open here: the cashier goes on with it", {openShift("b1")}, false},
        {"open at another branch", {openShift("b2")}, true},
        {"here and elsewhere", {openShift("b1"), openShift("b2")}, true},
        {"the cloud names no branch", {openShift("")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasShiftOpenElsewhere(c.open, QStringLiteral("b1")), c.refused);
    }
}

TEST(BranchChoice, AGeofenceCheckWithoutAnAnswerInTimeIsUnavailable)
{
    test::FakeClock clock;
    test::FakeLocation location;  // goes first: a read still hanging ends while the clock is there
    Branch mall = branch("b2");
    mall.geoLat = 30.0;
    mall.geoLng = 31.0;

    location.fix = test::FakeLocation::Fix::hang;
    std::optional<GeofenceCheck> result;
    collect(checkBranchGeofenceWithin(mall, location, clock, 5'000), result);
    test::settle();
    // One millisecond short of the 5'000 limit must leave the gate waiting, and the single
    // millisecond added next must end it.
    clock.advance(4'999);
    test::settle();
    EXPECT_FALSE(result.has_value());
    clock.advance(1);
    test::settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, GeofenceOutcome::unavailable);
    clock.advance(kPositionWaitMs);  // the check itself gives up on the position too
    test::settle();

    // An answer in time is the check's own.
    location.fix = test::FakeLocation::Fix::answer;
    // The position equals the branch's own coordinates, so the distance is zero and the check can
    // pass without a radius being set.
    location.position = {30.0, 31.0};
    // Without the reset, the earlier unavailable result would satisfy the has_value check below
    // before the second run had answered.
    result.reset();
    collect(checkBranchGeofenceWithin(mall, location, clock, 5'000), result);
    test::settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, GeofenceOutcome::ok);
}

}  // namespace velbay
