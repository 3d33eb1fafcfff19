// The pipeline that runs sealing and opening on workers: results reach the main thread in the
// order the work was queued, whatever order the workers finish in, and a step that waits for an
// asynchronous completion holds back the ones after it.
#include "core/mainqueue.h"
#include "sync/orderedpipeline.h"

#include <QThread>
#include <QtTest>

using tivra::sync::OrderedPipeline;

class TestOrderedPipeline : public QObject {
    Q_OBJECT
private slots:
    void stepsRunInQueueOrder_data();
    void stepsRunInQueueOrder();
    void aWaitingStepHoldsBackLaterOnes();
};

void TestOrderedPipeline::stepsRunInQueueOrder_data() {
    QTest::addColumn<QList<int>>("workMilliseconds");
    QTest::newRow("slow first") << QList<int>{300, 0, 0, 0};
    QTest::newRow("slow middle") << QList<int>{0, 0, 250, 0, 10};
    QTest::newRow("decreasing") << QList<int>{200, 150, 100, 50, 0};
    QTest::newRow("single") << QList<int>{20};
}

void TestOrderedPipeline::stepsRunInQueueOrder() {
    QFETCH(QList<int>, workMilliseconds);
    OrderedPipeline pipeline;
    QList<int> order;
    QList<bool> onMainThread;
    for (int index = 0; index < workMilliseconds.size(); ++index) {
        const int delay = workMilliseconds.at(index);
        pipeline.enqueue([index, delay, &order, &onMainThread]() -> OrderedPipeline::Step {
            QThread::msleep(delay);
            return [index, &order, &onMainThread](std::function<void()> done) {
                order << index;
                onMainThread << (QThread::currentThread() == qApp->thread());
                done();
            };
        });
    }
    // A marker queued after the work runs after all of it.
    bool markerRan = false;
    pipeline.enqueueStep([&](std::function<void()> done) {
        markerRan = order.size() == workMilliseconds.size();
        done();
    });
    QTRY_COMPARE_WITH_TIMEOUT(pipeline.pending(), 0, 10000);
    QList<int> expected;
    for (int index = 0; index < workMilliseconds.size(); ++index)
        expected << index;
    QCOMPARE(order, expected);
    QVERIFY(!onMainThread.contains(false));
    QVERIFY(markerRan);
}

void TestOrderedPipeline::aWaitingStepHoldsBackLaterOnes() {
    OrderedPipeline pipeline;
    QStringList events;
    pipeline.enqueueStep([&](std::function<void()> done) {
        events << QStringLiteral("first started");
        tivra::core::performOnMainAfter(200, [&events, done] {
            events << QStringLiteral("first done");
            done();
        });
    });
    pipeline.enqueue([&events]() -> OrderedPipeline::Step {
        return [&events](std::function<void()> done) {
            events << QStringLiteral("second");
            done();
        };
    });
    QTRY_COMPARE_WITH_TIMEOUT(pipeline.pending(), 0, 5000);
    QCOMPARE(events, (QStringList{"first started", "first done", "second"}));
}

QTEST_MAIN(TestOrderedPipeline)
#include "tst_orderedpipeline.moc"
