/*
 * Holds the container's non-template half: teardown, the mark that turns a provider cycle into an
 * error, and the checks read() and overrideProvider() run first.
 */
#include "core/state/container.h"

namespace velbay {

Container::~Container()
{
    // Set first, because m_instances still points at objects destroyed below; read() must throw
    // from here on.
    m_ending = true;
    while (!m_created.empty()) {
        // Pop before destroying, so an instance's destructor never sees itself in the list.
        auto newest = std::move(m_created.back());
        m_created.pop_back();
        newest.reset();
    }
}

Container::Making::Making(Container& container, const void* provider, const char* name)
    : m_container(container), m_provider(provider)
{
    // If A's factory reads B and B's reads A, A's second insert fails. Families are marked per
    // provider, so reading another key from the factory throws too.
    if (!m_container.m_making.insert(provider).second) {
        throw ContainerError(std::string("provider ") + name + " needs itself to be made");
    }
}

Container::Making::~Making()
{
    m_container.m_making.erase(m_provider);
}

void Container::checkOpen(const char* name) const
{
    if (m_ending) {
        throw ContainerError(std::string("provider ") + name + " read while the container ends");
    }
}

void Container::checkNotCreated(const void* provider, const char* name) const
{
    // A family counts as read once any key was requested.
    if (m_instances.contains(provider) || m_families.contains(provider)) {
        throw ContainerError(std::string("provider ") + name + " overridden after its first read");
    }
}

void Container::missing(const char* name)
{
    throw ContainerError(std::string("provider ") + name + " has no implementation; src/app or the test supplies one");
}

}  // namespace velbay
