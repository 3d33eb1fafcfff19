// The listener's view of a query target, fed with Listen responses as the server sends them.
#include "sync/firestore/watchview.h"

#include <QtTest>

using namespace tivra::sync::firestore;
namespace v1 = google::firestore::v1;

namespace {

// Prefix shared by the helpers and the views: a document "a" is named root + "/C/a", and the tests
// expect its documentID() to come out as just "a".
const std::string root = "projects/demo-tivra-note/databases/(default)/documents";
constexpr int target = 1;

// Wraps one target change in a response. In the Listen protocol an empty id list means the change
// applies to the whole stream, which is how boundary() differs from a change naming the target.
v1::ListenResponse targetChange(v1::TargetChange::TargetChangeType type, std::vector<int> ids,
                                std::string token = {}) {
    v1::ListenResponse response;
    response.mutable_target_change()->set_target_change_type(type);
    for (int id : ids)
        response.mutable_target_change()->add_target_ids(id);
    response.mutable_target_change()->set_resume_token(token);
    return response;
}

// The seconds value goes into update_time and serves as the document's version, so sending the
// same id with the same seconds stands for an unchanged document.
v1::ListenResponse documentChange(const std::string& id, const std::string& name, int seconds,
                                  bool removed = false) {
    v1::ListenResponse response;
    v1::Document* document = response.mutable_document_change()->mutable_document();
    document->set_name(root + "/C/" + id);
    (*document->mutable_fields())["name"].set_string_value(name);
    document->mutable_update_time()->set_seconds(seconds);
    // The target goes into exactly one of the two lists: the document either matches the query or
    // has stopped matching it, though its content is sent in both cases.
    if (removed)
        response.mutable_document_change()->add_removed_target_ids(target);
    else
        response.mutable_document_change()->add_target_ids(target);
    return response;
}

// Both forms carry only the document's path, without fields or version, so whatever a removal
// reports about the content must come from what the view already held.
v1::ListenResponse documentGone(const std::string& id, bool deleted) {
    v1::ListenResponse response;
    if (deleted) {
        response.mutable_document_delete()->set_document(root + "/C/" + id);
        response.mutable_document_delete()->add_removed_target_ids(target);
    } else {
        response.mutable_document_remove()->set_document(root + "/C/" + id);
        response.mutable_document_remove()->add_removed_target_ids(target);
    }
    return response;
}

/// Feeds the responses; returns the changes of the snapshots they raised as "type id name".
QStringList feed(WatchView& view, const std::vector<v1::ListenResponse>& responses,
                 int* snapshots = nullptr) {
    // Indexed by the numeric value of change.type, so the order here has to match the enumerators
    // of the change type.
    static const char* names[] = {"added", "modified", "removed"};
    QStringList changes;
    for (const auto& response : responses) {
        WatchView::Outcome outcome = view.apply(response);
        // Most responses only add to pending state; without a snapshot there is nothing to
        // collect.
        if (!outcome.snapshot)
            continue;
        // Counted apart from the changes, because a snapshot can be raised with no changes at all
        // and would leave no trace in the returned list.
        if (snapshots)
            ++*snapshots;
        for (const DocumentChange& change : outcome.snapshot->documentChanges)
            changes << QStringLiteral("%1 %2 %3")
                           .arg(QLatin1String(names[int(change.type)]), change.document.documentID(),
                                change.document.stringValue(QStringLiteral("name")));
    }
    return changes;
}

// A NO_CHANGE without target ids marks a consistent point of the stream. The tests end a batch
// with it to have the pending changes delivered.
v1::ListenResponse boundary(std::string token = {}) {
    return targetChange(v1::TargetChange::NO_CHANGE, {}, std::move(token));
}

v1::ListenResponse boundaryAt(int seconds) {
    v1::ListenResponse response = boundary();
    response.mutable_target_change()->mutable_read_time()->set_seconds(seconds);
    return response;
}

} // namespace

// Qt Test runs the private slots as test functions and pairs the _data slot with its test by name.
// The tests create their own views, so none relies on another having run.
class TestFirestoreWatchView : public QObject {
    Q_OBJECT

private slots:
    void firstSnapshotWaitsForCurrent();
    void changesBecomeAddedModifiedRemoved_data();
    void changesBecomeAddedModifiedRemoved();
    void resetDropsWhatIsNotSentAgain();
    void resumeTokenFollowsDeliveredSnapshots();
    void existenceFilterMismatchAsksForRestart();
    void removedTargetIsAnError();
    void firstReadTimeOfEachStreamIsNotTrusted();
};

