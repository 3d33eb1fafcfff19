// The window's surfaces as a user meets them, in one window shared by every case: each surface
// readable in light and dark (contrast measured on what the screen shows), the highlight switched
// off leaving no colour behind, every popover and dialog inside the window from its opening size
// down to its smallest, the columns' widths kept from one launch to the next, and the whole
// toolbar, the gear and Recently Deleted in view at the size of an 800 × 600 screen.
#include "app/appearancesetting.h"
#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/contrast.h"
#include "common/profilefixture.h"
#include "common/storedrecords.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/noteslsmanager.h"
#include "editortesthelpers.h"
#include "ui/common/customheaderbutton.h"
#include "ui/common/popover.h"
#include "ui/common/textbutton.h"
#include "ui/editor/createaddlinkmac.h"
#include "ui/editor/mymainview.h"
#include "ui/editor/richtexteditorview.h"
#include "ui/editor/toolbarmessage.h"
#include "ui/formatting/alignmentpopover.h"
#include "ui/formatting/formattingiconbutton.h"
#include "ui/formatting/formattingtoolbar.h"
#include "ui/formatting/tablepopover.h"
#include "ui/formatting/textstylepopover.h"
#include "ui/home/allfilesscreen.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/home/mycustomsidebar.h"
#include "ui/home/notesearchfield.h"
#include "ui/home/searchresultspopover.h"
#include "ui/home/splitviewbutton.h"
#include "ui/lock/lockpopovers.h"
#include "ui/mainwindow.h"
#include "ui/settings/cloudsyncdialog.h"
#include "ui/settings/settingscreen.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace tivra;
using app::Appearance;
using app::NoteLibrary;
using app::StateValue;
using ui::home::FormattingToolbar;

