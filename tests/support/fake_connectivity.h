#pragma once

#include "core/platform/connectivity.h"

namespace velbay::test {

// Connectivity that a test sets by hand; set() reports the new reading like the platform would.
class FakeConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit FakeConnectivity(QStringList kinds = {QStringLiteral("ethernet")}) : m_kinds(std::move(kinds)) {}

    QStringList current() const override { return m_kinds; }
    void set(const QStringList& kinds)
    {
        m_kinds = kinds;
        emit changed(m_kinds);
    }

private:
    QStringList m_kinds;
};

}  // namespace velbay::test
