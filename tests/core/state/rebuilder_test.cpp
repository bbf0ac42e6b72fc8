/*
 * Checks, on a fake clock, that work started for one state ends when that state or its owner goes.
 * Ticker starts a timer in a build and a lookup on each tick; a tenant change rebuilds it, which
 * replaces the timer and turns the guards of older lookups false. The later tests wait on a Loader
 * or sleep under a Lifetime and write the result into the caller's variables. Results that resume
 * through the event loop need test::settle() before they are read.
 */
#include "core/state/rebuilder.h"
#include "core/state/owned_wait.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

namespace velbay {
namespace {

class RebuiltTenant : public StateHolder<QString> {
public:
    void set(const QString& id) { setValue(id); }
};

// A service that ticks for the current tenant and looks something up after each tick.
class Ticker : public QObject {
public:
    // The callback given to m_builds reads m_tenant and m_clock, so both are declared, and
    // therefore initialised, before it. The rebuild() here is the first build; later ones come
    // from changes of the tenant.
    Ticker(RebuiltTenant& tenant, Clock& clock)
        : m_tenant(tenant), m_clock(clock), m_builds(this, [this](BuildScope& scope) { start(scope); })
    {
        m_builds.dependOn(tenant);
        m_builds.rebuild();
    }

    QStringList ticks;
    QStringList lookups;
    // Each entry refers to a local of its own suspended lookUp(), so it may be called only until
    // that lookup finishes.
    QList<std::function<void()>> pendingLookups;  // one per tick, answered by the test

    Rebuilder& builds() { return m_builds; }

private:
    void start(BuildScope& scope)
    {
        // A build without a tenant starts no timer, which is why 3000 ms pass in the test without
        // a tick.
        if (m_tenant.value().isEmpty()) {
            return;
        }
        const QString tenant = m_tenant.value();
        scope.startTimer(m_clock, 1000, true, [this, tenant] {
            ticks << tenant;
            lookUp(tenant);
        });
    }

    // Takes the tenant by value because the coroutine outlives the timer callback that starts it.
    // It runs at once up to co_await, so the pending entry exists as soon as the tick is over.
    QCoro::Task<> lookUp(QString tenant)
    {
        // Taken before the wait, so it stands for the build that started this lookup; after a
        // rebuild it tests false and the answer is dropped.
        const Guard alive = m_builds.guard();
        StateHolderBase answer;
        pendingLookups << [&answer] { emit answer.changed(); };
        co_await qCoro(&answer, &StateHolderBase::changed);
        if (!alive) {
            co_return;
        }
        lookups << tenant;
    }