namespace {

// The fixed ids of the folder and the note that initTestCase() stores. The cases compare them with
// the selection in StateValue and use them to read the note's stored content back.
const QString folderId = QStringLiteral("F-surfaces");
const QString noteId = QStringLiteral("N-surfaces");

/// What the screen shows at `area` (global coordinates): popovers and the web page included.
QImage screenAt(const QRect& area) {
    // Window id 0 stands for the whole screen, so the grab holds whatever lies on top at that
    // place, even when it belongs to another top-level window. Rendering a single widget would
    // miss that. Format_RGB32 gives the pixel readers one known layout without alpha.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Maps the widget's own top-left corner, so this works for a child widget and for a window alike.
// For a window the result is the area inside the frame, without the title bar.
QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

/// The colour most pixels of `image` have: the background.
QColor backgroundOf(const QImage& image) {
    // Decided by count: the text or handle in `image` must cover fewer pixels than the ground
    // around it, so callers pass a tight area with one ground colour.
    return backgroundAndInk(image).first;
}

/// The contrast between the background of `image` and the pixel that stands out most from it
/// (the text's core, a handle): what a reader has to tell apart.
double inkContrast(const QImage& image, QColor* background = nullptr, QColor* ink = nullptr) {
    // One pass over the image yields both colours. The ratio is the return value, and the two
    // pointers are filled only when given, so a caller can ask for the ground alone, as the check
    // box branch does.
    const auto [ground, strongest] = backgroundAndInk(image);
    if (background)
        *background = ground;
    if (ink)
        *ink = strongest;
    return contrast(ground, strongest);
}

// Builds the failure text with the ink first and the ratio to two decimals: ink #777777,
// background #ffffff and ratio 4.478 give "#777777 on #ffffff: 4.48:1".
QString describe(const QColor& background, const QColor& ink, double ratio) {
    return QStringLiteral("%1 on %2: %3:1").arg(ink.name(), background.name()).arg(ratio, 0, 'f', 2);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() first and
// cleanupTestCase() last, and calls a slot once for each row of its _data() twin. Since the cases
// share one window and the StateValue singleton, each has to hand on what it found: the note open,
// its word highlighted, panels closed. A size or appearance is not handed on; a case that depends
// on one sets it at its start.
class TestSurfaces : public QObject {
    Q_OBJECT
    ProfileFixture m_profile;
    // Declared after m_profile, so it is destroyed before it: the window never outlives the
    // profile it works on.
    std::unique_ptr<ui::MainWindow> m_window;
    // The size the window takes by itself, read before it is shown. makeWindow() reads it anew for
    // each window, and the cases return to it through resizeWindow().
    QSize m_openingSize;

    // This and the accessors below look the widget up through m_window at each call instead of
    // keeping pointers. columnWidthsAreKept() replaces the window halfway through the run, and a
    // kept pointer would then dangle.
    ui::home::HomeView* home() const { return m_window->homeView(); }
    ui::home::MyCustomSideBar* sidebar() const {
        // An unchecked cast, as in the accessors below: the region has to hold exactly this class.
        // If HomeView puts another widget there, the cast must change with it.
        return static_cast<ui::home::MyCustomSideBar*>(home()->sidebarRegion());
    }
    ui::home::AllFilesScreen* notesList() const {
        return static_cast<ui::home::AllFilesScreen*>(home()->notesListRegion());
    }
    FormattingToolbar* formatting() const {
        return static_cast<FormattingToolbar*>(home()->toolbar()->formattingButtons());
    }
    ui::editor::MyMainView* editor() const {
        return static_cast<ui::editor::MyMainView*>(home()->editorRegion());
    }
    ui::home::NoteSearchField* search() const {
        return static_cast<ui::home::NoteSearchField*>(home()->toolbar()->searchField());
    }
    ui::settings::SettingScreen* settings() const {
        return static_cast<ui::settings::SettingScreen*>(home()->settingsRegion());
    }

    // Also serves as "the next launch" in columnWidthsAreKept(). A failing QVERIFY or QTRY macro
    // returns from this helper alone; the failure is recorded, but the caller carries on with its
    // next line.
    void makeWindow() {
        // The new window is built before the assignment deletes an old one. A caller that wants
        // the old window gone first, as between two launches, has to reset m_window itself.
        m_window = std::make_unique<ui::MainWindow>();
        m_openingSize = m_window->size();
        m_window->show();
        QApplication::setActiveWindow(m_window.get()); // no window manager under Xvfb
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Loading goes on after the window is shown. Both conditions are needed before folders and
        // notes can be looked for in the lists.
        QTRY_VERIFY(!NoteLibrary::shared().isLoading() && NoteLibrary::shared().noteFetchCompleted());
        // The editor is a web page that starts up on its own time, so it gets 20 seconds instead
        // of the 5 that the QTRY macros allow by default.
        QTRY_VERIFY_WITH_TIMEOUT(editor()->editorView()->isReady(), 20000);
    }

    // Goes the way a user does, by clicking the folder and then the note, and returns once the
    // page holds the note's text. It can be called from any selection, so it also serves to bring
    // the shared window back after a case has gone elsewhere.
    void openNote() {
        ui::home::SplitViewButton* folder = nullptr;
        for (auto* row : sidebar()->folderRows())
            if (row->folderNameText() == QStringLiteral("Surfaces"))
                folder = row;
        QVERIFY(folder);
        QTest::mouseClick(folder->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(notesList()->isVisible());
        QListView* list = notesList()->listView();
        // The folder holds one note, so a count of 1 shows that the list has switched to it.
        // Coming from the quick notes, the list still has their 40 rows for a moment, and a click
        // then would open the wrong note.
        QTRY_COMPARE(list->model()->rowCount(), 1);
        // Item views take mouse events on their viewport, and visualRect() is in the viewport's
        // coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        // Three waits, each for a later stage: the selection has changed, the toolbar shows its
        // formatting buttons, and the page has received the text. The word "marked" occurs in this
        // note's first line and in no other stored record.
        QTRY_COMPARE(StateValue::shared().selectedNotes().id, noteId);
        QTRY_VERIFY(formatting()->isVisible());
        QTRY_VERIFY(editortest::runJs(editor()->editorView(), QStringLiteral("tivraEditor.html()"))
                        .toString()
                        .contains(QStringLiteral("marked")));
    }

    void setAppearance(Appearance appearance) {
        // Picks light or dark outright, so the result does not hang on the desktop's own setting.
        // The theme must have changed by the time choose() returns, which is why the next check
        // does not wait.
        app::AppearanceSetting::shared().choose(
            appearance == Appearance::Dark ? app::AppearanceChoice::Dark : app::AppearanceChoice::Light);
        QCOMPARE(app::Theme::shared().appearance(), appearance);
        // The page takes its colours asynchronously.
        const QString wanted = app::Theme::color(app::ColorAsset::darkbgcolor, appearance).name();
        // The script rewrites the computed colour in the form QColor::name() has: "rgb(30, 5, 30)"
        // becomes the numbers 30, 5, 30, then "1e", "05", "1e", and so "#1e051e". padStart keeps
        // the zero of a small value, and slice(0,3) drops an alpha value if there is one. The
        // asset darkbgcolor is the page's ground in light as well, in spite of its name.
        QTRY_COMPARE(editortest::runJs(
                         editor()->editorView(),
                         QStringLiteral("(function(){const c=getComputedStyle(document.body).backgroundColor"
                                        ".match(/\\d+/g);return '#'+c.slice(0,3).map(v=>(+v).toString(16)"
                                        ".padStart(2,'0')).join('');})()"))
                         .toString(),
                     wanted);
        QTest::qWait(100); // repainted
    }

    void resizeWindow(const QSize& size) {
        // Qt holds a window at its minimum size, so a smaller `size` would never be reached and
        // the comparison below would time out. The pause after it gives the layout and the web
        // page time to follow.
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        QTest::qWait(100);
    }

    /// The global rectangle of the first element `selector` matches in the editor's page.
    QRect pageElementRect(const QString& selector) {
        // getBoundingClientRect() measures from the top left of the page's visible area, so adding
        // the view's global origin gives screen coordinates as long as the page is not zoomed. The
        // element has to be scrolled into view to be photographed. `selector` goes into a
        // single-quoted script string and must not contain a single quote itself.
        const QVariantList box =
            editortest::runJs(editor()->editorView(),
                              QStringLiteral("(function(){const r=document.querySelector('%1')"
                                             ".getBoundingClientRect();return [r.x,r.y,r.width,"
                                             "r.height];})()")
                                  .arg(selector))
                .toList();
        // Without a match the script has no box to return, and the caller gets a null rectangle,
        // which the highlight cases test for with isEmpty().
        if (box.size() != 4)
            return {};
        const QPoint origin = editor()->editorView()->mapToGlobal(QPoint(0, 0));
        // The position is rounded up and the size down, to keep half-covered edge pixels out of
        // the picture. With the view at 0, x = 10.4 and width 50.7 give a left edge of 11 and a
        // width of 50, ending at 61 where the element ends at 61.1.
        return QRect(origin.x() + qCeil(box[0].toDouble()), origin.y() + qCeil(box[1].toDouble()),
                     qFloor(box[2].toDouble()), qFloor(box[3].toDouble()));
    }

private slots:
    // The order matters: settings, project file and records must be in place before makeWindow(),
    // because the window and the library read them as they start.
    void initTestCase() {
        core::Log::captureQtMessages();
        // Recorded as shown already, so that no privacy prompt stands in front of the surfaces to
        // be measured.
        core::Settings::shared().setValue(core::SettingsKey::privacyPromptShown, true);
        // A copy with a cloud project set up, so that the Cloud Sync dialog's controls are live
        // (nothing here signs in, so nothing is sent to it).
        QFile project(m_profile.file(QStringLiteral("cloud.json")));
        QVERIFY(project.open(QIODevice::WriteOnly));
        project.write(R"({"projectId": "surfaces-test", "apiKey": "surfaces-test-key"})");
        // Closing writes the buffered text out, so the file is complete when the window starts.
        project.close();
        addFolder({folderId, QString(), QStringLiteral("Surfaces"), QStringLiteral("2026-12-01T08:00:00Z")});
        // Eighty lines make the note taller than the editor at the sizes used here, which gives
        // the "editor scrollbar" surface a handle to measure.
        QString long_;
        for (int i = 0; i < 80; ++i)
            long_ += QStringLiteral("<div>line %1</div>").arg(i);
        // The first block carries the one highlight of the note. The cases find it as the first
        // styled span, and the word after it is plain, so that a selection can run across the
        // highlight's edge.
        addNote({noteId, QStringLiteral("Colours"), QStringLiteral("2026-12-15 20:08:48 +0000"),
                 QStringLiteral("<div>Some <span style=\"background-color: rgb(255, 204, 0);\">marked</span>"
                                " text</div>") +
                     long_,
                 folderId, QString()});
        // Forty notes overflow the notes list, so that its scrollbar shows, and they give the
        // search for "Quick" more than one result.
        for (int i = 0; i < 40; ++i)
            addNote({QStringLiteral("Q-%1").arg(i), QStringLiteral("Quick %1").arg(i),
                     QStringLiteral("2026-12-14 10:00:00 +0000"), QStringLiteral("<div>q</div>"),
                     QStringLiteral("quick_notes"), QString()});
        makeWindow();
        openNote();
    }

    void cleanupTestCase() {
        // The window goes first, while the profile is still there and Qt's messages are still
        // captured. Only then does the null handler put Qt's default message output back.
        m_window.reset();
        qInstallMessageHandler(nullptr);
    }

    // Every surface, in light and in dark: the text (or the handle, the check box's outline)
    // stands out from what it is drawn on by at least 4.5:1 on the screen.
    void surfacesAreReadable_data() {
        // The surface's name is also what surfacesAreReadable() branches on. A new name needs a
        // branch there; one that begins with "settings" or "Cloud Sync check box" lands in those
        // branches. The appearance travels as an int, because a column's type has to be known to
        // Qt's meta-type system.
        QTest::addColumn<QString>("surface");
        QTest::addColumn<int>("appearance");
        const QStringList surfaces{QStringLiteral("text-style popover"),
                                   QStringLiteral("Remove format"),
                                   QStringLiteral("alignment popover"),
                                   QStringLiteral("table popover"),
                                   QStringLiteral("search results"),
                                   QStringLiteral("context menu"),
                                   QStringLiteral("Cloud Sync check box"),
                                   QStringLiteral("Cloud Sync check box label"),
                                   QStringLiteral("notes list scrollbar"),
                                   QStringLiteral("editor scrollbar"),
                                   QStringLiteral("settings links"),
                                   QStringLiteral("settings grey text"),
                                   QStringLiteral("settings Reset"),
                                   QStringLiteral("settings chosen appearance"),
                                   QStringLiteral("highlighted text"),
                                   QStringLiteral("editor text"),
                                   QStringLiteral("toolbar"),
                                   QStringLiteral("sidebar heading")};
        // Eighteen surfaces in two appearances make 36 rows, named like "toolbar, dark".
        for (Appearance appearance : {Appearance::Light, Appearance::Dark})
            for (const QString& surface : surfaces)
                QTest::newRow(
                    qPrintable(surface + (appearance == Appearance::Dark ? QStringLiteral(", dark")
                                                                         : QStringLiteral(", light"))))
                    << surface << int(appearance);
    }
    // Each row works in the same four steps: bring the surface up, photograph it into `shown`,
    // measure, then call `close`. Closing comes before the last checks, so that a surface with too
    // little contrast does not stay open for the rows after it.
    void surfacesAreReadable() {
        QFETCH(QString, surface);
        QFETCH(int, appearance);
        resizeWindow(m_openingSize);
        setAppearance(Appearance(appearance));
        QImage shown;
        // Each branch that opens something replaces this with its own way back. For surfaces that
        // are in view anyway it does nothing.
        std::function<void()> close = [] {};
        if (surface == QLatin1String("text-style popover") || surface == QLatin1String("Remove format")) {
            formatting()->setShowAa(true);
            auto* popover = formatting()->textStylePopover();
            QTRY_VERIFY(popover->isVisible());
            QTest::qWait(100);
            // Both rows use the same popover and differ in the button they photograph: the one
            // named "Remove format", or "Heading" as an example of the styles.
            QPushButton* button = popover->button(
                surface == QLatin1String("Remove format") ? surface : QStringLiteral("Heading"));
            shown = screenAt(globalRect(button));
            close = [this] { formatting()->setShowAa(false); };
        } else if (surface == QLatin1String("alignment popover")) {
            formatting()->setShowAlignment(true);
            auto* popover = formatting()->alignmentPopover();
            QTRY_VERIFY(popover->isVisible());
            QTest::qWait(100);
            shown = screenAt(globalRect(popover->button(QStringLiteral("align_center"))));
            close = [this] { formatting()->setShowAlignment(false); };
        } else if (surface == QLatin1String("table popover")) {
            formatting()->setShowTable(true);
            auto* popover = formatting()->tablePopover();
            QTRY_VERIFY(popover->isVisible());
            QTest::qWait(100);
            // Eight pixels are cut from each side, so that the popover's edge and whatever shows
            // at its corners cannot pass for the ink or the ground.
            shown = screenAt(globalRect(popover).adjusted(8, 8, -8, -8));
            close = [this] { formatting()->setShowTable(false); };
        } else if (surface == QLatin1String("search results")) {
            QLineEdit* field = search()->lineEdit();
            field->setFocus();
            field->setText(QStringLiteral("Quick"));
            // The popover is fetched again on each try, since it may not exist until a search has
            // run. The text typed above is what brings it up.
            QTRY_VERIFY(search()->popover() && search()->popover()->isVisible());
            auto* popover = search()->popover();
            QTRY_VERIFY(popover->listView()->model()->rowCount() > 1);
            QTest::qWait(100);
            QListView* list = popover->listView();
            // Photographs the second result, at index 1, which is why the wait above asks for more
            // than one row.
            shown = screenAt(
                QRect(list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 0)).topLeft()),
                      list->visualRect(list->model()->index(1, 0)).size()));
            // Clearing the field matters for the next row: QLineEdit reports a change only when
            // the text differs, so setting "Quick" over "Quick" would start no search.
            close = [this] {
                search()->popover()->hide();
                search()->lineEdit()->clear();
            };
        } else if (surface == QLatin1String("context menu")) {
            // The menu a right click on the search field opens, as every menu is drawn.
            auto* menu = search()->lineEdit()->createStandardContextMenu();
            // The caller owns a menu made by createStandardContextMenu(). With this attribute it
            // deletes itself on closing, so nothing has to be freed here, but the pointer may go
            // stale. That is why `close` holds a QPointer.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // popup() returns at once, where exec() would block until the menu was closed and the
            // picture could not be taken.
            menu->popup(globalRect(search()->lineEdit()).center());
            QTRY_VERIFY(menu->isVisible());
            QTest::qWait(100);
            QAction* first = menu->actions().value(0);
            QVERIFY(first);
            shown = screenAt(QRect(menu->mapToGlobal(menu->actionGeometry(first).topLeft()),
                                   menu->actionGeometry(first).size()));
            QPointer<QMenu> guard(menu);
            close = [guard] {
                if (guard)
                    guard->close();
            };
        } else if (surface.startsWith(QLatin1String("Cloud Sync check box"))) {
            m_window->cloudSyncAction()->trigger();
            ui::settings::CloudSyncDialog* dialog = nullptr;
            // The lookup is part of the waited condition, so `dialog` is set anew on each try
            // until the dialog exists and is visible.
            QTRY_VERIFY((dialog = m_window->findChild<ui::settings::CloudSyncDialog*>()) &&
                        dialog->isVisible());
            auto* box = dialog->findChild<QCheckBox*>();
            QVERIFY(box);
            QTest::qWait(150);
            // The style says where within the widget the box and its label are drawn, so the two
            // rows can measure one part each without fixed offsets.
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            // The indicator is widened by two pixels on each side to take in some of the dialog
            // around its outline.
            const QRect part =
                surface.endsWith(QLatin1String("label")) ? label : indicator.adjusted(-2, -2, 2, 2);
            shown = screenAt(QRect(box->mapToGlobal(part.topLeft()), part.size()));
            if (!surface.endsWith(QLatin1String("label"))) {
                // The box's outline against the dialog: what shows there is a box at all.
                QColor ground;
                // The ground comes from the dialog as a whole. In the small picture of the
                // indicator most pixels may belong to the box's own filling, and the outline would
                // then be measured against that.
                inkContrast(screenAt(globalRect(dialog).adjusted(4, 4, -4, -4)), &ground);
                // Starts at 1, the ratio of a colour with itself, and keeps the pixel that differs
                // most from the dialog's ground. If no pixel differs, the ratio stays at 1 and the
                // check fails.
                double best = 1;
                QColor strongest = ground;
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x)
                        if (const double ratio = contrast(QColor(shown.pixel(x, y)), ground); ratio > best) {
                            best = ratio;
                            strongest = QColor(shown.pixel(x, y));
                        }
                // This row closes the dialog and judges the ratio itself, then returns, because
                // the common ending would take its ground from the small picture.
                dialog->reject();
                QVERIFY2(best >= 4.5, qPrintable(describe(ground, strongest, best)));
                return;
            }
            // Rejecting may delete the dialog, so `close` goes through a QPointer and does nothing
            // once it has gone.
            QPointer<ui::settings::CloudSyncDialog> guard(dialog);
            close = [guard] {
                if (guard)
                    guard->reject();
            };
        } else if (surface == QLatin1String("notes list scrollbar")) {
            // Goes to the quick notes through the shared state, without a click in the sidebar,
            // because their 40 rows are what brings the scrollbar up.
            StateValue::shared().setSelectedFolder(data::FolderModel{
                QStringLiteral("quick_notes"), QString(), QStringLiteral("Quick Notes"), QString()});
            QScrollBar* bar = notesList()->listView()->verticalScrollBar();
            QTRY_VERIFY(bar->isVisible());
            QTest::qWait(100);
            shown = screenAt(globalRect(bar));
            // The folder has changed, so the way back is to open the note again; later rows
            // photograph its text.
            close = [this] { openNote(); };
        } else if (surface == QLatin1String("editor scrollbar")) {
            // The page draws its own scrollbar, so there is no widget to ask for. A strip 12
            // pixels wide along the view's right edge is taken instead.
            QWidget* view = editor()->editorView();
            shown =
                screenAt(QRect(view->mapToGlobal(QPoint(view->width() - 12, 0)), QSize(12, view->height())));
        } else if (surface.startsWith(QLatin1String("settings"))) {
            StateValue::shared().setIsSettingOpen(true);
            // The panel may be visible while it is still sliding in, so its width is waited for
            // too. A picture taken too early would catch the parts cut off or on the move.
            QTRY_VERIFY(settings()->isVisible() && settings()->width() > 100);
            QTest::qWait(400); // slid in
            QWidget* part = nullptr;
            if (surface == QLatin1String("settings links")) {
                for (auto* button : settings()->findChildren<ui::settings::TextButton*>())
                    if (button->text() == QStringLiteral("About Tivra Note"))
                        part = button;
            } else if (surface == QLatin1String("settings grey text")) {
                for (auto* label : settings()->findChildren<QLabel*>(QStringLiteral("secondaryText")))
                    if (label->isVisible() && !label->text().isEmpty())
                        part = label;
            } else if (surface == QLatin1String("settings Reset")) {
                // Reset and the chosen appearance come straight from the panel's own accessors.
                // The branches above search by text or object name, and there the last match is
                // the one that counts.
                part = settings()->resetButton();
            } else {
                part = settings()->appearanceChoices()->checkedButton();
            }
            QVERIFY2(part, qPrintable(surface));
            shown = screenAt(globalRect(part));
            close = [] { StateValue::shared().setIsSettingOpen(false); };
        } else if (surface == QLatin1String("highlighted text")) {
            // The first styled span in the editor is the highlighted word. This row therefore
            // needs the highlight in place, which highlightOffLeavesNoColour() sees to by putting
            // it back.
            const QRect marked = pageElementRect(QStringLiteral("#editor span[style]"));
            QVERIFY(!marked.isEmpty());
            shown = screenAt(marked);
            // The highlight is there to be read (in the yellow of either appearance).
            const QColor yellow = backgroundOf(shown);
            QVERIFY2(yellow == app::Theme::color(app::ColorAsset::systemYellow, Appearance::Light) ||
                         yellow == app::Theme::color(app::ColorAsset::systemYellow, Appearance::Dark),
                     qPrintable(yellow.name()));
        } else if (surface == QLatin1String("toolbar")) {
            shown = screenAt(globalRect(home()->toolbar()->settingsButton()));
        } else if (surface == QLatin1String("sidebar heading")) {
            QLabel* heading = nullptr;
            for (QLabel* label : sidebar()->findChildren<QLabel*>())
                if (label->isVisible() && label->text().startsWith(QStringLiteral("List of Folders")))
                    heading = label;
            QVERIFY(heading);
            shown = screenAt(globalRect(heading));
        } else if (surface == QLatin1String("editor text")) {
            shown = screenAt(pageElementRect(QStringLiteral("#editor div:nth-child(3)")));
        }
        // Also catches a surface name without a branch, since `shown` is then still null. A
        // picture two pixels wide or high would hold too little to tell ink from ground.
        QVERIFY2(!shown.isNull() && shown.width() > 2 && shown.height() > 2, qPrintable(surface));
        QColor background, ink;
        const double ratio = inkContrast(shown, &background, &ink);
        close();
        // The surface follows the appearance: dark in dark, light in light.
        if (surface != QLatin1String("highlighted text") &&
            surface != QLatin1String("settings chosen appearance")) {
            // Luminance runs from 0 for black to 1 for white, so 0.2 parts a dark ground from a
            // light one. This catches a surface that is readable in itself but was left in the
            // other appearance's colours, which the ratio alone would let through. The highlight
            // is exempt because its ground is yellow in both appearances.
            const bool darkGround = luminance(background) < 0.2;
            QVERIFY2(darkGround == (Appearance(appearance) == Appearance::Dark),
                     qPrintable(QStringLiteral("%1 is drawn on %2").arg(surface, background.name())));
        }
        QVERIFY2(ratio >= 4.5, qPrintable(describe(background, ink, ratio)));
    }

