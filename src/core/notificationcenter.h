#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace tivra::core {

/// Names of the in-process messages.
namespace Notification {
inline const QString newFolderAdded = QStringLiteral("NewFolderAdded");
inline const QString folderModified = QStringLiteral("FolderModified");
inline const QString folderRemoved = QStringLiteral("FolderRemoved");
inline const QString newNoteAdded = QStringLiteral("newNoteAdded");
inline const QString noteModified = QStringLiteral("noteModified");
inline const QString noteRemoved = QStringLiteral("noteRemoved");
inline const QString didTapToolbar = QStringLiteral("didTapToolbar");
/// The cloud refused a record's change for good; userInfo "entity" and "id" name the record.
inline const QString cloudChangeRefused = QStringLiteral("cloudChangeRefused");
/// Recently Deleted changed: a note went in, was restored, or was removed for good.
inline const QString recentlyDeletedChanged = QStringLiteral("recentlyDeletedChanged");
} // namespace Notification

/// The process-wide by-name notification centre. Posting is synchronous: every observer of the
/// name runs before `post` returns, in the order they were added. Use it from the main thread.
class NotificationCenter final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariantMap& userInfo)>;

    /// The shared centre, created on first use.
    static NotificationCenter& defaultCenter();

    /// Calls `handler` for every post of `name` until `context` is destroyed.
    QMetaObject::Connection addObserver(const QString& name, const QObject* context, Handler handler);
    /// Posts `name` with optional user information.
    void post(const QString& name, const QVariantMap& userInfo = {});

signals:
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    NotificationCenter() = default;
};

} // namespace tivra::core
