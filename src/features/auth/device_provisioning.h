#pragma once

#include "core/platform/platform_providers.h"
#include "core/state/async_value.h"
#include "core/state/container.h"

#include <QString>

namespace velbay {

// The device's binding to one restaurant: the restaurant code is the tenant id.
struct DeviceProvisioning {
    QString tenantId;     // trimmed; "" while the device is not bound
    QString tenantLabel;  // stored beside the code; nothing in the till sets another value than ""

    bool isProvisioned() const { return !tenantId.trimmed().isEmpty(); }

    friend bool operator==(const DeviceProvisioning&, const DeviceProvisioning&) = default;
};

// Holds the binding, loaded from the preferences ("velbay.device.tenantId", "velbay.device.tenantLabel").
class DeviceProvisioningNotifier : public StateHolder<AsyncValue<DeviceProvisioning>> {
    Q_OBJECT
public:
    static inline const QString kTenantIdKey = QStringLiteral("velbay.device.tenantId");
    static inline const QString kTenantLabelKey = QStringLiteral("velbay.device.tenantLabel");

    // Starts loading; the provider loads at once, a test may keep it loading to stand for a store that
    // never answers.
    explicit DeviceProvisioningNotifier(Preferences& preferences);

    // Reads the binding; a failed read leaves the value failed.
    void load();

    // Stores the trimmed code and an empty label, then holds them. Throws PreferencesError when the code
    // cannot be stored; the held value is unchanged then.
    void provision(const QString& restaurantCode);

    // Removes both keys and holds the unbound value. Throws PreferencesError when they cannot be removed.
    void clear();

private:
    Preferences& m_preferences;
};

inline const Provider<DeviceProvisioningNotifier> deviceProvisioningProvider{
    "deviceProvisioningProvider", [](Container& c) {
        auto notifier = std::make_unique<DeviceProvisioningNotifier>(c.read(preferencesProvider));
        notifier->load();
        return notifier;
    }};

}  // namespace velbay
