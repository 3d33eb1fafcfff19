/*
 * Presents the notes of the selected folder, or of Recently Deleted, as list rows without copying
 * a folder's notes. Each entry of m_rows is a position in shownNotes(), which is either the
 * library's live list or the model's own copy of the deleted notes. A rebuild resets the model and
 * its caches, while a content saved in place, a new current note or a refusal only emits
 * dataChanged. The positions hold only for the list as it was at the last rebuild, so notes added,
 * removed or moved must lead to another one.
 */
#include "ui/home/notelistmodel.h"

#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "data/foldermodel.h"
#include "data/imoportantfunctions.h"
#include "data/notelistcd.h"
#include "data/pendingchanges.h"

#include <algorithm>

namespace tivra::ui::home {

NoteListModel::NoteListModel(app::StateValue& state, QObject* parent)
    : QAbstractListModel(parent), m_state(state) {
    connect(&m_state.library(), &app::NoteLibrary::notesListChanged, this, &NoteListModel::notesChanged);
    connect(&m_state, &app::StateValue::selectedFolderChanged, this, &NoteListModel::rebuild);
    // A folder that comes or goes moves its notes between it and Quick Notes.
    // (A rename or a new empty folder moves nothing: the list and its scrolling stay as they are.)
    connect(&m_state.library(), &app::NoteLibrary::folderListChanged, this, [this] {
        // Comparing fresh rows with m_rows shows whether a note moved. If Quick Notes shows
        // positions 0 and 3 and a folder holding 2 and 5 goes, folderRows gives 0, 2, 3, 5 and the
        // list is rebuilt; after a rename it gives 0 and 3 again and nothing is reset.
        if (!m_showingDeleted && m_state.selectedFolder().id == data::quickNotesFolderId &&
            folderRows() != m_rows)
            rebuild();
    });
    connect(&m_state.library(), &app::NoteLibrary::recentlyDeletedListChanged, this, [this] {
        if (m_state.isRecentlyDeletedShown())
            rebuild();
    });
    connect(&m_state, &app::StateValue::currentSelectedNoteChanged, this, &NoteListModel::currentChanged);
    m_current = m_state.currentSelectedNote();
    connect(&data::PendingChanges::shared(), &data::PendingChanges::changeRefused, this, [this] {
        readRefusals();
        // The handler does not know which note was refused, so the whole range is announced. An
        // empty list has no valid first or last index, hence the test.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {NotSyncedRole, Qt::ToolTipRole});
    });
    rebuild();
}

// Keeps the refused ids in a set, so that data() need not ask PendingChanges for each row it
// draws.
void NoteListModel::readRefusals() {
    m_refused = data::PendingChanges::shared().refusedIds(data::NoteListCD::entityName);
}

void NoteListModel::rebuild() {
    beginResetModel();
    m_current = m_state.currentSelectedNote();
    m_rows.clear();
    m_deleted.clear();
    m_deletedDates.clear();
    m_noteCount = m_state.library().notesList().size();
    // Fixed here rather than read live, so that shownNotes() and m_rows go on meaning the same
    // list until the next rebuild.
    m_showingDeleted = m_state.isRecentlyDeletedShown();
    if (m_showingDeleted) {
        // Every note of Recently Deleted, whichever folder it came from.
        for (const data::DeletedNote& deleted : m_state.library().recentlyDeletedList()) {
            // The size before the append is the position the note is about to take, so this line
            // must come before the next one. The rows run 0, 1, 2 and so on.
            m_rows.append(m_deleted.size());
            m_deleted.append(deleted.note);
            m_deletedDates.append(deleted.deletedDate);
        }
    } else {
        m_rows = folderRows();
    }
    // One empty slot per row: data() and notesChanged index this by row and rely on the two sizes
    // being equal.
    m_dates = QVector<std::optional<QString>>(m_rows.size());
    readRefusals();
    endResetModel();
}

// The upward scan yields ascending positions, which the binary search in notesChanged depends on.
QVector<qsizetype> NoteListModel::folderRows() const {
    QVector<qsizetype> rows;
    const QList<data::NoteListItem>& notes = m_state.library().notesList();
    const QString folderId = m_state.selectedFolder().id;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QString& noteFolder = notes.at(i).folderId;
        if (noteFolder == folderId || m_state.library().shownFolderOf(noteFolder) == folderId)
            rows.append(i);
    }
    return rows;
}

