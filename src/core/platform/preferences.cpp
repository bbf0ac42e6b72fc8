#include "core/platform/preferences.h"

#include "core/platform/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velbay {
namespace {

// Keys are written as they are: the till's keys hold dots, and QSettings would read "/" as a group.
QString checkedKey(const QString& key)
{
    if (key.isEmpty() || key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('\\'))) {
        throw PreferencesError("invalid preference key");
    }
    return key;
}

}  // namespace

Preferences::Preferences(const QString& filePath)
{
    const QFileInfo file(filePath);
    makePrivateFolder(file.absolutePath());
    // Cached staff lists and the device binding live here. Created private before the first value is
    // written into it; later saves replace the file with one of the same mode.
    makePrivateFile(file.absoluteFilePath());
    m_settings = std::make_unique<QSettings>(file.absoluteFilePath(), QSettings::IniFormat);
}

QString Preferences::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

QString Preferences::filePath() const
{
    return m_settings->fileName();
}

std::optional<QString> Preferences::string(const QString& key) const
{
    const QVariant value = m_settings->value(checkedKey(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString();
}

void Preferences::setString(const QString& key, const QString& value)
{
    m_settings->setValue(checkedKey(key), value);
    flush();
}

void Preferences::remove(const QString& key)
{
    m_settings->remove(checkedKey(key));
    flush();
}

bool Preferences::contains(const QString& key) const
{
    return m_settings->contains(checkedKey(key));
}

void Preferences::flush()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        throw PreferencesError("the preferences file could not be written");
    }
    makePrivateFile(m_settings->fileName());
}

}  // namespace velbay
