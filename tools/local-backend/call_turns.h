#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace velbay::backend {

// Calls that share a key run their reads and writes one after another, so that a check ("is this
// name taken?", "was this list already recorded?") and the write that follows it cannot interleave
// with another call's. The turn is held until the returned object goes.
class CallTurn {
public:
    // Waits until no other call holds `key`, then holds it.
    static QCoro::Task<std::unique_ptr<CallTurn>> take(QString key);

    CallTurn(const CallTurn&) = delete;
    CallTurn& operator=(const CallTurn&) = delete;
    ~CallTurn();

private:
    explicit CallTurn(QString key) : m_key(std::move(key)) {}

    QString m_key;
};

}  // namespace velbay::backend
