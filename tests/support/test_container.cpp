#include "support/test_container.h"

#include "core/db/app_database_provider.h"

namespace velbay::test {

TestContainer::TestContainer() : m_container(std::make_unique<Container>())
{
    m_container->overrideProvider(preferencesProvider,
                                  [this](Container&) { return std::make_unique<Preferences>(preferencesPath()); });
    m_container->overrideProvider(clockProvider,
                                  [](Container&) -> std::unique_ptr<Clock> { return std::make_unique<FakeClock>(); });
    m_container->overrideProvider(appDatabaseProvider,
                                  [this](Container&) { return std::make_unique<AppDatabase>(m_directory.path()); });
    m_container->overrideProvider(
        clipboardProvider, [](Container&) -> std::unique_ptr<Clipboard> { return std::make_unique<FakeClipboard>(); });
    m_clock = &static_cast<FakeClock&>(m_container->read(clockProvider));
}

TestContainer::~TestContainer() = default;

}  // namespace velbay::test
