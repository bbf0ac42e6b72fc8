#pragma once

#include "core/platform/platform_providers.h"
#include "core/state/container.h"

#include <QString>

namespace velbay {

// This installation's device id: a ULID made at the first start and kept under "velbay.device_id". It
// tells this till's shifts, relays and heartbeats apart from those of the other tills, and survives a
// change of restaurant code.
class DeviceIdentity {
public:
    static inline const QString kPreferenceKey = QStringLiteral("velbay.device_id");

    explicit DeviceIdentity(Preferences& preferences);

    const QString& id() const { return m_id; }

private:
    QString m_id;
};

inline const Provider<DeviceIdentity> deviceIdProvider{
    "deviceIdProvider", [](Container& c) { return std::make_unique<DeviceIdentity>(c.read(preferencesProvider)); }};

}  // namespace velbay
