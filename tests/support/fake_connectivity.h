#pragma once

#include "core/platform/connectivity.h"

namespace velbay::test {

// Connectivity that a test sets by hand; set() reports the new reading like the platform would.
class FakeConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit FakeConnectivity(QStringList kinds = {QStringLiteral("ethernet")}) : kinds_(std::move(kinds)) {}

    QStringList current() const override { return kinds_; }
    void set(const QStringList& kinds)
    {
        kinds_ = kinds;
        emit changed(kinds_);
    }

private:
    QStringList kinds_;
};

}  // namespace velbay::test
