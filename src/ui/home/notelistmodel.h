#pragma once

#include "data/notelistitem.h"

#include <QAbstractListModel>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace tivra::app {
class StateValue;
}

namespace tivra::ui::home {

/// The notes of the selected folder, as rows of a list: the notes of the shared state's
/// `notesList` whose `folderId` equals the selected folder's `id` exactly, in list order; while
/// Recently Deleted is selected, its notes, the latest deleted first.
/// Follows `notesList`, `recentlyDeletedList`, `selectedFolder` and `currentSelectedNote`. The date text of a row is
/// worked out the first time the row is shown and kept until the list changes.
class NoteListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::DisplayRole,
        DateRole = Qt::UserRole + 1,
        PreviewRole,
        IdRole,
        IsCurrentRole,
        /// True when the cloud refused the note's last change for good (it is kept here only).
        NotSyncedRole,
        /// When a note of Recently Deleted was deleted (note date form); empty for other notes.
        DeletedDateRole,
    };
    /// The tooltip of a note the cloud refused.
    static inline const QString notSyncedTip =
        QStringLiteral("Not synced: the cloud refused this note's last change. It is kept on this computer.");

    /// A model over `state`, which must outlive it.
    explicit NoteListModel(app::StateValue& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The note of `row` (without its content); the empty item when out of range.
    data::NoteListItem note(int row) const;
    /// The row of the note with `id`, or -1.
    int rowOf(const QString& id) const;

private:
    void rebuild();
    void currentChanged();
    void readRefusals();

    app::StateValue& m_state;
    QList<data::NoteListItem> m_notes; // a shared copy of the state's list, so rows stay valid between changes
    QVector<int> m_rows;       // indexes into m_notes
    QStringList m_deletedDates; // per row, while Recently Deleted is shown
    mutable QVector<std::optional<QString>> m_dates;
    QString m_current;
    QSet<QString> m_refused;
};

} // namespace tivra::ui::home
