#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velbay::test {

// Sets (or with nothing, removes) an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QString>& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name)) {
            m_old = qEnvironmentVariable(name);
        }
        if (value) {
            qputenv(name, value->toUtf8());
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (m_old) {
            qputenv(m_name, m_old->toUtf8());
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<QString> m_old;
};

}  // namespace velbay::test
