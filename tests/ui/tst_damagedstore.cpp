// The window over a store that could not be read: it starts, empty, and says in place where the
// damaged file was kept.
#include "common/profilefixture.h"
#include "data/lsmanager.h"
#include "ui/common/noticebanner.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using namespace tivra;

class TestDamagedStore : public QObject {
    Q_OBJECT
private slots:
    void windowShowsWhereTheDamagedStoreWasKept();
};

void TestDamagedStore::windowShowsWhereTheDamagedStoreWasKept() {
    ProfileFixture profile;
    QFile store(profile.file("tivra_notes_cd.sqlite"));
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(QByteArray("these bytes are no database ").repeated(100));
    store.close();

    ui::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList kept = QDir(profile.path()).entryList({"tivra_notes_cd.sqlite.damaged-*"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    auto* banner = window.findChild<ui::home::NoticeBanner*>();
    QVERIFY(banner);
    QVERIFY(banner->isVisible());
    QVERIFY2(banner->text().contains(profile.file(kept.first())), qPrintable(banner->text()));
    QVERIFY(!QApplication::activeModalWidget()); // in place, not an alert

    // The new store is empty and takes notes; "Dismiss" hides the banner.
    auto count = data::LSManager::shared().viewContext().query("SELECT count(*) FROM NoteListCD");
    QVERIFY(count->next());
    QCOMPARE(count->integer(0), 0);
    auto* dismiss = banner->findChild<QPushButton*>();
    QVERIFY(dismiss);
    dismiss->click();
    QVERIFY(!banner->isVisible());
}

QTEST_MAIN(TestDamagedStore)
#include "tst_damagedstore.moc"
