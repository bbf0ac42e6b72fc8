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

private:
    T m_value;
};

}  // namespace velbay
