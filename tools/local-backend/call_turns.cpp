/*
 * Keeps one process-wide set of held keys, with a signal that wakes the waiting coroutines.
 */
#include "local-backend/call_turns.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QSet>

namespace velbay::backend {
namespace {

class HeldKeys : public QObject {
    Q_OBJECT
public:
    QSet<QString> held;

signals:
    void released();
};

HeldKeys& heldKeys()
{
    static HeldKeys instance;
    return instance;
}

}  // namespace

QCoro::Task<std::unique_ptr<CallTurn>> CallTurn::take(QString key)
{
    HeldKeys& keys = heldKeys();
    // The signal names no key and wakes every waiter, so each must look again. No co_await may
    // come between this check and the insert.
    while (keys.held.contains(key)) {
        co_await qCoro(&keys, &HeldKeys::released);
    }
    keys.held.insert(key);
    co_return std::unique_ptr<CallTurn>(new CallTurn(std::move(key)));
}

CallTurn::~CallTurn()
{
    // Remove before emitting, or a woken waiter could still find the key held.
    heldKeys().held.remove(m_key);
    emit heldKeys().released();
}

}  // namespace velbay::backend

#include "call_turns.moc"