    // The highlight switched off takes the background off: nothing is painted in its place, and
    // the note is stored without a background colour.
    void highlightOffLeavesNoColour_data() {
        QTest::addColumn<int>("appearance");
        QTest::newRow("light") << int(Appearance::Light);
        QTest::newRow("dark") << int(Appearance::Dark);
    }
    void highlightOffLeavesNoColour() {
        QFETCH(int, appearance);
        resizeWindow(m_openingSize);
        // The appearance has to be settled before the picture further down, whose ground is
        // compared with the theme's colour exactly.
        setAppearance(Appearance(appearance));
        auto* view = editor()->editorView();
        using editortest::runJs;
        // Selects from the start of `first` to the end of `last` (texts of the note).
        auto select = [view](const QString& first, const QString& last) {
            // Walks the text nodes and takes the first that contains each text, so a text must lie
            // within one node and hold no single quote. For "marked" and "text" in "Some [marked]
            // text" the nodes are "Some ", "marked" and " text": the range starts at offset 0 of
            // the second and ends at 1 + 4 = 5 in the third, just after "text".
            runJs(view,
                  QStringLiteral("(function(){const w=document.createTreeWalker(document.getElementById("
                                 "'editor'),NodeFilter.SHOW_TEXT);let a=null,b=null,n;while((n=w.nextNode()))"
                                 "{if(!a&&n.data.includes('%1'))a=n;if(!b&&n.data.includes('%2'))b=n;}"
                                 "const r=document.createRange();r.setStart(a,a.data.indexOf('%1'));"
                                 "r.setEnd(b,b.data.indexOf('%2')+%3);const s=getSelection();"
                                 "s.removeAllRanges();s.addRange(r);return true;})()")
                      .arg(first, last)
                      .arg(last.size()));
        };
        ui::home::FormattingIconButton* highlighter = formatting()->button(QStringLiteral("highlighter-H"));
        QVERIFY(highlighter);
        // The highlighted word and the plain one after it: highlighted, then the highlight off,
        // with the toolbar's button.
        select(QStringLiteral("marked"), QStringLiteral("text"));
        // The button toggles, so what a click does depends on the selection's state. If the mixed
        // selection counts as not highlighted, a first click highlights both words, and the click
        // further down is then sure to switch the highlight off.
        if (!editor()->isHighlightedSelected()) {
            QTest::mouseClick(highlighter, Qt::LeftButton);
            QTRY_VERIFY(editor()->isHighlightedSelected());
            QTRY_VERIFY(runJs(view, QStringLiteral("tivraEditor.html()"))
                            .toString()
                            .contains(QStringLiteral("background")));
            // Selected afresh, because highlighting may have split or replaced the text nodes the
            // old range pointed into.
            select(QStringLiteral("marked"), QStringLiteral("text"));
        }
        QTest::mouseClick(highlighter, Qt::LeftButton);
        QTRY_VERIFY(!editor()->isHighlightedSelected());
        // The whole page text can be searched for "background" because the note has no other
        // highlight.
        QTRY_VERIFY(!runJs(view, QStringLiteral("tivraEditor.html()"))
                         .toString()
                         .contains(QStringLiteral("background")));
        // Saving follows the edit after a delay, so the stored copy is waited for separately from
        // the page.
        QTRY_VERIFY(!editortest::storedContent(noteId).contains(QStringLiteral("background")));
        // The three words must stand next to each other in the stored text: a leftover tag around
        // "marked" would break the match, as would a lost word. The message shows the first 200
        // characters, enough for this line without the eighty that follow.
        QVERIFY2(editortest::storedContent(noteId).contains(QStringLiteral("Some marked text")),
                 qPrintable(editortest::storedContent(noteId).left(200)));
        // What the screen shows there is the page's own background.
        const QRect line = pageElementRect(QStringLiteral("#editor div"));
        QVERIFY(!line.isEmpty());
        // An exact comparison with the theme's colour. Another shade close to the page's ground,
        // painted where the highlight was, would fail here.
        QCOMPARE(backgroundOf(screenAt(line)),
                 app::Theme::color(app::ColorAsset::darkbgcolor, Appearance(appearance)));
        // The word highlighted again, for the other cases.
        select(QStringLiteral("marked"), QStringLiteral("marked"));
        QTest::mouseClick(highlighter, Qt::LeftButton);
        // Waits until the highlight is stored as well as shown, since columnWidthsAreKept() goes
        // on to read the note into a new window.
        QTRY_VERIFY(editortest::storedContent(noteId).contains(QStringLiteral("background")));
    }

