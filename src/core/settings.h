#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace tivra::core {

/// The keys of the per-user settings. No other code spells a key.
namespace SettingsKey {
inline const QString userID = QStringLiteral("userID");
inline const QString cloudSyncActive = QStringLiteral("cloudSyncActive");
/// The email of the signed-in cloud account (empty when signed out).
inline const QString accountEmail = QStringLiteral("accountEmail");
inline const QString isLockOn = QStringLiteral("isLockOn");
inline const QString defaultMac = QStringLiteral("defaultMac");
inline const QString pinMac = QStringLiteral("pinMac");
inline const QString patternMac = QStringLiteral("patternMac");
inline const QString pinPasswordMac = QStringLiteral("pinPasswordMac");
inline const QString patternIDMac = QStringLiteral("patternIDMac");
/// The window's appearance the user picked: "system", "light" or "dark" (absent: "system").
inline const QString appearance = QStringLiteral("appearance");
/// The site of the maker's pages linked from the settings panel (absent: the maker's own site).
inline const QString makerSite = QStringLiteral("makerSite");
/// Set once the first-run privacy prompt has been offered on this installation.
inline const QString privacyPromptShown = QStringLiteral("privacyPromptShown");
/// Wrong PINs and patterns entered at the lock screens since the last unlock (one count for both).
inline const QString unlockFailures = QStringLiteral("unlockFailures");
/// When the wait after too many wrong unlock attempts ends, in milliseconds since the epoch (UTC).
inline const QString unlockDelayEnds = QStringLiteral("unlockDelayEnds");
/// The widths the user gave the folder sidebar and the notes list, in pixels: "SIDEBAR,NOTES".
inline const QString columnWidths = QStringLiteral("columnWidths");
} // namespace SettingsKey

/// The per-user key–value settings: in `settings.ini` under `TIVRA_NOTE_HOME`, or the platform's
/// settings store otherwise. Every read and write of a setting goes through here.
class Settings final {
public:
    /// The shared settings, created on first use.
    static Settings& shared();

    /// A Boolean setting; an absent key reads as false.
    bool boolValue(const QString& key) const;
    /// A text setting; an absent key reads as the empty text.
    QString textValue(const QString& key) const;
    /// True when the key holds a value.
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    /// The user identifier (empty until the user signs in to the cloud).
    QString userID() const { return textValue(SettingsKey::userID); }
    void setUserID(const QString& id) { setValue(SettingsKey::userID, id); }
    /// Whether user changes are also written to the cloud.
    bool cloudSyncActive() const { return boolValue(SettingsKey::cloudSyncActive); }
    void setCloudSyncActive(bool on) { setValue(SettingsKey::cloudSyncActive, on); }

    /// Removes every key this program keeps and writes the result to disk.
    void removeAll();
    /// Writes pending changes to disk and picks up changes made by other processes.
    void sync();

private:
    Settings();
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tivra::core
