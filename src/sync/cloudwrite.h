#pragma once

#include "core/orderedjson.h"
#include "data/result.h"
#include "sync/firestore/documentsnapshot.h"

namespace tivra::sync {

/// What the folder and note cloud stores share when they write a document.
class CloudWrite final {
public:
    /// The description of the failure of a write made while `userID` is empty.
    static inline const QString noUserDescription =
        QStringLiteral("No cloud account is signed in (the user identifier is empty); nothing was sent to the cloud");

    /// A record's encoded form as document fields (text to text).
    static firestore::DocumentData toDocumentData(const core::OrderedFields& fields);
    /// Refuses a write made without a user: logs it and reports failure (`domain`, code 1) on the
    /// main thread, in a later turn. Nothing is sealed or sent.
    static void refuseWithoutUser(const QString& domain, const data::Completion<bool>& completion);
    /// Reports that the document data could not be built: logs "Error converting to dictionary: "
    /// with `reason` and reports failure (`domain`, code 1).
    static void reportUnbuildable(const QString& domain, const QString& reason, const data::Completion<bool>& completion);
};

} // namespace tivra::sync
