#pragma once

// A state holder keeps one immutable value and replaces it whole on every change; `changed` tells the
// watchers, who then read value(). Write one by deriving and giving it operations that call setValue():
//     class PosSessionNotifier : public StateHolder<PosSession> {
//     public:
//         void setTenant(const QString& id) { setValue(value().copyWith({.tenantId = id.trimmed()})); }
//     };
// A screen connects in its constructor, with itself as the receiver so the connection ends with it:
//     connect(&session, &StateHolderBase::changed, this, &MyScreen::refresh);
// Setting a value equal to the current one notifies nobody, so an idle re-set never rebuilds dependants.
#include <QObject>

#include <concepts>
#include <optional>
#include <utility>

namespace velbay {

class StateHolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

template <class T>
class StateHolder : public StateHolderBase {
public:
    explicit StateHolder(T initial = T{}, QObject* parent = nullptr)
        : StateHolderBase(parent), m_value(std::move(initial))
    {
    }

    const T& value() const { return m_value; }

protected:
    void setValue(T next)
    {
        if constexpr (std::equality_comparable<T>) {
            if (next == m_value) {
                return;
            }
        }
        m_value = std::move(next);
        emit changed();
    }

    // Like setValue, but the replaced value is handed back, after the watchers were told, instead of being
    // destroyed here; nothing when `next` equalled it. A holder of a long list lets it go off the event loop.
    std::optional<T> exchangeValue(T next)
    {
        if constexpr (std::equality_comparable<T>) {
            if (next == m_value) {
                return std::nullopt;
            }
        }
        std::optional<T> replaced(std::exchange(m_value, std::move(next)));
        emit changed();
        return replaced;
    }

private:
    T m_value;
};

}  // namespace velbay
