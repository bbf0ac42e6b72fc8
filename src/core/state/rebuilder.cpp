#include "core/state/rebuilder.h"

namespace velbay {

BuildScope::~BuildScope()
{
    end();
    // Kept things go newest first, like the container's services.
    while (!m_kept.empty()) {
        auto newest = std::move(m_kept.back());
        m_kept.pop_back();
        newest.reset();
    }
}

void BuildScope::startTimer(Clock& clock, std::int64_t intervalMs, bool repeating, std::function<void()> callback)
{
    // The guard keeps a callback that is already due from running for an ended build.
    keep(clock.startTimer(intervalMs, repeating, [alive = Guard(this), callback = std::move(callback)] {
        if (alive) {
            callback();
        }
    }));
}

Rebuilder::Rebuilder(QObject* owner, Build build) : m_owner(owner), m_build(std::move(build)) {}

Rebuilder::~Rebuilder()
{
    for (const auto& connection : m_connections) {
        QObject::disconnect(connection);
    }
    if (m_current) {
        m_current->end();
        delete m_current.data();
    }
}

void Rebuilder::dependOn(StateHolderBase& holder)
{
    m_connections.append(QObject::connect(&holder, &StateHolderBase::changed, m_owner, [this] { rebuild(); }));
}

void Rebuilder::endCurrent()
{
    if (!m_current) {
        return;
    }
    BuildScope* old = m_current.data();
    m_current.clear();
    old->end();
    // The old build may be the caller (a timer or listener of it changed the session), so it is silenced
    // now and destroyed once control is back in the event loop.
    old->blockSignals(true);
    for (QObject* child : old->findChildren<QObject*>()) {
        child->blockSignals(true);
    }
    old->setParent(nullptr);
    old->deleteLater();
}

void Rebuilder::rebuild()
{
    endCurrent();
    auto* scope = new BuildScope(m_owner);
    m_current = scope;
    ++m_buildCount;
    m_build(*scope);
}

}  // namespace velbay