    RebuiltTenant& m_tenant;
    Clock& m_clock;
    Rebuilder m_builds;
};

TEST(RebuilderTest, AChangeEndsTheOldBuildsTimersAndDropsItsLateResults)
{
    test::FakeClock clock;
    RebuiltTenant tenant;
    Ticker ticker(tenant, clock);
    clock.advance(3000);
    EXPECT_TRUE(ticker.ticks.isEmpty());

    tenant.set(QStringLiteral("a"));
    clock.advance(2000);
    EXPECT_EQ(ticker.ticks, QStringList({"a", "a"}));
    ASSERT_EQ(ticker.pendingLookups.size(), 2);

    tenant.set(QStringLiteral("b"));
    for (const auto& lateAnswerForA : ticker.pendingLookups) {
        lateAnswerForA();  // arrives after the rebuild: dropped
    }
    test::settle();
    EXPECT_TRUE(ticker.lookups.isEmpty());
    clock.advance(1000);
    EXPECT_EQ(ticker.ticks, QStringList({"a", "a", "b"}));  // one timer, no doubled ticks
    ASSERT_EQ(ticker.pendingLookups.size(), 3);
    ticker.pendingLookups.last()();
    test::settle();
    EXPECT_EQ(ticker.lookups, QStringList({"b"}));
    EXPECT_EQ(ticker.builds().buildCount(), 3);

    EXPECT_EQ(clock.activeTimers(), 1);
}

class Loader : public StateHolder<AsyncValue<QString>> {
public:
    void finish(const QString& value) { setValue(AsyncValue<QString>::ready(value)); }
    void fail(const QString& message) { setValue(AsyncValue<QString>::failed(message)); }
};

enum class Outcome { Value, TimedOut, Failed, Pending };

// Turns the way whenReady() ends into an Outcome. Most arguments are references, so what they name
// must live until the wait is over.
QCoro::Task<> waitInto(Loader& loader, Clock& clock, const Lifetime& owner, Outcome& outcome, QString& value)
{
    outcome = Outcome::Pending;
    try {
        value = co_await whenReady(loader, clock, 15'000, owner);
        outcome = Outcome::Value;
    } catch (const LoadTimeout&) {
        outcome = Outcome::TimedOut;
    } catch (const LoadFailed&) {
        outcome = Outcome::Failed;
    }
}

TEST(WhenReadyTest, ValueFailureOrTimeOut)
{
    struct Case {
        const char* name;
        std::function<void(Loader&, test::FakeClock&)> act;
        Outcome expected;
    };
    // The limit is 15'000 ms: a value at 14'999 counts. Where the value and the limit meet,
    // whichever came first decides, even with no event loop turn between the two.
    const std::vector<Case> cases{
        {"loads in time", [](Loader& l, test::FakeClock& c) { c.advance(14'999), l.finish("x"); }, Outcome::Value},
        {"fails", [](Loader& l, test::FakeClock&) { l.fail("broken"); }, Outcome::Failed},
        {"never answers", [](Loader&, test::FakeClock& c) { c.advance(15'000); }, Outcome::TimedOut},
        {"answers too late", [](Loader& l, test::FakeClock& c) { c.advance(15'000), l.finish("x"); },
         Outcome::TimedOut},
        {"loads in the same turn as the time-out",
         [](Loader& l, test::FakeClock& c) { l.finish("x"), c.advance(15'000); }, Outcome::Value},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::FakeClock clock;
        Loader loader;
        Lifetime owner;
        Outcome outcome = Outcome::Pending;
        QString value;
        waitInto(loader, clock, owner, outcome, value);
        EXPECT_EQ(outcome, Outcome::Pending);
        testCase.act(loader, clock);
        test::settle();
        EXPECT_EQ(outcome, testCase.expected);
        EXPECT_EQ(clock.activeTimers(), 0);
    }

    test::FakeClock clock;
    Loader ready;
    ready.finish(QStringLiteral("at once"));
    Lifetime owner;
    Outcome outcome = Outcome::Pending;
    QString value;
    waitInto(ready, clock, owner, outcome, value);
    test::settle();
    EXPECT_EQ(outcome, Outcome::Value);
    EXPECT_EQ(value, "at once");
}

QCoro::Task<> sleepThenMark(Clock& clock, const Lifetime& owner, bool& woke)
{
    co_await sleepFor(clock, 1'000, owner);
    woke = true;
}

TEST(OwnedWaitTest, AWaitEndsWithItsOwnerAtOnce)
{
    test::FakeClock clock;
    bool woke = false;
    auto owner = std::make_unique<Lifetime>();
    sleepThenMark(clock, *owner, woke);
    Loader loader;
    Outcome outcome = Outcome::Pending;
    QString value;
    waitInto(loader, clock, *owner, outcome, value);
    // sleepFor() returns normally when its owner goes, so woke turns true, while whenReady()
    // throws LoadFailed.
    owner.reset();  // no event loop turn needed: both flows are done before this line returns
    EXPECT_TRUE(woke);
    EXPECT_EQ(outcome, Outcome::Failed);
    EXPECT_EQ(clock.activeTimers(), 0);

    Lifetime live;
    woke = false;
    sleepThenMark(clock, live, woke);
    // 999 + 1 = 1000 ms: the sleep must last the full second and end exactly there.
    clock.advance(999);
    test::settle();
    EXPECT_FALSE(woke);
    clock.advance(1);
    test::settle();
    EXPECT_TRUE(woke);
}

}  // namespace
}  // namespace velbay
