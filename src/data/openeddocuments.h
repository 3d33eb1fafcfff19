#pragma once

#include "core/error.h"

#include <QString>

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
/// Writes join the context's pending changes until `save`. Main thread only.
class OpenedDocuments final {
public:
    explicit OpenedDocuments(StoreContext& context) : m_context(context) {}

    /// The shared bookkeeping over the local store's context.
    static OpenedDocuments& shared();

    /// What was remembered of the document at `path` opened for `uid`.
    std::optional<OpenedDocument> find(const QString& entity, const QString& path, const QString& uid) const;
    /// Remembers the document at `path` for `uid` (replacing what was remembered of that path);
    /// `recordId` is the record it stands for (may be empty for a refused one).
    bool remember(const QString& entity, const QString& path, const QString& uid, const QString& recordId,
                  const OpenedDocument& document, core::Error* error);
    /// Forgets the document at `path` (it was removed).
    bool forget(const QString& entity, const QString& path, core::Error* error);
    /// Saves what was remembered or forgotten with the context's other pending changes.
    bool save(core::Error* error);

    /// The table and the triggers that forget a changed record's documents, for the store's schema.
    static QString schema();
    /// Forgets everything (the local data is reset).
    static QString clearStatement();

private:
    StoreContext& m_context;
};

} // namespace tivra::data
