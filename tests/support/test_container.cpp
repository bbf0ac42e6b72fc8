#include "support/test_container.h"

namespace velbay::test {

TestContainer::TestContainer() : m_container(std::make_unique<Container>())
{
    m_container->overrideProvider(preferencesProvider, [this](Container&) {
        return std::make_unique<Preferences>(preferencesPath());
    });
    m_container->overrideProvider(clockProvider, [](Container&) -> std::unique_ptr<Clock> {
        return std::make_unique<FakeClock>();
    });
    m_clock = &static_cast<FakeClock&>(m_container->read(clockProvider));
}

TestContainer::~TestContainer() = default;

}  // namespace velbay::test
