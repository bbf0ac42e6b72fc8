/*
 * Holds the refusal type and the name table through which calls find their handlers.
 */
#include "local-backend/callable_functions.h"

namespace velbay::backend {

CallableError::CallableError(QString status, QString message, QString reason)
    : std::runtime_error((status + QStringLiteral(": ") + message).toStdString()),
      m_status(std::move(status)),
      m_message(std::move(message)),
      m_reason(std::move(reason))
{
}

void CallableRegistry::add(const QString& name, Caller caller, Handler handler)
{
    // A second add under the same name replaces the first.
    m_functions.insert(name, {caller, std::move(handler)});
}

const CallableRegistry::Function* CallableRegistry::find(const QString& name) const
{
    const auto found = m_functions.constFind(name);
    // The pointer leads into the hash; do not keep it across an add.
    return found == m_functions.constEnd() ? nullptr : &found.value();
}

}  // namespace velbay::backend
