// Fills the local store of the benchmarks straight through SQLite, in one transaction: far
// faster than going through the repository note by note. Each note gets its list preview, as the
// repository stores it.
#pragma once

#include "data/lsmanager.h"
#include "data/newrecord.h"
#include "data/notepreview.h"
#include "data/storecontext.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <sqlite3.h>

namespace tivra::bench {

class BenchStore final {
public:
    BenchStore() : m_db(data::LSManager::shared().viewContext().handle()) {
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(
            m_db, "INSERT INTO NoteListCD (content, createdAt, folderId, id, title) VALUES (?, ?, ?, ?, ?)",
            -1, &m_insert, nullptr);
        sqlite3_prepare_v2(
            m_db,
            "INSERT OR REPLACE INTO NoteListPreview (noteRowId, preview) VALUES (last_insert_rowid(), ?)", -1,
            &m_preview, nullptr);
    }
    ~BenchStore() {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_preview);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    BenchStore(const BenchStore&) = delete;
    BenchStore& operator=(const BenchStore&) = delete;

    void add(const QByteArray& content, const QByteArray& date, const QByteArray& folderId,
             const QByteArray& id, const QByteArray& title) {
        const QByteArray* values[] = {&content, &date, &folderId, &id, &title};
        for (int i = 0; i < 5; ++i)
            sqlite3_bind_text(m_insert, i + 1, values[i]->constData(), int(values[i]->size()),
                              SQLITE_TRANSIENT);
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        if (content != m_previewOf) {
            m_previewOf = content;
            m_previewText = data::NotePreview::text(QString::fromUtf8(content)).toUtf8();
        }
        sqlite3_bind_text(m_preview, 1, m_previewText.constData(), int(m_previewText.size()),
                          SQLITE_TRANSIENT);
        sqlite3_step(m_preview);
        sqlite3_reset(m_preview);
    }

    /// `count` notes of `contentBytes` with dates in mixed order, one in ten in Quick Notes and
    /// the others spread over 50 folders.
    static void fillMixed(int count, int contentBytes) {
        BenchStore store;
        const QByteArray content = "<p>" + QByteArray(contentBytes, 'x') + "</p>";
        const QDateTime start = QDateTime::fromString(QStringLiteral("2020-01-01T00:00:00Z"), Qt::ISODate);
        for (int i = 0; i < count; ++i) {
            store.add(content, data::NewRecord::noteDate(start.addSecs(i * 37 % 86400000)).toUtf8(),
                      i % 10 == 0 ? QByteArray("quick_notes") : "F" + QByteArray::number(i % 50),
                      data::NewRecord::identifier().toUtf8(),
                      QStringLiteral("Note number %1 about things").arg(i).toUtf8());
        }
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_preview = nullptr;
    QByteArray m_previewOf;
    QByteArray m_previewText;
};

} // namespace tivra::bench