    // Every popover and dialog lies inside the window, at its opening size and at its smallest.
    void panelsStayInsideTheWindow_data() {
        // Eight panels at two window sizes make 16 rows. The panel's name selects the branch in
        // panelsStayInsideTheWindow().
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("smallest");
        const QStringList panels{QStringLiteral("lock-type sheet"),    QStringLiteral("PIN set-up sheet"),
                                 QStringLiteral("Create Link"),        QStringLiteral("reset confirmation"),
                                 QStringLiteral("text-style popover"), QStringLiteral("alignment popover"),
                                 QStringLiteral("table popover"),      QStringLiteral("Cloud Sync dialog")};
        for (bool smallest : {false, true})
            for (const QString& panel : panels)
                QTest::newRow(qPrintable(panel + (smallest ? QStringLiteral(", smallest window")
                                                           : QStringLiteral(", opening size"))))
                    << panel << smallest;
    }
    void panelsStayInsideTheWindow() {
        QFETCH(QString, panel);
        QFETCH(bool, smallest);
        resizeWindow(smallest ? m_window->minimumSize() : m_openingSize);
        // Taken after the resize and without the window's frame, so a panel reaching over the
        // title bar counts as outside.
        const QRect window = globalRect(m_window.get());
        QWidget* shown = nullptr;
        std::function<void()> close = [] {};
        // Names a part inside the panel that must be within the window as well. Only the Create
        // Link branch sets it; for the others it yields null and the check is passed over.
        std::function<QWidget*()> inner = [] { return nullptr; };
        if (panel == QLatin1String("lock-type sheet") || panel == QLatin1String("PIN set-up sheet")) {
            const bool pin = panel.startsWith(QLatin1String("PIN"));
            if (pin)
                StateValue::shared().setSetPinScreenPopover(true);
            else
                StateValue::shared().setLockTypePopover(true);
            auto* popovers = home()->findChild<ui::lock::LockPopovers*>();
            QVERIFY(popovers);
            // The assignment is part of the waited condition, so `shown` is read again on each try
            // and a sheet that is created late is still found.
            QTRY_VERIFY((shown = pin ? popovers->pinSetup() : popovers->chooser()) && shown->isVisible());
            // Each visible choice needs room for its text, its icon and 24 pixels besides. A text
            // 120 pixels wide with a 16-pixel icon asks for 160 or more.
            if (!pin) {
                // The choices' texts are whole.
                for (QPushButton* choice : shown->findChildren<QPushButton*>())
                    if (choice->isVisible())
                        QVERIFY2(choice->width() >= choice->fontMetrics().horizontalAdvance(choice->text()) +
                                                        choice->iconSize().width() + 24,
                                 qPrintable(choice->text()));
            }
            close = [pin] {
                if (pin)
                    StateValue::shared().setSetPinScreenPopover(false);
                else
                    StateValue::shared().setLockTypePopover(false);
            };
        } else if (panel == QLatin1String("Create Link")) {
            formatting()->setShowAlert(true);
            QTRY_VERIFY((shown = formatting()->linkPopover()) && shown->isVisible());
            auto* dialog = shown->findChild<ui::editor::CreateAddLinkMac*>();
            QVERIFY(dialog);
            // The Add button is measured by itself in addition to the popover around it.
            inner = [dialog] { return static_cast<QWidget*>(dialog->addButton()); };
            close = [this] { formatting()->setShowAlert(false); };
        } else if (panel == QLatin1String("reset confirmation")) {
            StateValue::shared().setIsSettingOpen(true);
            QTRY_VERIFY(settings()->isVisible() && settings()->width() > 100);
            // Lets the panel finish sliding in, so that Reset is in its final place when the
            // confirmation opens from it.
            QTest::qWait(400);
            QTest::mouseClick(settings()->resetButton(), Qt::LeftButton);
            QTRY_VERIFY((shown = settings()->resetPopover()) && shown->isVisible());
            // Undoes both steps in reverse: first the confirmation, then the settings panel it was
            // opened from.
            close = [this] {
                settings()->resetPopover()->hide();
                StateValue::shared().setIsSettingOpen(false);
            };
        } else if (panel == QLatin1String("text-style popover")) {
            formatting()->setShowAa(true);
            QTRY_VERIFY((shown = formatting()->textStylePopover())->isVisible());
            close = [this] { formatting()->setShowAa(false); };
        } else if (panel == QLatin1String("alignment popover")) {
            formatting()->setShowAlignment(true);
            QTRY_VERIFY((shown = formatting()->alignmentPopover())->isVisible());
            close = [this] { formatting()->setShowAlignment(false); };
        } else if (panel == QLatin1String("table popover")) {
            formatting()->setShowTable(true);
            QTRY_VERIFY((shown = formatting()->tablePopover())->isVisible());
            close = [this] { formatting()->setShowTable(false); };
        } else if (panel == QLatin1String("Cloud Sync dialog")) {
            m_window->cloudSyncAction()->trigger();
            QTRY_VERIFY((shown = m_window->findChild<ui::settings::CloudSyncDialog*>()) &&
                        shown->isVisible());
            QPointer<QWidget> guard(shown);
            close = [guard] {
                if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                    dialog->reject();
            };
        }
        // Still null if the panel's name matched no branch above.
        QVERIFY(shown);
        QTest::qWait(100);
        const QRect geometry = globalRect(shown);
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5 in the window at %6,%7 %8x%9")
                                  .arg(panel)
                                  .arg(geometry.x())
                                  .arg(geometry.y())
                                  .arg(geometry.width())
                                  .arg(geometry.height())
                                  .arg(window.x())
                                  .arg(window.y())
                                  .arg(window.width())
                                  .arg(window.height());
        // The verdict is worked out while the panel is open and checked after `close`, so that a
        // panel reaching outside is still put away before the next row.
        const bool inside = window.contains(geometry);
        // A dialog that fits opens centred on the window, as dialogs do.
        if (panel == QLatin1String("Cloud Sync dialog") && !smallest) {
            // QRect::center() rounds to whole pixels, so a dialog that is properly centred can be
            // one pixel off in each direction, which adds up to 2.
            const QPoint off = geometry.center() - window.center();
            QVERIFY2(off.manhattanLength() <= 2, qPrintable(where));
        }
        QWidget* part = inner();
        const bool partInside = !part || window.contains(globalRect(part));
        close();
        QTRY_VERIFY(!shown->isVisible() || panel == QLatin1String("Cloud Sync dialog"));
        QVERIFY2(inside, qPrintable(where));
        QVERIFY2(partInside, qPrintable(panel + QStringLiteral(": a button is cut off")));
    }

