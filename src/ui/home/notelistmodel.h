#pragma once

#include "data/notelistitem.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace tivra::app {
class StateValue;
}

namespace tivra::ui::home {

/// The notes of the selected folder, as rows of a list: the notes of the shared state's
/// `notesList` whose `folderId` is the selected folder's `id`, and in Quick Notes also those whose
/// folder is not stored (`NoteLibrary::shownFolderOf`), in list order; while
/// Recently Deleted is selected, its notes, the latest deleted first.
/// Follows `notesList`, `recentlyDeletedList`, `selectedFolder` and `currentSelectedNote`. The date text of a
/// row is worked out the first time the row is shown and kept until the list changes.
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
    /// The positions in the state's `notesList` of the notes the selected folder shows.
    QVector<qsizetype> folderRows() const;
    void notesChanged();
    void currentChanged();
    void readRefusals();

    /// The list the rows index: the state's `notesList`, or `m_deleted` while Recently Deleted is shown.
    const QList<data::NoteListItem>& shownNotes() const;

    app::StateValue& m_state;
    // For a folder the rows index the state's list as it was at the last rebuild, which is its list
    // until it announces a change: holding no copy of it lets the state change a note in place.
    QVector<qsizetype> m_rows; // positions in shownNotes(), ascending
    qsizetype m_noteCount = 0; // the size of the state's list then
    bool m_showingDeleted = false;
    QList<data::NoteListItem> m_deleted; // the notes of Recently Deleted while it is shown
    QStringList m_deletedDates;          // per row, while Recently Deleted is shown
    mutable QVector<std::optional<QString>> m_dates;
    QString m_current;
    QSet<QString> m_refused;
};

} // namespace tivra::ui::home
