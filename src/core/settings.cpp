#include "core/settings.h"

#include "core/profile.h"

namespace tivra::core {

Settings& Settings::shared() {
    static Settings* settings = new Settings;
    return *settings;
}

Settings::Settings() {
    const QString file = Profile::settingsFile();
    if (file.isEmpty()) {
        m_settings = std::make_unique<QSettings>();
        // It holds the PIN's hash and the account: private, as the profile directory is.
        Profile::makeSettingsPrivate(m_settings->fileName());
    } else {
        Profile::createPrivateFile(file); // QSettings keeps the mode of the file it rewrites
        m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
}

bool Settings::boolValue(const QString& key) const {
    return m_settings->value(key, false).toBool();
}

QString Settings::textValue(const QString& key) const {
    return m_settings->value(key).toString();
}

bool Settings::contains(const QString& key) const {
    return m_settings->contains(key);
}

void Settings::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
    m_settings->sync();
}

void Settings::remove(const QString& key) {
    m_settings->remove(key);
    m_settings->sync();
}

void Settings::removeAll() {
    m_settings->clear();
    m_settings->sync();
}

void Settings::sync() {
    m_settings->sync();
}

} // namespace tivra::core
