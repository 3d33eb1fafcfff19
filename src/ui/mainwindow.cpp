#include "ui/mainwindow.h"

#include "app/connectivity.h"
#include "app/notelibrary.h"
#include "app/savestatus.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/surfacestyle.h"
#include "app/tivranotesmacapp.h"
#include "data/lsmanager.h"
#include "ui/common/noticebanner.h"
#include "ui/common/panelkeeper.h"
#include "ui/editor/mymainview.h"
#include "ui/formatting/formattingiconbutton.h"
#include "ui/formatting/formattingtoolbar.h"
#include "ui/home/allfilesscreen.h"
#include "ui/home/deletednotebar.h"
#include "ui/home/emptynoteview.h"
#include "ui/home/homeview.h"
#include "ui/home/mycustomsidebar.h"
#include "ui/home/notesearchfield.h"
#include "ui/lock/privacylock.h"
#include "ui/settings/cloudsyncdialog.h"
#include "ui/settings/settingscreen.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace tivra::ui {

namespace {

/// `home`, under a banner when the local store did not open normally, and another that says
/// when changes cannot be saved (hidden while they are).
QWidget* withStoreNotices(QWidget* home) {
    data::LSManager::shared(); // building the window opens the store, if nothing did before
    const QString notice = data::LSManager::openingNotice();
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!notice.isEmpty())
        layout->addWidget(new home::NoticeBanner(notice));
    app::SaveStatus& status = app::SaveStatus::shared();
    auto* saving = new home::NoticeBanner(QString());
    saving->setProperty("saveProblems", true);
    saving->setText(status.problem());
    QObject::connect(&status, &app::SaveStatus::problemChanged, saving, &home::NoticeBanner::setText);
    layout->addWidget(saving);
    layout->addWidget(home, 1);
    return root;
}

/// How long the window's first painting may wait for the lists' first load.
constexpr std::chrono::milliseconds firstPaintWait(100);

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // Before any widget of the window is made: a style set later restyles them all.
    app::SurfaceStyle::install();
    setWindowTitle(QString());
    auto* home = new home::HomeView(app::Connectivity::shared(), this);
    m_home = home;
    setCentralWidget(withStoreNotices(home));
    home->setSidebar(new home::MyCustomSideBar);
    auto* notesList = new home::AllFilesScreen;
    home->setNotesList(notesList);
    home->setSearchField(new home::NoteSearchField);

    auto* editor = new editor::MyMainView;
    editor->setEmptyStateView(new home::EmptyNoteView(app::StateValue::shared()));
    auto* deletedNoteBar = new home::DeletedNoteBar(app::StateValue::shared());
    editor->setDeletedNoteBar(deletedNoteBar);
    connect(notesList, &home::AllFilesScreen::deleteNowRequested, deletedNoteBar,
            &home::DeletedNoteBar::askDeleteNow);
    home->setEditor(editor);
    connect(home, &home::HomeView::noteCreated, editor, &editor::MyMainView::focusEditor);
    auto* formatting =
        new home::FormattingToolbar(app::StateValue::shared(), app::ScreenMetrics::visibleSize().height());
    connect(formatting, &home::FormattingToolbar::deleteRequested, home, &home::HomeView::deleteSelectedNote);
    connect(formatting, &home::FormattingToolbar::toolbarTapped, editor, &editor::MyMainView::handleToolbar);
    connect(notesList, &home::AllFilesScreen::deleteRequested, home, &home::HomeView::deleteSelectedNote);
    home->setFormattingButtons(formatting);
    home->setDeleteButton(formatting->button(QStringLiteral("IconDelete")));
    home->setSettingsPanel(new settings::SettingScreen);
    lock::PrivacyLock::install(*home);
    // Dialogs, popovers and menus of this window stay inside it, at any size.
    new home::PanelKeeper(this);

    QMenu* appMenu = menuBar()->addMenu(QStringLiteral("Tivra Note"));
    m_cloudSyncAction = appMenu->addAction(QStringLiteral("Cloud Sync…"), this, &MainWindow::openCloudSync);
    // Signing in (or up) behind the lock would hand every note to whoever sits at the keyboard.
    m_cloudSyncAction->setEnabled(!home->isLocked());
    connect(home, &home::HomeView::lockedChanged, m_cloudSyncAction,
            [this](bool locked) { m_cloudSyncAction->setEnabled(!locked); });
    appMenu->addSeparator();
    appMenu->addAction(QStringLiteral("Quit Tivra Note"), QKeySequence::Quit, qApp, &QApplication::quit);

    // Open at most of the visible frame, centred, within the home screen's limits.
    const QSize screen = app::ScreenMetrics::visibleSize();
    const QSize wanted = (QSizeF(screen) * 0.85).toSize().expandedTo(home->minimumSize()).boundedTo(screen);
    resize(wanted);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), wanted);
        frame.moveCenter(primary->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::openCloudSync() {
    if (m_home->isLocked())
        return;
    auto* dialog = new settings::CloudSyncDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::startCloudWhenUnlocked(app::Tivra_Notes_macApp& app) {
    if (m_home->hasBeenUnlocked()) {
        app.startCloud();
        return;
    }
    connect(m_home, &home::HomeView::unlocked, this, [&app] { app.startCloud(); });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_exposeWatched && windowHandle()) {
        m_exposeWatched = true;
        windowHandle()->installEventFilter(this);
        // Reading every note waits for the first painting, so as not to compete with it.
        app::NoteLibrary::shared().holdFullLoad();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        // Lists about to be read are worth a moment's wait: painted empty first, the whole window
        // would be painted again for them right after. Every note is read once it is painted.
        app::NoteLibrary::shared().awaitFirstLoad(firstPaintWait);
        QTimer::singleShot(0, this, [] { app::NoteLibrary::shared().releaseFullLoad(); });
        // Damage past the pages read at opening shows only to a check of the whole file: it runs
        // on a worker once the window is painted.
        QTimer::singleShot(0, this, [] {
            data::LSManager::shared().checkIntegrityInBackground([](const core::Result<void>& checked) {
                if (!checked.isSuccess() && data::StoreContext::isDamage(checked.error()))
                    app::SaveStatus::shared().storeDamaged(checked.error());
            });
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tivra::ui
