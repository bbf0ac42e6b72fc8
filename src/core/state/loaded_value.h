#pragma once

// A value read asynchronously (most often from the cloud) and read again on every change of the state
// holders it depends on, and whenever reload() is called: a screen that shows such a value calls
// reload() when it opens, so that it never shows what an earlier screen read. Until the read answers
// the value is loading; a read that throws leaves it failed with the error's message. The answer of a
// read that a newer one replaced is dropped.
//     inline const Provider<LoadedValue<QList<SalesChannel>>> channelsProvider{"channelsProvider", [](Container& c) {
//         auto& session = c.read(posSessionProvider);
//         auto& channels = c.read(channelsRepositoryProvider);
//         return std::make_unique<LoadedValue<QList<SalesChannel>>>(
//             [&session, &channels] { return channels.list(session.value().tenantId); }, session);
//     }};
// The read is a plain function that starts the task and returns it (not a coroutine lambda, whose
// captures a suspended task would outlive); what it captures must outlive this object.
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace velbay {

template <class T>
class LoadedValue : public StateHolder<AsyncValue<T>> {
public:
    using Read = std::function<QCoro::Task<T>()>;

    // Reads at once, and again on every change of `dependencies`.
    template <class... Holders>
    explicit LoadedValue(Read read, Holders&... dependencies)
        : m_read(std::move(read)), m_builds(this, [this](BuildScope& scope) { start(scope); })
    {
        (m_builds.dependOn(dependencies), ...);
        m_builds.rebuild();
    }

    // Drops the current value (and any read in flight) and reads again.
    void reload() { m_builds.rebuild(); }

private:
    void start(BuildScope& scope)
    {
        this->setValue(AsyncValue<T>::loading());
        load(Guard(&scope));
    }

    QCoro::Task<void> load(Guard alive)
    {
        AsyncValue<T> next;
        try {
            QCoro::Task<T> read = m_read();
            next = AsyncValue<T>::ready(co_await std::move(read));
        } catch (const std::exception& error) {
            next = AsyncValue<T>::failed(QString::fromUtf8(error.what()));
        } catch (...) {
            next = AsyncValue<T>::failed(QStringLiteral("unknown error"));
        }
        if (alive) {
            this->setValue(std::move(next));
        }
    }

    Read m_read;
    Rebuilder m_builds;
};

}  // namespace velbay
