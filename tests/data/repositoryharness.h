#pragma once

#include "core/mainqueue.h"
#include "core/result.h"
#include "data/foldercloudstore.h"
#include "data/folderlsmanager.h"
#include "data/lsmanager.h"
#include "data/notecloudstore.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"

#include <QStringList>
#include <QtTest>

#include <optional>
#include <sqlite3.h>

/// The outcome of one repository call: its result, and whether the completion ran inside the
/// perform block (synchronously) or in a later main-queue block.
template <typename T> struct Outcome {
    std::optional<tivra::core::Result<T>> result;
    bool calledInsidePerform = false;
    int calls = 0;
};

/// Runs `start` inside a main-queue block, as callers do, and waits for its completion.
template <typename T> Outcome<T> perform(const std::function<void(tivra::core::Completion<T>)>& start) {
    auto outcome = std::make_shared<Outcome<T>>();
    bool inside = false;
    tivra::core::performOnMain([&inside, outcome, start] {
        inside = true;
        start([&inside, outcome](const tivra::core::Result<T>& result) {
            outcome->result = result;
            outcome->calledInsidePerform = inside;
            ++outcome->calls;
        });
        inside = false;
    });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome->calls > 0, 5000); }();
    QCoreApplication::processEvents(); // a second completion would show up here
    return *outcome;
}

/// Records every change the repositories and Recently Deleted announce while it lives: the
/// signal's name (Recently Deleted's own `changed` as "recentlyDeletedChanged"), and the ids it
/// carries, in order.
class AnnouncedChanges {
public:
    AnnouncedChanges() {
        using namespace tivra::data;
        record(FolderLSManager::shared(), &FolderLSManager::foldersAdded, "foldersAdded");
        record(FolderLSManager::shared(), &FolderLSManager::foldersChanged, "foldersChanged");
        record(FolderLSManager::shared(), &FolderLSManager::foldersRemoved, "foldersRemoved");
        record(NotesLSManager::shared(), &NotesLSManager::notesAdded, "notesAdded");
        record(NotesLSManager::shared(), &NotesLSManager::notesChanged, "notesChanged");
        record(NotesLSManager::shared(), &NotesLSManager::notesRemoved, "notesRemoved");
        m_connections << QObject::connect(&NotesLSManager::shared(), &NotesLSManager::recentlyDeletedChanged,
                                          [this] { names << QStringLiteral("recentlyDeletedChanged"); });
        m_connections << QObject::connect(&RecentlyDeleted::shared(), &RecentlyDeleted::changed,
                                          [this] { names << QStringLiteral("recentlyDeletedChanged"); });
    }
    ~AnnouncedChanges() {
        for (const QMetaObject::Connection& connection : std::as_const(m_connections))
            QObject::disconnect(connection);
    }
    QStringList names;
    QList<QStringList> ids;

private:
    template <typename Repository>
    void record(Repository& repository, void (Repository::*changed)(const QStringList&), const char* name) {
        m_connections << QObject::connect(&repository, changed, [this, name](const QStringList& changedIds) {
            names << QString::fromLatin1(name);
            ids << changedIds;
        });
    }
    QList<QMetaObject::Connection> m_connections;
};

/// Our own cloud-store seam for tests: counts how often the repository asks it to send the
/// pending changes, and keeps the changes the store's writer handed over with their records.
class RecordingCloudStore final : public tivra::data::FolderCloudStore, public tivra::data::NoteCloudStore {
public:
    int sendRequests = 0;
    QList<tivra::data::PendingChange> recorded;
    void sendPendingChanges() override { ++sendRequests; }
    void sendRecorded(const tivra::data::PendingChange& change) override {
        recorded << change;
        ++sendRequests;
    }
};

/// Runs SQL straight on the store, as a test's setup.
inline void execSql(const QString& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(tivra::data::LSManager::shared().viewContext().handle(),
                                sql.toUtf8().constData(), nullptr, nullptr, &message);
    QVERIFY2(rc == SQLITE_OK, message);
}

/// One column of every row of a table, in store order ("<null>" for an absent value).
inline QStringList column(const QString& table, const QString& name) {
    auto rows = tivra::data::LSManager::shared().viewContext().query(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(name, table));
    QStringList values;
    while (rows->next()) {
        const QString value = rows->text(0);
        values << (value.isNull() ? QStringLiteral("<null>") : value);
    }
    return values;
}

/// The pending cloud changes as "kind:recordId", oldest first ("refused" appended when refused).
inline QStringList pendingChanges() {
    auto rows = tivra::data::LSManager::shared().viewContext().query(
        QStringLiteral("SELECT kind, recordId, refused FROM CloudPendingChange ORDER BY sequence"));
    QStringList changes;
    while (rows->next())
        changes << rows->text(0) + QLatin1Char(':') + rows->text(1) +
                       (rows->text(2).isNull() ? QString() : QStringLiteral(" refused"));
    return changes;
}
