/*
 * Exercises the container that builds objects on first read and the holder that reports value
 * changes. Providers describe how to make a recorder, and each recorder writes its making and
 * ending to one shared log, so a test can compare the whole lifetime order at once. Factories may
 * read other providers from the container, which is how dependencies, overrides and loops come
 * into play. The last test stands apart and uses no container.
 */
#include "core/state/container.h"
#include "core/state/state_holder.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velbay {
namespace {

// Records its creation and destruction in a shared log, so tests can see the order.
struct Recorder {
    // Inside the body, plain name is the parameter, which has already been moved from, so the log
    // line has to use this->name.
    Recorder(QStringList& log, QString name) : log(log), name(std::move(name)) { log << "make " + this->name; }
    ~Recorder() { log << "end " + name; }
    QStringList& log;
    QString name;
};

// Shared by the factories below, which capture nothing. It has to outlive the recorders, since
// their destructors still write to it.
QStringList g_log;

const Provider<Recorder> baseProvider{"baseProvider",
                                      [](Container&) { return std::make_unique<Recorder>(g_log, "base"); }};
// The base is read before the dependent is built, so it is finished first and must also end last.
const Provider<Recorder> dependentProvider{"dependentProvider", [](Container& c) {
                                               c.read(baseProvider);
                                               return std::make_unique<Recorder>(g_log, "dependent");
                                           }};
const FamilyProvider<Recorder, QString> branchRecorderProvider{
    "branchRecorderProvider",
    [](Container&, const QString& branch) { return std::make_unique<Recorder>(g_log, "branch " + branch); }};
// Has no factory, so reading it fails unless an override supplies one.
const Provider<Recorder> unwiredProvider{"unwiredProvider"};
extern const Provider<Recorder> loopProvider;
// Its factory reads the same provider again before making anything. The container has to notice
// that re-entry, or the recursion would not end.
const Provider<Recorder> loopProvider{"loopProvider", [](Container& c) {
                                          c.read(loopProvider);
                                          return std::make_unique<Recorder>(g_log, "loop");
                                      }};

class ContainerTest : public ::testing::Test {
protected:
    // The log is global and would otherwise carry lines over from the previous test.
    void SetUp() override { g_log.clear(); }
};

TEST_F(ContainerTest, MakesOnFirstReadOnceAndEndsNewestFirst)
{
    {
        // The container lives in its own block so that its destructor has written the "end" lines
        // before the log is compared.
        Container container;
        EXPECT_TRUE(g_log.isEmpty());
        Recorder& first = container.read(dependentProvider);
        EXPECT_EQ(&first, &container.read(dependentProvider));
        container.read(branchRecorderProvider, QStringLiteral("a"));
        container.read(branchRecorderProvider, QStringLiteral("b"));
        EXPECT_EQ(&container.read(branchRecorderProvider, QStringLiteral("a")),
                  &container.read(branchRecorderProvider, QStringLiteral("a")));
    }
    // Four makes for all those reads show that repeats return the existing object. Ending runs in
    // exact reverse, so the dependent goes while its base still exists.
    EXPECT_EQ(g_log, QStringList({"make base", "make dependent", "make branch a", "make branch b", "end branch b",
                                  "end branch a", "end dependent", "end base"}));
}

TEST_F(ContainerTest, OverridesReplaceTheFactoryOnlyBeforeTheFirstRead)
{
    Container container;
    container.overrideProvider(baseProvider, [](Container&) { return std::make_unique<Recorder>(g_log, "fake"); });
    container.overrideProvider(branchRecorderProvider, [](Container&, const QString& key) {
        return std::make_unique<Recorder>(g_log, "fake " + key);
    });
    // Reading the dependent also makes the base through the override, so the next line finds the
    // fake already in place.
    EXPECT_EQ(container.read(dependentProvider).name, "dependent");
    EXPECT_EQ(container.read(baseProvider).name, "fake");
    EXPECT_EQ(container.read(branchRecorderProvider, QStringLiteral("x")).name, "fake x");
    EXPECT_THROW(container.overrideProvider(baseProvider, {}), ContainerError);
    // One created key, "x", is enough to close the whole family to overrides.
    EXPECT_THROW(container.overrideProvider(branchRecorderProvider, {}), ContainerError);
}

TEST_F(ContainerTest, MisuseIsReportedNotHidden)
{
    Container container;
    EXPECT_THROW(container.read(unwiredProvider), ContainerError);
    EXPECT_THROW(container.read(loopProvider), ContainerError);
    // This override is accepted because the failed read above created nothing. A factory that
    // returns null is then reported as an error instead of handing out a reference to no object.
    container.overrideProvider(unwiredProvider, [](Container&) { return std::unique_ptr<Recorder>(); });
    EXPECT_THROW(container.read(unwiredProvider), ContainerError);
    // A failed make leaves nothing behind: a later read tries again.
    EXPECT_FALSE(container.isCreated(unwiredProvider));
}

class Counter : public StateHolder<int> {
public:
    void set(int next) { setValue(next); }
};

TEST(StateHolderTest, NotifiesOnlyRealChanges)
{
    Counter counter;
    QList<int> seen;
    QObject::connect(&counter, &StateHolderBase::changed, [&] { seen << counter.value(); });
    counter.set(1);
    counter.set(1);
    counter.set(2);
    // Three sets give two notifications because the second 1 equals the current value. The handler
    // reads the holder, so this also shows that the new value is stored before the signal goes
    // out.
    EXPECT_EQ(seen, QList<int>({1, 2}));
}

}  // namespace
}  // namespace velbay
