/*
 * Checks that NetworkReachibility counts nothing short of full online reachability as usable, and
 * that new values take effect when the main event loop turns. pathUpdated may be called from a
 * worker thread: the value is queued, isConnected() keeps its old answer, and isConnectedChanged
 * follows once the queued value is applied. The tests therefore control the moment of change by
 * turning the event loop or holding it back.
 */
#include "common/profilefixture.h"
#include "sync/networkreachibility.h"

#include <QtTest>

#include <memory>
#include <thread>

using tivra::sync::NetworkReachibility;
using Reachability = QNetworkInformation::Reachability;

class TestNetworkReachibility : public QObject {
    Q_OBJECT
private slots:
    void startsDisconnectedUntilFirstUpdate();
    void onlyFullReachabilityCounts_data();
    void onlyFullReachabilityCounts();
    void updatesFromAnotherThreadApplyOnMainThread();
    void updateAfterReleaseDoesNothing();

private:
    ProfileFixture m_profile;
};

void TestNetworkReachibility::startsDisconnectedUntilFirstUpdate() {
    NetworkReachibility monitor;
    // Nothing is applied before the event loop turns, whatever the machine's network.
    QCOMPARE(monitor.isConnected(), false);
    // The source is already known before the event loop has turned, unlike the connection state.
    QVERIFY(!monitor.source().isEmpty());
    // The first update carries the current path (from the backend, or the polling fallback).
    const bool expectedFromInterfaces = NetworkReachibility::anyInterfaceUsable();
    // The interface result is compared just when the monitor polls interfaces, since another
    // source may judge the same network differently.
    QCoreApplication::processEvents();
    if (monitor.source() == QStringLiteral("interfaces"))
        QTRY_COMPARE(monitor.isConnected(), expectedFromInterfaces);
}

void TestNetworkReachibility::onlyFullReachabilityCounts_data() {
    QTest::addColumn<Reachability>("reachability");
    QTest::addColumn<bool>("usable");
    QTest::newRow("online") << Reachability::Online << true;
    // Site and local reachability mean a network without confirmed internet access, so both count
    // as unusable.
    QTest::newRow("site only") << Reachability::Site << false;
    QTest::newRow("local only") << Reachability::Local << false;
    QTest::newRow("disconnected") << Reachability::Disconnected << false;
    // A backend that cannot tell is treated like no connection.
    QTest::newRow("unknown") << Reachability::Unknown << false;
}

void TestNetworkReachibility::onlyFullReachabilityCounts() {
    QFETCH(Reachability, reachability);
    QFETCH(bool, usable);
    QCOMPARE(NetworkReachibility::isUsable(reachability), usable);
}

void TestNetworkReachibility::updatesFromAnotherThreadApplyOnMainThread() {
    NetworkReachibility monitor;
    // Lets the initial update arrive before the signal is connected; otherwise it could add an
    // entry to seen.
    QCoreApplication::processEvents();
    QList<bool> seen;
    bool offMainThread = false;
    connect(&monitor, &NetworkReachibility::isConnectedChanged, this, [&] {
        seen << monitor.isConnected();
        offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    const bool start = monitor.isConnected();
    std::thread([&] {
        // Each value differs from the one before, so each must signal. Starting from false, the
        // updates are true, false, true.
        monitor.pathUpdated(!start);
        monitor.pathUpdated(start);
        monitor.pathUpdated(!start);
    }).join();
    // Nothing changes until the main thread runs the queued updates, then each applies in order.
    QCOMPARE(monitor.isConnected(), start);
    QTRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen, (QList<bool>{!start, start, !start}));
    QVERIFY(!offMainThread);
}

void TestNetworkReachibility::updateAfterReleaseDoesNothing() {
    auto monitor = std::make_unique<NetworkReachibility>();
    int changes = 0;
    connect(monitor.get(), &NetworkReachibility::isConnectedChanged, this, [&] { ++changes; });
    // The join ensures that pathUpdated has returned before the monitor is destroyed, while its
    // update still waits in the queue. The value true differs from the initial false, so it would
    // raise the count if it were applied.
    std::thread([&] { monitor->pathUpdated(true); }).join();
    monitor.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(changes, 0);
}

QTEST_GUILESS_MAIN(TestNetworkReachibility)
#include "tst_networkreachibility.moc"
