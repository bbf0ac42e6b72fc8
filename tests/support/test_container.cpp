/*
 * Builds a container whose preferences, clock, database and clipboard are test versions, and
 * rebuilds it over the same temporary folder on restart.
 */
#include "support/test_container.h"

#include "core/db/app_database_provider.h"

namespace velbay::test {

TestContainer::TestContainer()
{
    makeContainer();
}

TestContainer::~TestContainer() = default;

void TestContainer::restart()
{
    // Time goes on across the restart, as it does for a real till.
    const std::int64_t now = m_clock->nowMs();
    // This pointer looks into the container, so it is cleared before the container that owns the
    // clock ends.
    m_clock = nullptr;
    m_container.reset();
    makeContainer();
    m_clock->set(now);
}

void TestContainer::makeContainer()
{
    m_container = std::make_unique<Container>();
    m_container->overrideProvider(preferencesProvider,
                                  [this](Container&) { return std::make_unique<Preferences>(preferencesPath()); });
    m_container->overrideProvider(clockProvider,
                                  [](Container&) -> std::unique_ptr<Clock> { return std::make_unique<FakeClock>(); });
    m_container->overrideProvider(appDatabaseProvider,
                                  [this](Container&) { return std::make_unique<AppDatabase>(m_directory.path()); });
    m_container->overrideProvider(
        clipboardProvider, [](Container&) -> std::unique_ptr<Clipboard> { return std::make_unique<FakeClipboard>(); });
    // The cast holds because the override above makes a FakeClock; this read also creates the
    // clock, so its override cannot wait until later.
    m_clock = &static_cast<FakeClock&>(m_container->read(clockProvider));
}

}  // namespace velbay::test
