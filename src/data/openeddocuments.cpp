/*
 * Keeps a mark for each cloud document a user has opened, stored in CloudOpenedDocument by
 * background writes. remember() and forget() both go through queue(), which notes the latest mark
 * in memory before handing the write over, so find() can answer from it while the write is on its
 * way. Once that write is done, the entry is dropped and find() reads the table.
 */
#include "data/openeddocuments.h"

#include "data/lsmanager.h"
#include "data/storecontext.h"

namespace tivra::data {

// Only supplies the SQL, which covers the marks of every user; running it is up to the caller, and
// marks still queued in memory are not affected.
QString OpenedDocuments::clearStatement() {
    return QStringLiteral("DELETE FROM CloudOpenedDocument");
}

// Never deleted, so the `this` captured by queue()'s completions stays valid.
OpenedDocuments& OpenedDocuments::shared() {
    static OpenedDocuments* documents = new OpenedDocuments(LSManager::shared().viewContext());
    return *documents;
}

namespace {
// Marks on their way go by document: forgetting a removed document forgets every user's mark.
QString markKey(const QString& entity, const QString& path) {
    // The separator keeps pairs apart that would otherwise join to the same text, such as "a" with
    // "bc" and "ab" with "c".
    return entity + QLatin1Char('\n') + path;
}
} // namespace

std::optional<OpenedDocument> OpenedDocuments::find(const QString& entity, const QString& path,
                                                    const QString& uid) const {
    const auto queued = m_queued.constFind(markKey(entity, path));
    // A queued forget hides the document from every user, even while its rows are still in the
    // table.
    if (queued != m_queued.cend() && !queued->document)
        return std::nullopt;
    // Only a mark queued for the same uid answers here; otherwise the table is asked.
    if (queued != m_queued.cend() && queued->uid == uid)
        return *queued->document;
    auto rows = m_context.queryStored(QStringLiteral("SELECT digest, problem FROM CloudOpenedDocument"
                                                     " WHERE entity = ? AND path = ? AND uid = ?"));
    rows->bind(1, entity);
    rows->bind(2, path);
    rows->bind(3, uid);
    if (!rows->next())
        return std::nullopt;
    return OpenedDocument{rows->text(0), rows->text(1)};
}

void OpenedDocuments::remember(const QString& entity, const QString& path, const QString& uid,
                               const QString& recordId, const OpenedDocument& document, Failed failed) {
    // A null text binds NULL: the record holds the document.
    const QString problem = document.problem.isEmpty() ? QString() : document.problem;
    const QStringList values{entity,          path,   uid, recordId.isNull() ? QStringLiteral("") : recordId,
                             document.digest, problem};
    queue(
        markKey(entity, path), uid, document,
        [values](StoreContext& context, core::Error* error) {
            return context.write(
                QStringLiteral("INSERT OR REPLACE INTO CloudOpenedDocument"
                               " (entity, path, uid, recordId, digest, problem) VALUES (?, ?, ?, ?, ?, ?)"),
                values, error);
        },
        std::move(failed));
}

void OpenedDocuments::forget(const QString& entity, const QString& path, Failed failed) {
    // The empty uid is never compared, since find() checks for the missing document first. The
    // DELETE names no uid either, so it removes the marks of all users.
    queue(
        markKey(entity, path), QString(), std::nullopt,
        [values = QStringList{entity, path}](StoreContext& context, core::Error* error) {
            return context.write(
                QStringLiteral("DELETE FROM CloudOpenedDocument WHERE entity = ? AND path = ?"), values,
                error);
        },
        std::move(failed));
}

void OpenedDocuments::queue(const QString& key, const QString& uid, std::optional<OpenedDocument> document,
                            std::function<bool(StoreContext&, core::Error*)> write, Failed failed) {
    // The number tells a write's completion whether its mark is still the latest. If a remember
    // gets 5 and a forget of the same document gets 6 before 5 is written, the completion of 5
    // finds 6 and leaves the entry; the completion of 6 removes it.
    const quint64 generation = ++m_generation;
    m_queued.insert(key, Queued{generation, std::move(document), uid});
    m_context.writeInBackground(std::move(write), [this, key, generation, failed = std::move(failed)](
                                                      const core::Result<void>& written) {
        // Written (or not): the store answers from now on, unless a later mark is on its way.
        const auto queued = m_queued.constFind(key);
        if (queued != m_queued.cend() && queued->generation == generation)
            m_queued.erase(queued);
        // After a failed write the queued mark is already gone, so find() goes back to what the
        // table holds; `failed` may be empty.
        if (!written.isSuccess() && failed)
            failed(written.error());
    });
}

} // namespace tivra::data
