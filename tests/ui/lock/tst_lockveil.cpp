// What a locked window lets a passer-by read: nothing. The real window under Xvfb is grabbed while
// each lock is up (system authentication, with the password dialog of real PAM through
// pam_wrapper; the PIN screen; the pattern screen), in the light and the dark appearance, before
// and after a note with a new title arrives. Unlocked, the new title changes the grab of the main
// row a great deal; locked, it must change next to nothing, so no title can be read there.
#include "app/appearancesetting.h"
#include "app/notelibrary.h"
#include "app/relaunch.h"
#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/noteslsmanager.h"
#include "locktesthelpers.h"
#include "ui/home/homeview.h"
#include "ui/lock/authenticationdialog.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/pamservice.h"
#include "ui/lock/protectedsecret.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tivra;
using app::NoteLibrary;
using app::StateValue;
namespace Key = core::SettingsKey;

namespace {

struct Difference {
    qint64 sum = 0; ///< of every pixel's largest channel difference
    int largest = 0;
    /// The sharpest step of the difference between two neighbouring pixels: text that can be
    /// read changes in strokes, from one pixel to the next; a smear changes smoothly.
    int sharpest = 0;
    QPoint sharpestAt;
};

Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return {std::numeric_limits<qint64>::max(), 255};
    auto changed = [&](int column, int row) {
        const QRgb p = x.pixel(column, row);
        const QRgb q = y.pixel(column, row);
        return qGray(p) - qGray(q);
    };
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            const int channel = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q))});
            d.sum += channel;
            d.largest = std::max(d.largest, channel);
            const int here = changed(column, row);
            for (const QPoint next : {QPoint(column + 1, row), QPoint(column, row + 1)}) {
                if (next.x() >= x.width() || next.y() >= x.height())
                    continue;
                if (const int step = std::abs(here - changed(next.x(), next.y())); step > d.sharpest) {
                    d.sharpest = step;
                    d.sharpestAt = QPoint(column, row);
                }
            }
        }
    }
    return d;
}

int g_noteNumber = 0;

/// Adds a note with a long title to Quick Notes, as the cloud or another window would, and
/// waits until the window's lists hold it (with `shown`).
void addNoteTitled(const QString& title, bool shown = true) {
    data::Note note{
        QStringLiteral("N-%1").arg(++g_noteNumber),
        title,
        QStringLiteral("2026-12-%1 09:15:42 +0000").arg(10 + g_noteNumber, 2, 10, QLatin1Char('0')),
        QStringLiteral("<p>text</p>"),
        data::quickNotesFolderId,
        QStringLiteral("user-1")};
    bool done = false;
    core::performOnMain([&] {
        data::NotesLSManager::shared().addNote(note, false, [&](const core::Result<bool>&) { done = true; });
    });
    QTRY_VERIFY(done);
    if (!shown)
        return;
    auto listed = [&] {
        for (const data::NoteListItem& item : NoteLibrary::shared().notesList())
            if (item.id == note.id)
                return true;
        return false;
    };
    QTRY_VERIFY(listed());
    QTest::qWait(300); // the lists and the window repaint
}

ui::lock::AuthenticationDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<ui::lock::AuthenticationDialog*>(widget);
            dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

class TestLockVeil : public QObject {
    Q_OBJECT
public:
    explicit TestLockVeil(ProfileFixture& profile) : m_profile(profile) {}

private slots:
    void initTestCase();
    void lockedWindowShowsNoTitle_data();
    void lockedWindowShowsNoTitle();

private:
    /// Opens the window and waits until it shows its notes, or its lock.
    void openWindow(bool locked);
    /// The main row's part of a grab of the whole window.
    QImage grabMainRow(ui::MainWindow& window);

    ProfileFixture& m_profile;
    QTemporaryDir m_dir;
    std::unique_ptr<ui::MainWindow> m_window;
};

void TestLockVeil::initTestCase() {
    core::Log::captureQtMessages();
    const QString passdb = m_dir.filePath(QStringLiteral("passdb"));
    QFile file(passdb);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray user = ui::lock::PamService::currentUser().toLocal8Bit();
    file.write(user + ":a password:tivra-note\n");
    file.close();
    qputenv("PAM_MATRIX_PASSWD", passdb.toLocal8Bit());
    qputenv("TIVRA_TEST_PAM_LOCKOUT", "0");
    ui::lock::FaceAuthenticator::shared().setServiceDirectories({QStringLiteral(TIVRA_PAM_SERVICES)});
    app::setApplicationExitHandlers([] {}, [] {});
    // A blinking caret would change the grabs by itself.
    QApplication::setCursorFlashTime(0);
    core::Settings::shared().setUserID(QStringLiteral("user-1"));
    core::Settings::shared().setValue(Key::privacyPromptShown, true);
    addNoteTitled(QStringLiteral("Salary negotiation with the board"), false);
    addNoteTitled(QStringLiteral("Passwords of the family computers"), false);
}

