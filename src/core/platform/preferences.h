#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velbay {

// Thrown when a preference cannot be written to the file.
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's key-value preferences: one INI file, readable and writable by its user only. Every write
// reaches the file before the call returns and throws PreferencesError when it does not, so a caller
// knows whether a choice will survive a restart.
class Preferences {
public:
    explicit Preferences(const QString& filePath);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The file of the running program: "preferences.ini" in the application data folder of the user.
    static QString defaultFilePath();

    QString filePath() const;

    std::optional<QString> string(const QString& key) const;
    void setString(const QString& key, const QString& value);
    void remove(const QString& key);
    bool contains(const QString& key) const;

private:
    void flush();

    std::unique_ptr<QSettings> m_settings;
};

}  // namespace velbay