void NoteListModel::notesChanged() {
    if (m_showingDeleted)
        return; // the notes of Recently Deleted are not in the list
    // Without a value the change was not purely in place, and with another size the stored
    // positions no longer line up. Either way the rows have to be worked out again.
    const std::optional<QList<qsizetype>>& replaced = m_state.library().notesReplacedInPlace();
    if (!replaced || m_state.library().notesList().size() != m_noteCount)
        return rebuild();
    // Notes that kept their place and folder (a saved content): only their rows change.
    bool refusedChanged = false;
    for (const qsizetype position : *replaced) {
        // Tested before the row look-up, so a refused note counts even when the selected folder
        // does not show it.
        refusedChanged = refusedChanged || m_refused.contains(m_state.library().notesList().at(position).id);
        // Finds the first row at or past the position. With m_rows 1, 4, 7, position 4 gives row
        // 1, which is refreshed; position 5 gives row 2, whose value 7 differs, so that note is
        // not shown and is skipped.
        const auto row = std::lower_bound(m_rows.cbegin(), m_rows.cend(), position);
        if (row == m_rows.cend() || *row != position)
            continue;
        const int at = int(row - m_rows.cbegin());
        // The cached text must go before the signal, or a view reading the row again would get the
        // old date.
        m_dates[at].reset();
        emit dataChanged(index(at), index(at));
    }
    if (!refusedChanged)
        return;
    const QSet<QString> refused = m_refused;
    readRefusals(); // a refused note edited again is tried again
    if (refused != m_refused && !m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {NotSyncedRole, Qt::ToolTipRole});
}

const QList<data::NoteListItem>& NoteListModel::shownNotes() const {
    return m_showingDeleted ? m_deleted : m_state.library().notesList();
}

void NoteListModel::currentChanged() {
    const QString previous = m_current;
    m_current = m_state.currentSelectedNote();
    // Refreshes the row that loses the mark and the one that gains it. An empty id or a note not
    // shown gives -1 and is passed over.
    for (const QString& id : {previous, m_current}) {
        const int row = rowOf(id);
        if (row >= 0)
            emit dataChanged(index(row), index(row), {IsCurrentRole});
    }
}

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    // The last test covers a library list that has become shorter before the model has rebuilt:
    // such a row gives an empty value instead of an out-of-range read.
    if (!index.isValid() || index.row() >= m_rows.size() || m_rows.at(index.row()) >= shownNotes().size())
        return QVariant();
    const int row = index.row();
    const data::NoteListItem& note = shownNotes().at(m_rows.at(row));
    switch (role) {
    case TitleRole:
        return note.title;
    case DateRole:
        if (!m_dates[row])
            m_dates[row] = data::ImoportantFunctions::formatDate(note.createdDate);
        return *m_dates[row];
    case PreviewRole:
        return note.preview;
    case IdRole:
        return note.id;
    case IsCurrentRole:
        return !m_current.isEmpty() && note.id == m_current;
    case NotSyncedRole:
        return m_refused.contains(note.id);
    case DeletedDateRole:
        return row < m_deletedDates.size() ? m_deletedDates.at(row) : QString();
    case Qt::ToolTipRole:
        // The dates are filled only for Recently Deleted, so this bound also picks the kind of
        // tooltip, and the deletion date takes precedence over the refusal.
        if (row < m_deletedDates.size())
            return QStringLiteral("Deleted %1")
                .arg(data::ImoportantFunctions::formatDate(m_deletedDates.at(row)));
        return m_refused.contains(note.id) ? notSyncedTip : QVariant();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> NoteListModel::roleNames() const {
    return {{TitleRole, "title"},
            {DateRole, "date"},
            {PreviewRole, "preview"},
            {IdRole, "id"},
            {IsCurrentRole, "isCurrent"},
            {NotSyncedRole, "notSynced"},
            {DeletedDateRole, "deletedDate"}};
}

data::NoteListItem NoteListModel::note(int row) const {
    if (row < 0 || row >= m_rows.size() || m_rows.at(row) >= shownNotes().size())
        return data::NoteListItem();
    return shownNotes().at(m_rows.at(row));
}

int NoteListModel::rowOf(const QString& id) const {
    if (id.isEmpty())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row) < shownNotes().size() && shownNotes().at(m_rows.at(row)).id == id)
            return row;
    }
    return -1;
}

} // namespace tivra::ui::home