void TestFirestoreWatchView::firstSnapshotWaitsForCurrent() {
    WatchView view(root, target);
    int snapshots = 0;
    // The document is already known and a boundary has passed, but the target has not been
    // reported CURRENT, so the result set may be incomplete and nothing may be raised.
    QVERIFY(feed(view,
                 {targetChange(v1::TargetChange::ADD, {target}), documentChange("a", "A", 1), boundary()},
                 &snapshots)
                .isEmpty());
    QCOMPARE(snapshots, 0);
    QCOMPARE(
        feed(view, {targetChange(v1::TargetChange::CURRENT, {target}, "t1"), boundary("t2")}, &snapshots),
        QStringList{QStringLiteral("added a A")});
    QCOMPARE(snapshots, 1);
    // A consistent point without changes raises nothing more.
    QVERIFY(feed(view, {boundary("t3")}, &snapshots).isEmpty());
    QCOMPARE(snapshots, 1);

    // An empty result set is still delivered once.
    WatchView empty(root, target);
    // The counter carries on from 1, so reaching 2 proves that this view raised exactly one
    // snapshot although it had no documents.
    feed(empty, {targetChange(v1::TargetChange::CURRENT, {target}), boundary()}, &snapshots);
    QCOMPARE(snapshots, 2);
}

// Rows start from a delivered set of a "A" and b "B", both at version 1, and leave out the closing
// boundary, which the test function appends.
void TestFirestoreWatchView::changesBecomeAddedModifiedRemoved_data() {
    QTest::addColumn<std::vector<v1::ListenResponse>>("responses");
    QTest::addColumn<QStringList>("changes");
    QTest::newRow("added") << std::vector{documentChange("c", "C", 5)} << QStringList{"added c C"};
    QTest::newRow("modified") << std::vector{documentChange("a", "A2", 5)} << QStringList{"modified a A2"};
    // Version 1 equals the one already held, so sending the document again must not be reported as
    // modified.
    QTest::newRow("same version is no change") << std::vector{documentChange("a", "A", 1)} << QStringList{};
    QTest::newRow("left the query") << std::vector{documentChange("a", "A", 6, true)}
                                    << QStringList{"removed a A"};
    // The deletion names only the path; the expected "B" is the name from the copy delivered
    // earlier.
    QTest::newRow("deleted") << std::vector{documentGone("b", true)} << QStringList{"removed b B"};
    QTest::newRow("removed") << std::vector{documentGone("b", false)} << QStringList{"removed b B"};
    // c never appeared in a snapshot, so its arrival and deletion cancel out and not even a
    // removal is reported.
    QTest::newRow("added then deleted before the boundary")
        << std::vector{documentChange("c", "C", 5), documentGone("c", true)} << QStringList{};
    // Sent as 0 added, b deleted, a changed, yet the removal is expected in front. Comparing the
    // lists checks the order as well as the content.
    QTest::newRow("removals first") << std::vector{documentChange("0", "Zero", 5), documentGone("b", true),
                                                   documentChange("a", "A3", 5)}
                                    << QStringList{"removed b B", "added 0 Zero", "modified a A3"};
}

void TestFirestoreWatchView::changesBecomeAddedModifiedRemoved() {
    QFETCH(std::vector<v1::ListenResponse>, responses);
    QFETCH(QStringList, changes);
    WatchView view(root, target);
    QCOMPARE(feed(view, {documentChange("a", "A", 1), documentChange("b", "B", 1),
                         targetChange(v1::TargetChange::CURRENT, {target}), boundary()})
                 .size(),
             2);
    // Without this boundary the row's changes would stay pending and feed() would return an empty
    // list.
    responses.push_back(boundary());
    QCOMPARE(feed(view, responses), changes);
}

void TestFirestoreWatchView::resetDropsWhatIsNotSentAgain() {
    WatchView view(root, target);
    feed(view, {documentChange("a", "A", 1), documentChange("b", "B", 1),
                targetChange(v1::TargetChange::CURRENT, {target}), boundary()});
    // After RESET the server sends the result set anew. b returns at its old version and stays
    // silent, while a is missing when the boundary arrives and is reported removed.
    QCOMPARE(feed(view, {targetChange(v1::TargetChange::RESET, {target}), documentChange("b", "B", 1),
                         targetChange(v1::TargetChange::CURRENT, {target}), boundary()}),
             QStringList{QStringLiteral("removed a A")});
    QCOMPARE(view.documents().size(), 1);
}

