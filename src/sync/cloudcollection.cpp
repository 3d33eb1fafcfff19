/*
 * Finds a record's documents by querying the "id" and "userId" fields, then writes or deletes what
 * the query returned. Each write thus takes two trips, and the outcome tells them apart: an error
 * in the lookup becomes TryLater, an error in the write itself becomes Refused. The shared client
 * is asked for at each call rather than held, and the listener is handed straight to the caller,
 * who owns its registration.
 */
#include "sync/cloudcollection.h"

#include <QList>

#include <algorithm>
#include <memory>

namespace tivra::sync {

namespace {
const QString idField = QStringLiteral("id");
const QString userIdField = QStringLiteral("userId");

using Outcome = CloudCollection::Outcome;

// For the write step only; lookup errors are turned into TryLater by the callers. A refused write
// carries no path, and a delete leaves the path at its empty default.
Outcome outcomeOf(const std::optional<core::Error>& writeError, const QString& path = QString()) {
    return writeError ? Outcome{Outcome::Kind::Refused, writeError, {}}
                      : Outcome{Outcome::Kind::Done, std::nullopt, path};
}
} // namespace

CloudCollection::CloudCollection(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

firestore::CollectionReference CloudCollection::collection() const {
    return firestore::Client::shared().collection(m_name);
}

// Filters on fields and not on the document's own name, which is why several documents can match
// one record.
firestore::Query CloudCollection::matching(const QString& id, const QString& userId) const {
    return collection().whereField(idField, id).whereField(userIdField, userId);
}

bool CloudCollection::isConfigured() const {
    return firestore::Client::shared().isConfigured();
}

bool CloudCollection::hasIdToken() const {
    return firestore::Client::shared().hasIdToken();
}

// Looks up first, then adds, updates or leaves alone. The lookup and the write are separate calls,
// so the choice rests on what the query saw.
void CloudCollection::upsert(const QString& id, const QString& userId, const firestore::DocumentData& data,
                             bool onlyWhenMissing, OutcomeHandler done) {
    matching(id, userId)
        .getDocuments([this, data, onlyWhenMissing, done](QList<firestore::DocumentSnapshot> documents,
                                                          const std::optional<core::Error>& error) {
            if (error)
                return done({Outcome::Kind::TryLater, error, {}});
            auto completion = [done](const QString& path) {
                return [done, path](const std::optional<core::Error>& writeError) {
                    done(outcomeOf(writeError, path));
                };
            };
            // The handler has to exist before addDocument returns the reference with the path.
            // Both therefore share one string, filled in by the assignment and read when the write
            // completes.
            if (documents.isEmpty()) {
                // The reference is made before the write goes, so the path is known when it is done.
                auto path = std::make_shared<QString>();
                *path = collection()
                            .addDocument(data,
                                         [done, path](const std::optional<core::Error>& writeError) {
                                             done(outcomeOf(writeError, *path));
                                         })
                            .path();
                return;
            }
            // A default Outcome means Done with an empty path, which tells the caller that nothing
            // was written.
            if (onlyWhenMissing)
                return done({});
            // Of several documents with one id, the first in path order stands for the record.
            std::sort(documents.begin(), documents.end(),
                      [](const auto& a, const auto& b) { return a.documentID() < b.documentID(); });
            // With documents "b7" and "a3" the update goes to "a3" each time, whatever order the
            // query returned; "b7" is left untouched.
            const firestore::DocumentReference first = collection().document(documents.first().documentID());
            first.updateData(data, completion(first.path()));
        });
}

void CloudCollection::deleteAll(const QString& id, const QString& userId, OutcomeHandler done) {
    matching(id, userId)
        .getDocuments([this, done](const QList<firestore::DocumentSnapshot>& documents,
                                   const std::optional<core::Error>& error) {
            if (error)
                return done({Outcome::Kind::TryLater, error, {}});
            // Needed because done is otherwise called only from a delete's completion: with no
            // documents the loop would start none and the caller would wait forever.
            if (documents.isEmpty())
                return done({});
            // The count is set in full before the first delete goes out, so an early completion
            // cannot bring it to zero too soon. It is shared by all completions and keeps done to
            // a single call.
            auto left = std::make_shared<int>(int(documents.size()));
            auto refusal = std::make_shared<std::optional<core::Error>>();
            for (const firestore::DocumentSnapshot& document : documents) {
                collection()
                    .document(document.documentID())
                    .deleteDocument([done, left, refusal](const auto& writeError) {
                        // Keeps the first error and lets the other deletes finish. If the second
                        // of three is refused, done reports Refused after the last one ends,
                        // although the other two documents may be gone.
                        if (writeError && !*refusal)
                            *refusal = writeError;
                        if (--*left == 0)
                            done(outcomeOf(*refusal));
                    });
            }
        });
}

// Filters by owner only, so the handler hears of all the user's documents in this collection,
// whatever their "id".
firestore::ListenerRegistration CloudCollection::listen(const QString& userId,
                                                        firestore::SnapshotHandler handler) {
    return collection().whereField(userIdField, userId).addSnapshotListener(std::move(handler));
}

} // namespace tivra::sync
