#include "ui/home/notelistmodel.h"

#include "app/statevalue.h"
#include "core/notificationcenter.h"
#include "data/notelistcd.h"
#include "data/pendingchanges.h"
#include "data/imoportantfunctions.h"

namespace tivra::ui::home {

NoteListModel::NoteListModel(app::StateValue& state, QObject* parent) : QAbstractListModel(parent), m_state(state) {
    connect(&m_state, &app::StateValue::notesListChanged, this, &NoteListModel::rebuild);
    connect(&m_state, &app::StateValue::selectedFolderChanged, this, &NoteListModel::rebuild);
    connect(&m_state, &app::StateValue::recentlyDeletedListChanged, this, [this] {
        if (m_state.isRecentlyDeletedShown())
            rebuild();
    });
    connect(&m_state, &app::StateValue::currentSelectedNoteChanged, this, &NoteListModel::currentChanged);
    m_current = m_state.currentSelectedNote();
    core::NotificationCenter::defaultCenter().addObserver(core::Notification::cloudChangeRefused, this,
                                                          [this](const QVariantMap&) {
                                                              readRefusals();
                                                              if (!m_rows.isEmpty())
                                                                  emit dataChanged(index(0), index(int(m_rows.size()) - 1),
                                                                                   {NotSyncedRole, Qt::ToolTipRole});
                                                          });
    rebuild();
}

void NoteListModel::readRefusals() {
    m_refused = data::PendingChanges::shared().refusedIds(data::NoteListCD::entityName);
}

void NoteListModel::rebuild() {
    beginResetModel();
    m_current = m_state.currentSelectedNote();
    m_rows.clear();
    m_deletedDates.clear();
    if (m_state.isRecentlyDeletedShown()) {
        // Every note of Recently Deleted, whichever folder it came from.
        m_notes.clear();
        for (const data::DeletedNote& deleted : m_state.recentlyDeletedList()) {
            m_rows.append(int(m_notes.size()));
            m_notes.append(deleted.note);
            m_deletedDates.append(deleted.deletedDate);
        }
    } else {
        m_notes = m_state.notesList();
        const QString folderId = m_state.selectedFolder().id;
        for (int i = 0; i < m_notes.size(); ++i) {
            if (m_notes.at(i).folderId == folderId)
                m_rows.append(i);
        }
    }
    m_dates = QVector<std::optional<QString>>(m_rows.size());
    readRefusals();
    endResetModel();
}

void NoteListModel::currentChanged() {
    const QString previous = m_current;
    m_current = m_state.currentSelectedNote();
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
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const int row = index.row();
    const data::NoteListItem& note = m_notes.at(m_rows.at(row));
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
        if (row < m_deletedDates.size())
            return QStringLiteral("Deleted %1").arg(data::ImoportantFunctions::formatDate(m_deletedDates.at(row)));
        return m_refused.contains(note.id) ? notSyncedTip : QVariant();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> NoteListModel::roleNames() const {
    return {{TitleRole, "title"}, {DateRole, "date"}, {PreviewRole, "preview"}, {IdRole, "id"},
            {IsCurrentRole, "isCurrent"}, {NotSyncedRole, "notSynced"}, {DeletedDateRole, "deletedDate"}};
}

data::NoteListItem NoteListModel::note(int row) const {
    if (row < 0 || row >= m_rows.size())
        return data::NoteListItem();
    return m_notes.at(m_rows.at(row));
}

int NoteListModel::rowOf(const QString& id) const {
    if (id.isEmpty())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_notes.at(m_rows.at(row)).id == id)
            return row;
    }
    return -1;
}

} // namespace tivra::ui::home
