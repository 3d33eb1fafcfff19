#include "data/openeddocuments.h"

#include "data/folderlistcd.h"
#include "data/lsmanager.h"
#include "data/notelistcd.h"
#include "data/storecontext.h"

namespace tivra::data {

namespace {
/// Forgets the documents of a record of `entity` whenever its row is updated or deleted.
QString forgetOnChange(const QString& entity) {
    const QString trigger =
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_forgetOpened%2 AFTER %3 ON %1 BEGIN"
                       " DELETE FROM CloudOpenedDocument WHERE entity = '%1' AND recordId = OLD.id; END;");
    return trigger.arg(entity, QStringLiteral("Update"), QStringLiteral("UPDATE")) +
           trigger.arg(entity, QStringLiteral("Delete"), QStringLiteral("DELETE"));
}
} // namespace

QString OpenedDocuments::schema() {
    return QStringLiteral(
               "CREATE TABLE IF NOT EXISTS CloudOpenedDocument (entity TEXT NOT NULL, path TEXT NOT NULL,"
               " uid TEXT NOT NULL, recordId TEXT NOT NULL, digest TEXT NOT NULL, problem TEXT,"
               " PRIMARY KEY (entity, path, uid));"
               "CREATE INDEX IF NOT EXISTS CloudOpenedDocument_record ON CloudOpenedDocument (entity, "
               "recordId);") +
           forgetOnChange(FolderListCD::entityName) + forgetOnChange(NoteListCD::entityName);
}

QString OpenedDocuments::clearStatement() {
    return QStringLiteral("DELETE FROM CloudOpenedDocument");
}

OpenedDocuments& OpenedDocuments::shared() {
    static OpenedDocuments* documents = new OpenedDocuments(LSManager::shared().viewContext());
    return *documents;
}

std::optional<OpenedDocument> OpenedDocuments::find(const QString& entity, const QString& path,
                                                    const QString& uid) const {
    auto rows = m_context.query(QStringLiteral("SELECT digest, problem FROM CloudOpenedDocument"
                                               " WHERE entity = ? AND path = ? AND uid = ?"));
    rows->bind(1, entity);
    rows->bind(2, path);
    rows->bind(3, uid);
    if (!rows->next())
        return std::nullopt;
    return OpenedDocument{rows->text(0), rows->text(1)};
}

bool OpenedDocuments::remember(const QString& entity, const QString& path, const QString& uid,
                               const QString& recordId, const OpenedDocument& document, core::Error* error) {
    // A null text binds NULL: the record holds the document.
    const QString problem = document.problem.isEmpty() ? QString() : document.problem;
    return m_context.write(
        QStringLiteral(
            "INSERT OR REPLACE INTO CloudOpenedDocument (entity, path, uid, recordId, digest, problem)"
            " VALUES (?, ?, ?, ?, ?, ?)"),
        {entity, path, uid, recordId.isNull() ? QStringLiteral("") : recordId, document.digest, problem},
        error);
}

bool OpenedDocuments::forget(const QString& entity, const QString& path, core::Error* error) {
    return m_context.write(QStringLiteral("DELETE FROM CloudOpenedDocument WHERE entity = ? AND path = ?"),
                           {entity, path}, error);
}

bool OpenedDocuments::save(core::Error* error) {
    return !m_context.hasChanges() || m_context.save(error);
}

} // namespace tivra::data
