#pragma once

#include "core/error.h"

#include <QHash>
#include <QString>

#include <functional>

#include <optional>

namespace tivra::data {

class StoreContext;

/// What this machine remembers of a cloud document whose sealed fields it opened.
struct OpenedDocument {
    /// The digest of the document's data as it was opened (hex).
    QString digest;
    /// Why it was not taken over; empty when the stored record holds what it carries.
    QString problem;
};

/// The cloud documents whose sealed fields this machine has opened already, by entity, document
/// path and user, kept in the local store ("CloudOpenedDocument"): a document delivered again
/// with the same data (at every start, the listener's first delivery lists every document) costs
/// no key derivation. A remembered document either failed to open (its reason is kept) or its
/// record holds what it carries: whatever changes or deletes a record forgets its documents (a
/// trigger of the store, whoever writes), so such a mark never outlives what it vouches for.
/// Marks are written by the store's writer, in order with the records' own changes; `find`
/// already sees those still on their way. Main thread only.
class OpenedDocuments final {
public:
    explicit OpenedDocuments(StoreContext& context) : m_context(context) {}

    /// The shared bookkeeping over the local store's context.
    static OpenedDocuments& shared();

    /// Called on the main thread when a mark could not be written.
    using Failed = std::function<void(const core::Error& error)>;

    /// What was remembered of the document at `path` opened for `uid`.
    std::optional<OpenedDocument> find(const QString& entity, const QString& path, const QString& uid) const;
    /// Remembers the document at `path` for `uid` (replacing what was remembered of that path);
    /// `recordId` is the record it stands for (may be empty for a refused one).
    void remember(const QString& entity, const QString& path, const QString& uid, const QString& recordId,
                  const OpenedDocument& document, Failed failed);
    /// Forgets the document at `path` (it was removed).
    void forget(const QString& entity, const QString& path, Failed failed);
    /// Forgets everything (the local data is reset).
    static QString clearStatement();

private:
    /// A mark being written: what `find` answers until the writer is done with it.
    struct Queued {
        quint64 generation = 0;
        /// None for a forgotten document.
        std::optional<OpenedDocument> document;
        QString uid;
    };
    void queue(const QString& key, const QString& uid, std::optional<OpenedDocument> document,
               std::function<bool(StoreContext&, core::Error*)> write, Failed failed);

    StoreContext& m_context;
    QHash<QString, Queued> m_queued;
    quint64 m_generation = 0;
};

} // namespace tivra::data
