#include "core/device/device_id.h"

#include "core/utils/ids.h"

namespace velbay {

DeviceIdentity::DeviceIdentity(Preferences& preferences)
{
    m_id = preferences.string(kPreferenceKey).value_or(QString());
    if (!m_id.isEmpty()) {
        return;
    }
    m_id = newId();
    try {
        preferences.setString(kPreferenceKey, m_id);
    } catch (const PreferencesError&) {
        // The id still serves this run; the next start tries to keep one again.
    }
}

}  // namespace velbay
