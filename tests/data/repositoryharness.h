#pragma once

#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "data/foldercloudstore.h"
#include "data/lsmanager.h"
#include "data/notecloudstore.h"
#include "data/result.h"

#include <QStringList>
#include <QtTest>

#include <optional>
#include <sqlite3.h>

/// The outcome of one repository call: its result, and whether the completion ran inside the
/// perform block (synchronously) or in a later main-queue block.
template <typename T>
struct Outcome {
    std::optional<tivra::data::Result<T>> result;
    bool calledInsidePerform = false;
    int calls = 0;
};

/// Runs `start` inside a main-queue block, as callers do, and waits for its completion.
template <typename T>
Outcome<T> perform(const std::function<void(tivra::data::Completion<T>)>& start) {
    auto outcome = std::make_shared<Outcome<T>>();
    bool inside = false;
    tivra::core::performOnMain([&inside, outcome, start] {
        inside = true;
        start([&inside, outcome](const tivra::data::Result<T>& result) {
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

/// Records every notification posted while it lives.
class PostedNames {
public:
    PostedNames() {
        m_connection = QObject::connect(&tivra::core::NotificationCenter::defaultCenter(),
                                        &tivra::core::NotificationCenter::posted,
                                        [this](const QString& name, const QVariantMap&) { names << name; });
    }
    ~PostedNames() { QObject::disconnect(m_connection); }
    QStringList names;

private:
    QMetaObject::Connection m_connection;
};

/// Our own cloud-store seam for tests: records each call and answers later on the main queue
/// with `answer`.
class RecordingCloudStore final : public tivra::data::FolderCloudStore, public tivra::data::NoteCloudStore {
public:
    QStringList calls; ///< "add", "update", "delete"
    QList<tivra::data::FolderModel> folders;
    QList<tivra::data::Note> notes;
    QStringList deletedIds;
    bool answer = true;

    void addDocument(const tivra::data::FolderModel& folder, tivra::data::Completion<bool> done) override {
        folders << folder;
        record("add", std::move(done));
    }
    void updateDocument(const tivra::data::FolderModel& folder, tivra::data::Completion<bool> done) override {
        folders << folder;
        record("update", std::move(done));
    }
    void addDocument(const tivra::data::Note& note, tivra::data::Completion<bool> done) override {
        notes << note;
        record("add", std::move(done));
    }
    void updateDocument(const tivra::data::Note& note, tivra::data::Completion<bool> done) override {
        notes << note;
        record("update", std::move(done));
    }
    void deleteDocument(const QString& id, tivra::data::Completion<bool> done) override {
        deletedIds << id;
        record("delete", std::move(done));
    }

private:
    void record(const QString& call, tivra::data::Completion<bool> done) {
        calls << call;
        const bool value = answer;
        tivra::core::performOnMain([done, value] { done(tivra::data::Result<bool>::success(value)); });
    }
};

/// Runs SQL straight on the store, as a test's setup.
inline void execSql(const QString& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(tivra::data::LSManager::shared().viewContext().handle(), sql.toUtf8().constData(),
                                nullptr, nullptr, &message);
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