    // The sidebar and notes list keep the widths the user dragged them to, into the next launch.
    void columnWidthsAreKept() {
        resizeWindow(m_openingSize);
        QSplitter* columns = home()->columns();
        // Sidebar, notes list and editor, in that order. The handle numbers used below depend on
        // it: in a QSplitter, handle 1 lies before the widget at index 1 and handle 2 before the
        // one at index 2.
        QCOMPARE(columns->count(), 3);
        QList<int> sizes = columns->sizes();
        QVERIFY(sizes.at(0) > 0 && sizes.at(1) > 0);
        // Drag the handle between the sidebar and the notes list, then the next one.
        auto drag = [columns](int handle, int by) {
            QSplitterHandle* grip = columns->handle(handle);
            const QPoint start = grip->rect().center();
            QTest::mousePress(grip, Qt::LeftButton, {}, start);
            // Built by hand so that it carries the left button as held down, without which the
            // handle does not take the move for a drag, and the position both within the handle
            // and on the screen.
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(by, 0)),
                             grip->mapToGlobal(QPointF(start + QPoint(by, 0))), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grip, &move);
            QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(by, 0));
        };
        const int sidebarBefore = sizes.at(0);
        const int notesBefore = sizes.at(1);
        // With columns of 240 and 300, the first drag makes them 210 and 330, and the second 210
        // and 310. Minimum widths may stop a drag short, so the check below asks only that one of
        // the two has changed, and the widths actually reached are what the next launch is
        // compared with.
        drag(1, -30);
        drag(2, -20);
        QTest::qWait(100);
        const QList<int> dragged{sidebar()->width(), notesList()->width()};
        QVERIFY2(dragged.at(0) != sidebarBefore || dragged.at(1) != notesBefore, "the columns did not move");

        // The next launch: a new window on the same settings.
        m_window.reset();
        // The old window is already gone, so the new one can learn the widths only from what was
        // stored. This also sets m_openingSize again.
        makeWindow();
        QTest::qWait(100);
        const QList<int> after{sidebar()->width(), notesList()->width()};
        // Compared to the pixel: a width that drifted a little at each launch would add up over
        // many.
        QCOMPARE(after.at(0), dragged.at(0));
        QCOMPARE(after.at(1), dragged.at(1));
        // The settings panel sliding in, or the window narrowing, takes its room from the editor.
        StateValue::shared().setIsSettingOpen(true);
        QTRY_VERIFY(settings()->isVisible() && settings()->width() > 100);
        QTest::qWait(400);
        // Two demands for room at once, the open panel and 100 pixels less window. Both left
        // columns must keep their width to the pixel, which leaves the editor to give way.
        resizeWindow(m_openingSize - QSize(100, 0));
        QCOMPARE(sidebar()->width(), dragged.at(0));
        QCOMPARE(notesList()->width(), dragged.at(1));
        StateValue::shared().setIsSettingOpen(false);
        QTest::qWait(400);
        // The rebuilt window has to show the note again, because the next case requires it to be
        // selected and measures the formatting buttons that come with it.
        openNote();
    }

    // On an 800 × 600 screen the window fits, and at that size (and at its smallest) the whole
    // toolbar with its formatting buttons, the gear and Recently Deleted are in view.
    void fitsAnEightHundredBySixHundredScreen_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("settingsOpen");
        // An 800 × 600 screen less a panel and the window's title bar.
        QTest::newRow("800 x 600 screen") << QSize(800, 540) << false;
        QTest::newRow("800 x 600 screen, settings open") << QSize(800, 540) << true;
        // An invalid QSize stands for the window's minimum, which is known only once the window
        // exists and so is looked up in the case itself.
        QTest::newRow("smallest") << QSize() << false;
        QTest::newRow("smallest, settings open") << QSize() << true;
    }
    void fitsAnEightHundredBySixHundredScreen() {
        QFETCH(QSize, size);
        QFETCH(bool, settingsOpen);
        // Checked first, because a larger minimum would hold the window above 800 × 540 and the
        // resize would only time out without saying why.
        QVERIFY(m_window->minimumSize().width() <= 800 && m_window->minimumSize().height() <= 540);
        resizeWindow(size.isValid() ? size : m_window->minimumSize());
        StateValue::shared().setIsSettingOpen(settingsOpen);
        QTest::qWait(400);
        // The formatting buttons are in view with a note open, so without this selection the
        // checks below would fail for the wrong reason.
        QCOMPARE(StateValue::shared().selectedNotes().id, noteId);
        const QRect window = m_window->rect();
        auto visibleWhole = [&](QWidget* widget, const QString& name) {
            // Measured in the window's own coordinates, to match `window`, which starts at 0,0. A
            // failed check returns from the lambda alone, so the remaining widgets are still
            // looked at.
            const QRect rect(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
            QVERIFY2(widget->isVisible(), qPrintable(name + QStringLiteral(" is hidden")));
            QVERIFY2(window.contains(rect), qPrintable(name + QStringLiteral(" is cut off")));
            // Nothing of its parent cuts it either.
            for (QWidget* parent = widget->parentWidget(); parent && parent != m_window.get();
                 parent = parent->parentWidget()) {
                // A widget can lie within the window and still be clipped by something in between,
                // so its place is worked out anew in each ancestor. A button 30 wide at x = 180 in
                // a parent 200 wide reaches to 210 and loses 10 pixels there, although an 800-wide
                // window would hold it.
                const QRect inParent(widget->mapTo(parent, QPoint(0, 0)), widget->size());
                QVERIFY2(
                    parent->rect().contains(inParent),
                    qPrintable(name + QStringLiteral(" is cut off by ") + parent->metaObject()->className()));
            }
        };
        ui::home::HomeToolbar* toolbar = home()->toolbar();
        // Direct children only: a button further down, inside a popover for instance, is hidden
        // until that is opened and would fail the visibility check.
        for (auto* button : formatting()->findChildren<ui::home::FormattingIconButton*>(
                 QString(), Qt::FindDirectChildrenOnly))
            visibleWhole(button,
                         button->accessibleName().isEmpty() ? button->iconName() : button->accessibleName());
        visibleWhole(toolbar->settingsButton(), QStringLiteral("the gear"));
        visibleWhole(toolbar->connectivityIcon(), QStringLiteral("the connectivity indicator"));
        visibleWhole(toolbar->addNoteButton(), QStringLiteral("the add-note button"));
        visibleWhole(search(), QStringLiteral("the search field"));
        visibleWhole(sidebar()->recentlyDeletedRow(), QStringLiteral("Recently Deleted"));
        // No column is squeezed below what it needs, and the settings panel's rows keep their
        // heights (the panel scrolls in a short window).
        for (QWidget* column : {static_cast<QWidget*>(sidebar()), static_cast<QWidget*>(notesList())}) {
            // The larger of the two counts: a minimum set in code, which is 0 when none is set,
            // and what the layout asks for. A minimum of 160 with a hint of 184 means the column
            // needs 184.
            const int needed = qMax(column->minimumWidth(), column->minimumSizeHint().width());
            QVERIFY2(column->width() >= needed, qPrintable(QStringLiteral("%1 is %2 wide, needs %3")
                                                               .arg(column->metaObject()->className())
                                                               .arg(column->width())
                                                               .arg(needed)));
        }
        QVERIFY(editor()->width() >= editor()->minimumWidth());
        // Side by side, none drawn over another.
        QList<QWidget*> row{sidebar(), notesList(), editor()};
        // The settings panel stands to the right of the editor and joins the comparison only when
        // it is open.
        if (settingsOpen)
            row << settings();
        for (int i = 1; i < row.size(); ++i) {
            // The point at x = width() is one past the column's last pixel. Columns that just
            // touch therefore give equal numbers and pass: a right edge at 200 against a left edge
            // at 200 or 204 is fine, against 199 it is an overlap.
            const int previousRight =
                row.at(i - 1)->mapTo(m_window.get(), QPoint(row.at(i - 1)->width(), 0)).x();
            const int left = row.at(i)->mapTo(m_window.get(), QPoint(0, 0)).x();
            QVERIFY2(previousRight <= left, qPrintable(QStringLiteral("%1 overlaps %2")
                                                           .arg(row.at(i - 1)->metaObject()->className(),
                                                                row.at(i)->metaObject()->className())));
        }
        if (settingsOpen)
            QVERIFY2(
                settings()->height() >= settings()->minimumSizeHint().height(),
                qPrintable(QStringLiteral("the settings panel is squeezed to %1").arg(settings()->height())));
        // Closed whether or not this row opened it, with time to slide out, so that the next row
        // starts from the same state.
        StateValue::shared().setIsSettingOpen(false);
        QTest::qWait(300);
    }
};

QTEST_MAIN(TestSurfaces)
#include "tst_surfaces.moc"