void TestFirestoreWatchView::resumeTokenFollowsDeliveredSnapshots() {
    WatchView view(root, target);
    feed(view, {documentChange("a", "A", 1), targetChange(v1::TargetChange::CURRENT, {target}, "t1")});
    // t1 came with a change naming the target, before any snapshot. Exposing it now would let a
    // resumed stream skip document a, which was not delivered yet.
    QVERIFY(view.resumeToken().empty());
    feed(view, {boundary("t2")});
    QCOMPARE(view.resumeToken(), std::string("t2"));

    // A stream that dropped before its next consistent point: what it sent is sent again after
    // the token, and the result set stays as delivered.
    feed(view, {documentChange("b", "B", 2), targetChange(v1::TargetChange::NO_CHANGE, {target}, "t3")});
    // Passing false resumes from the token: the pending b and the token t3 are dropped, while the
    // delivered a and t2 stay.
    view.streamRestarted(false);
    QCOMPARE(view.resumeToken(), std::string("t2"));
    // b counts as added because its first copy was discarded. a is not sent again and still must
    // not be removed, unlike after a restart from scratch.
    QCOMPARE(feed(view, {documentChange("b", "B", 2), targetChange(v1::TargetChange::CURRENT, {target}),
                         boundary("t4")}),
             QStringList{QStringLiteral("added b B")});
    QCOMPARE(view.resumeToken(), std::string("t4"));
    QCOMPARE(view.documents().size(), 2);
}

void TestFirestoreWatchView::existenceFilterMismatchAsksForRestart() {
    WatchView view(root, target);
    feed(view, {documentChange("a", "A", 1), documentChange("b", "B", 1),
                targetChange(v1::TargetChange::CURRENT, {target}), boundary("t1")});
    v1::ListenResponse filter;
    filter.mutable_filter()->set_target_id(target);
    // The filter states how many documents the server counts for the target. The view holds a and
    // b, so 2 agrees and no restart is needed.
    filter.mutable_filter()->set_count(2);
    QVERIFY(!view.apply(filter).restartWithoutToken);
    // With 1 against the 2 held, the view has a document the server no longer counts, but the
    // count cannot tell which one, hence the full restart.
    filter.mutable_filter()->set_count(1);
    QVERIFY(view.apply(filter).restartWithoutToken);

    // Listening again from scratch: documents not sent again are removed.
    view.streamRestarted(true);
    QVERIFY(view.resumeToken().empty());
    QCOMPARE(feed(view, {documentChange("a", "A", 1), targetChange(v1::TargetChange::CURRENT, {target}),
                         boundary("t2")}),
             QStringList{QStringLiteral("removed b B")});
}

void TestFirestoreWatchView::removedTargetIsAnError() {
    WatchView view(root, target);
    v1::ListenResponse response = targetChange(v1::TargetChange::REMOVE, {target});
    response.mutable_target_change()->mutable_cause()->set_code(7);
    response.mutable_target_change()->mutable_cause()->set_message("Missing or insufficient permissions.");
    const WatchView::Outcome outcome = view.apply(response);
    // QVERIFY leaves the function on failure, which keeps the dereferences below from touching an
    // empty error.
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code, 7);
    QCOMPARE(outcome.error->description, QStringLiteral("Missing or insufficient permissions."));
    // Another target's changes are not ours.
    QVERIFY(!view.apply(targetChange(v1::TargetChange::REMOVE, {target + 1})).error);
}

void TestFirestoreWatchView::firstReadTimeOfEachStreamIsNotTrusted() {
    // Acknowledged writes are judged against read times; the first one of each stream may be
    // dated after writes its result set does not contain yet.
    WatchView view(root, target);
    view.apply(targetChange(v1::TargetChange::CURRENT, {target}));
    // The snapshot itself is delivered as usual; only its read time is held back, with 0 standing
    // for no usable time.
    WatchView::Outcome first = view.apply(boundaryAt(100));
    QVERIFY(first.snapshot);
    QCOMPARE(first.readTime, 0);
    view.apply(documentChange("a", "A", 101));
    // Read times are in microseconds: 102 seconds become 102000000.
    QCOMPARE(view.apply(boundaryAt(102)).readTime, qint64(102) * 1000000);
    // No document changed since the last boundary, yet the read time still has to advance.
    QCOMPARE(view.apply(boundaryAt(103)).readTime, qint64(103) * 1000000);

    // Even a restart that keeps the token begins a new stream, so 200 is withheld again and 201 is
    // the first time reported.
    view.streamRestarted(false);
    view.apply(targetChange(v1::TargetChange::CURRENT, {target}));
    QCOMPARE(view.apply(boundaryAt(200)).readTime, 0);
    QCOMPARE(view.apply(boundaryAt(201)).readTime, qint64(201) * 1000000);
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFirestoreWatchView)
#include "tst_firestorewatchview.moc"