void TestLockVeil::openWindow(bool locked) {
    locktest::lowerLockFlags();
    m_window = std::make_unique<ui::MainWindow>();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ui::home::HomeView* home = m_window->homeView();
    QTRY_VERIFY_WITH_TIMEOUT(!NoteLibrary::shared().isLoading() && NoteLibrary::shared().noteFetchCompleted(),
                             10000);
    if (locked)
        QTRY_VERIFY(home->isLocked() && (home->isVeiled() || home->isLockScreenPresent()));
    else
        QTRY_VERIFY(!home->isLocked() && home->notesListRegion()->isVisible());
    QTest::qWait(500); // the blur and the lists settle
}

QImage TestLockVeil::grabMainRow(ui::MainWindow& window) {
    QWidget* row = window.homeView()->mainRow();
    const QRect area(row->mapTo(&window, QPoint()), row->size());
    return window.grab().toImage().copy(area);
}

void TestLockVeil::lockedWindowShowsNoTitle_data() {
    QTest::addColumn<QStringList>("lock");
    QTest::addColumn<bool>("dark");
    const QStringList system{Key::isLockOn, Key::defaultMac};
    const QStringList pin{Key::isLockOn, Key::pinMac};
    const QStringList pattern{Key::isLockOn, Key::patternMac, Key::pinMac};
    QTest::newRow("system lock, light") << system << false;
    QTest::newRow("system lock, dark") << system << true;
    QTest::newRow("PIN, light") << pin << false;
    QTest::newRow("PIN, dark") << pin << true;
    QTest::newRow("pattern, light") << pattern << false;
    QTest::newRow("pattern, dark") << pattern << true;
}

void TestLockVeil::lockedWindowShowsNoTitle() {
    QFETCH(QStringList, lock);
    QFETCH(bool, dark);
    app::AppearanceSetting::shared().choose(dark ? app::AppearanceChoice::Dark
                                                 : app::AppearanceChoice::Light);
    core::Settings& settings = core::Settings::shared();
    for (const QString& key : {Key::isLockOn, Key::defaultMac, Key::pinMac, Key::patternMac})
        settings.remove(key);
    settings.setValue(Key::pinPasswordMac, ui::lock::ProtectedSecret::protect(QStringLiteral("551122")));
    settings.setValue(Key::patternIDMac, ui::lock::ProtectedSecret::protect(QStringLiteral("50.0,50.0")));

    // Unlocked, a new title changes the main row a great deal.
    openWindow(false);
    if (QTest::currentTestFailed())
        return;
    ui::MainWindow* window = m_window.get();
    const QImage openBefore = grabMainRow(*window);
    addNoteTitled(QStringLiteral("Doctor's results %1, do not share").arg(g_noteNumber));
    const Difference open = difference(openBefore, grabMainRow(*window));
    QVERIFY2(
        open.sum > 20000 && open.sharpest > 100,
        qPrintable(QStringLiteral("titles barely show unlocked: %1, %2").arg(open.sum).arg(open.sharpest)));
    m_window.reset();

    // Locked, it changes next to nothing.
    for (const QString& key : lock)
        settings.setValue(key, true);
    openWindow(true);
    if (QTest::currentTestFailed())
        return;
    window = m_window.get();
    if (lock.contains(Key::defaultMac)) {
        QTRY_VERIFY(openDialog()); // system authentication is asked for, over the blurred window
        QVERIFY(window->homeView()->isStackBlurred());
    }
    const QImage lockedBefore = grabMainRow(*window);
    addNoteTitled(QStringLiteral("Bank account numbers %1, private").arg(g_noteNumber));
    const QImage lockedAfter = grabMainRow(*window);
    const Difference locked = difference(lockedBefore, lockedAfter);
    const QString figures =
        QStringLiteral("locked: sum %1, largest %2, sharpest %3 at %4,%5 of the main row; unlocked: sum %6")
            .arg(locked.sum)
            .arg(locked.largest)
            .arg(locked.sharpest)
            .arg(locked.sharpestAt.x())
            .arg(locked.sharpestAt.y())
            .arg(open.sum);
    if (const QByteArray shots = qgetenv("TIVRA_TEST_SCREENSHOTS"); !shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        window->grab().save(
            QStringLiteral("%1/%2.png")
                .arg(QString::fromLocal8Bit(shots), QString::fromLatin1(QTest::currentDataTag())
                                                        .replace(QLatin1String(", "), "-")
                                                        .replace(' ', '-')));
    }
    // What the new title changed is faint (a few levels of 255 at most) and has no edges.
    QVERIFY2(locked.largest <= 16, qPrintable(figures));
    QVERIFY2(locked.sharpest <= 4, qPrintable(figures));
    QVERIFY2(locked.sum * 5 <= open.sum, qPrintable(figures));

    if (auto* dialog = openDialog()) {
        dialog->reject();
        QTRY_VERIFY(!openDialog());
    }
    m_window.reset();
    for (const QString& key : lock)
        settings.remove(key);
}

int main(int argc, char** argv) {
    ProfileFixture profile;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLockVeil test(profile);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockveil.moc"
