/*
 * Keeps the device's restaurant binding in two preference entries and in one held value, reaching
 * for the store first so that the held value changes only after the store calls have returned.
 */
#include "features/auth/device_provisioning.h"

namespace velbay {

DeviceProvisioningNotifier::DeviceProvisioningNotifier(Preferences& preferences) : m_preferences(preferences) {}

void DeviceProvisioningNotifier::load()
{
    try {
        // A code of only spaces trims to "" and counts as unbound, like an absent key.
        const QString tenantId = m_preferences.string(kTenantIdKey).value_or(QString()).trimmed();
        if (tenantId.isEmpty()) {
            setValue(AsyncValue<DeviceProvisioning>::ready({}));
            return;
        }
        setValue(AsyncValue<DeviceProvisioning>::ready(
            {tenantId, m_preferences.string(kTenantLabelKey).value_or(QString())}));
    } catch (const std::exception& error) {
        setValue(AsyncValue<DeviceProvisioning>::failed(QString::fromUtf8(error.what())));
    }
}

void DeviceProvisioningNotifier::provision(const QString& restaurantCode)
{
    const QString tenantId = restaurantCode.trimmed();
    m_preferences.setString(kTenantIdKey, tenantId);
    // Overwritten so that an earlier restaurant's label cannot be loaded beside the new code.
    m_preferences.setString(kTenantLabelKey, QString());
    setValue(AsyncValue<DeviceProvisioning>::ready({tenantId, QString()}));
}

void DeviceProvisioningNotifier::clear()
{
    m_preferences.remove(kTenantIdKey);
    m_preferences.remove(kTenantLabelKey);
    setValue(AsyncValue<DeviceProvisioning>::ready({}));
}

}  // namespace velbay
