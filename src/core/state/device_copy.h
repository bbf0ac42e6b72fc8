#pragma once

// The device's copy of something the cloud holds (a branch's printers or kitchen stations, the restaurant's
// promotions), kept in the preferences so that the till goes on selling from it while the cloud cannot be
// read. One copy per scope, a branch or a restaurant: its key is the prefix, ".", and the scope ("_default"
// for none).
//
// A holder that loads from the cloud starts the short wait at every load; when the cloud has not answered
// within kCloudWaitMs (a network that takes requests and never answers) the copy becomes the value. The
// cloud's answer, when it comes, still wins and is copied:
//     m_copyWait = m_copy.serveAfterCloudWait(m_clock, branchId, stillLoading, serve);   // on every load
//     ...
//     m_copy.write(branchId, fromCloud);                                                // when the cloud answers
#include "core/platform/clock.h"
#include "core/platform/preferences.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velbay {

template <class T>
class DeviceCopy {
public:
    // How long a load waits for the cloud before the copy serves.
    static constexpr std::int64_t kCloudWaitMs = 1'500;

    struct Format {
        QString keyPrefix;
        std::function<QString(const T&)> encode;
        // Nothing for a stored text that cannot be used (not JSON, wrong shape, wrong types).
        std::function<std::optional<T>(const QString&)> decode;
    };

    DeviceCopy(Preferences& preferences, Format format) : m_preferences(preferences), m_format(std::move(format)) {}

    QString key(const QString& scope) const
    {
        return m_format.keyPrefix + u'.' + (scope.isEmpty() ? QStringLiteral("_default") : scope);
    }

    // The copy of `scope`, or nothing when there is none or it cannot be used. Throws PreferencesError when
    // the store cannot be read.
    std::optional<T> read(const QString& scope) const
    {
        const std::optional<QString> text = m_preferences.string(key(scope));
        return text ? m_format.decode(*text) : std::nullopt;
    }

    // Throws PreferencesError when the store cannot be written.
    void write(const QString& scope, const T& value) { m_preferences.setString(key(scope), m_format.encode(value)); }

    // The short wait of one load: once it has passed while `stillWaiting` holds (no answer yet), the copy of
    // `scope`, when there is one, is handed to `serve`. A store that cannot be read hands nothing: the load's
    // own end decides. The wait ends with the returned timer.
    std::unique_ptr<ClockTimer> serveAfterCloudWait(Clock& clock, QString scope, std::function<bool()> stillWaiting,
                                                    std::function<void(T)> serve) const
    {
        return clock.startTimer(
            kCloudWaitMs, false,
            [this, scope = std::move(scope), stillWaiting = std::move(stillWaiting), serve = std::move(serve)] {
                if (!stillWaiting()) {
                    return;
                }
                std::optional<T> copy;
                try {
                    copy = read(scope);
                } catch (const std::exception&) {
                    return;
                }
                if (copy) {
                    serve(std::move(*copy));
                }
            });
    }

private:
    Preferences& m_preferences;
    Format m_format;
};

}  // namespace velbay
