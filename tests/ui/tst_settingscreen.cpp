// The settings panel: its rows, the lock switch, the lock chooser's entry, the reset's Cancel,
// the cloud row and the appearance choice, driven in the real window under Xvfb.
#include "app/account.h"
#include "app/appearancesetting.h"
#include "app/notelibrary.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "common/contrast.h"
#include "common/profilefixture.h"
#include "core/settings.h"
#include "data/lsmanager.h"
#include "data/notelistcd.h"
#include "ui/common/popover.h"
#include "ui/common/textbutton.h"
#include "ui/common/toggleswitch.h"
#include "ui/editor/mymainview.h"
#include "ui/editor/richtexteditorview.h"
#include "ui/formatting/formattingiconbutton.h"
#include "ui/formatting/formattingtoolbar.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/homeview.h"
#include "ui/mainwindow.h"
#include "ui/settings/cloudsyncdialog.h"
#include "ui/settings/settingscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QWebEnginePage>
#include <QtTest>

using namespace tivra;
using ui::settings::SettingScreen;

namespace {

/// The colour of an icon's opaque pixels (its ink), or an invalid colour when it has none.
QColor inkOf(const QImage& icon) {
    // Only nearly opaque pixels are counted, because the antialiased edge of a glyph keeps a low
    // alpha and would add many stray shades. The key is the plain RGB value, so alpha 250 and
    // alpha 255 of one colour fall into the same bucket.
    QHash<QRgb, int> counts;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (const QColor pixel = icon.pixelColor(x, y); pixel.alpha() >= 250)
                ++counts[pixel.rgb()];
    QRgb best = 0;
    int most = 0;
    // The strict comparison keeps the first colour found at the highest count. QHash has no fixed
    // order, so an icon with two equally common colours may give either one; the result is only
    // dependable for single-ink icons.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    // The count decides emptiness, not the colour: best starts as 0, which would otherwise be
    // returned as a valid black.
    return most == 0 ? QColor() : QColor(best);
}

// Turns the asynchronous runJavaScript into a blocking call. qWaitFor keeps the event loop running
// so that the page's answer can be delivered. With no answer in 10 seconds the result is an
// invalid QVariant, whose toString() is empty, so a caller's comparison fails instead of hanging.
QVariant runJs(QWebEnginePage* page, const QString& script) {
    QVariant value;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& result) {
        value = result;
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 10000);
    return value;
}

} // namespace

// One main window and the shared singletons (Settings, StateValue, Theme) serve all the test
// functions, which Qt Test runs in the order declared here. init() and cleanup() therefore bring
// the shared state back around each function. Most functions drive a panel of their own from
// makeScreen(); rowsTopToBottom and the appearance test use the one inside the window.
class TestSettingScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsTopToBottom();
    void linksGoToTheMakersPages_data();
    void linksGoToTheMakersPages();
    void clickedLinksOpenInTheBrowser();
    void lockSwitchWritesAndTellsOnlyWhenTurnedOn_data();
    void lockSwitchWritesAndTellsOnlyWhenTurnedOn();
    void editScreenLockOpensTheChooserWithTheSwitchOff();
    void cancelInTheResetQuestionChangesNothing();
    void userIdentifierIsSelectableAndEmptyWithoutAccount();
    void cloudRowShowsTheAccountAndOpensTheDialog();
    void appearanceChoicePersistsAndRecoloursTheWindow();

private:
    std::unique_ptr<SettingScreen> makeScreen();

    // Declared before m_window so that it is constructed first and destroyed last: the window is
    // gone before the profile it works on.
    ProfileFixture m_profile;
    std::unique_ptr<ui::MainWindow> m_window;
    // Raised by the callback that makeScreen() hands to its panels, in place of a real relaunch.
    // The panel inside m_window is not wired to it.
    int m_relaunches = 0;
};

void TestSettingScreen::initTestCase() {
    // A copy with a cloud project set up, read at start: the cloud row shows the account. (Nothing
    // here signs in, so nothing is sent to it.)
    QFile project(m_profile.file(QStringLiteral("cloud.json")));
    QVERIFY(project.open(QIODevice::WriteOnly));
    project.write(R"({"projectId": "settings-test", "apiKey": "settings-test-key"})");
    // Closing flushes the buffered write, so the file is complete on disk before the window is
    // built below.
    project.close();
    // The real window, as a returning user opens it (the first-run lock prompt was answered).
    core::Settings::shared().setValue(core::SettingsKey::privacyPromptShown, true);
    m_window = std::make_unique<ui::MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Waits until the library has finished its first fetch, so that no test starts while notes are
    // still loading.
    QTRY_VERIFY(!app::NoteLibrary::shared().isLoading() && app::NoteLibrary::shared().noteFetchCompleted());
}

// Qt Test calls this before every test function and before every data row. The wipe also removes
// the prompt answer stored in initTestCase(), which was needed only while the window opened. The
// selected note is not reset here, so a test that selects one clears it itself.
void TestSettingScreen::init() {
    core::Settings::shared().removeAll();
    app::StateValue::shared().setLockTypePopover(false);
    app::StateValue::shared().setIsSettingOpen(false);
    m_relaunches = 0;
}

// Runs after a failed test too, where a failing check has returned early, so a dark theme cannot
// leak into the next function. The settings are wiped last, so that nothing stored by the choice
// above it survives.
void TestSettingScreen::cleanup() {
    app::AppearanceSetting::shared().choose(app::AppearanceChoice::System);
    core::Settings::shared().removeAll();
}

// Builds a panel without a parent, as a window of its own, on the same StateValue and Account as
// the main window, so a flag set through one is seen by both. The caller owns it. Its callback
// captures this test object, and settings a test wants present at construction must be stored
// before the call.
std::unique_ptr<SettingScreen> TestSettingScreen::makeScreen() {
    auto screen = std::make_unique<SettingScreen>(app::StateValue::shared(), app::Account::shared(),
                                                  [this] { ++m_relaunches; });
    screen->resize(333, 900);
    screen->show();
    return screen;
}

void TestSettingScreen::rowsTopToBottom() {
    // Ctrl+, slides the panel in; it is the settings screen with every row.
    QTest::keyClick(m_window.get(), Qt::Key_Comma, Qt::ControlModifier);
    // The flag changes at once with the key, while the panel itself takes time to slide in; its
    // visibility and width are therefore polled below.
    QVERIFY(app::StateValue::shared().isSettingOpen());
    auto* home = m_window->findChild<ui::home::HomeView*>();
    auto* screen = qobject_cast<SettingScreen*>(home->settingsRegion());
    QVERIFY(screen);
    QTRY_VERIFY(screen->isVisible() && screen->width() > 200);

    // Two parallel lists: the text at index i belongs to the widget at index i. They must be
    // appended to together, as the order check further down looks up a widget by the index of its
    // text.
    QStringList texts;
    QList<QWidget*> shown;
    for (QWidget* child : screen->findChildren<QWidget*>()) {
        // Hidden children are left out, and so are those whose top-level window is not the main
        // one, such as a child that opens as a separate window.
        if (!child->isVisible() || child->window() != m_window.get())
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(child))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            text = button->text();
        // Drops plain containers, icon-only buttons and the user identifier, which is empty
        // without an account.
        if (text.isEmpty())
            continue;
        texts << text;
        shown << child;
    }
    // Checked for presence only, so another text in the panel does not fail the test. "Not signed
    // in" holds because init() removed any account from the settings.
    const QStringList expected{"About Tivra Note",
                               "Terms & Conditions",
                               "Privacy Policy",
                               "Security",
                               "Screen Lock",
                               "Edit Screen Lock",
                               "Change passcode",
                               "Cloud Sync",
                               "Not signed in",
                               "Appearance",
                               "System",
                               "Light",
                               "Dark",
                               "App Version 1.0",
                               "Reset"};
    for (const QString& text : expected)
        QVERIFY2(texts.contains(text), qPrintable(text));
    // Top to bottom in that order, each shown in full.
    int lastY = -1;
    // A subset of the rows above, one for each distinct height. Entries that may share a line with
    // another, such as the three appearance segments, are left out because the check demands a
    // strictly larger y each time.
    for (const QString& text : {"About Tivra Note", "Privacy Policy", "Security", "Screen Lock",
                                "Edit Screen Lock", "Cloud Sync", "Appearance", "App Version 1.0", "Reset"}) {
        QWidget* widget = shown.at(texts.indexOf(text));
        // Maps the widget's top-left corner into panel coordinates, since y() alone would be
        // relative to the direct parent. Starting from -1 lets the first row sit at 0.
        const int y = widget->mapTo(screen, QPoint()).y();
        QVERIFY2(y > lastY, qPrintable(text));
        lastY = y;
        // A button narrower than its size hint would have its text cut off. Labels are exempt from
        // this check.
        QVERIFY2(widget->width() >= widget->sizeHint().width() || qobject_cast<QLabel*>(widget),
                 qPrintable(text));
    }
    // The same shortcut closes the panel, which leaves the shared window as the next test expects
    // it.
    QTest::keyClick(m_window.get(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(!app::StateValue::shared().isSettingOpen());
}

void TestSettingScreen::linksGoToTheMakersPages_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("about");
    QTest::addColumn<QString>("team");
    QTest::addColumn<QString>("privacy");
    const QString ours = SettingScreen::defaultMakerSite;
    QTest::newRow("ours") << QString() << ours + "/?language=en#about" << ours + "/team?language=en"
                          << ours + "/privacy-policy?language=en";
    QTest::newRow("configured") << "https://notes.example.org/"
                                << "https://notes.example.org/?language=en#about"
                                << "https://notes.example.org/team?language=en"
                                << "https://notes.example.org/privacy-policy?language=en";
    // A configured site with a file scheme is passed over, and the three addresses fall back to
    // the built-in site.
    QTest::newRow("not a web address") << "file:///etc/passwd" << ours + "/?language=en#about"
                                       << ours + "/team?language=en" << ours + "/privacy-policy?language=en";
}

void TestSettingScreen::linksGoToTheMakersPages() {
    QFETCH(QString, site);
    // For the empty row the key stays absent, as init() left it, so the default site is tested
    // rather than a stored empty string.
    if (!site.isEmpty())
        core::Settings::shared().setValue(core::SettingsKey::makerSite, site);
    QFETCH(QString, about);
    QFETCH(QString, team);
    QFETCH(QString, privacy);
    QCOMPARE(SettingScreen::aboutUsUrl().toString(), about);
    QCOMPARE(SettingScreen::termsAndConditionsUrl().toString(), team);
    QCOMPARE(SettingScreen::privacyPolicyUrl().toString(), privacy);
}

/// Stands in for the browser: records the addresses the program asks it to open.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot: QDesktopServices finds it by its name, "open", through the meta-object.
    void open(const QUrl& url) { opened << url; }
};

void TestSettingScreen::clickedLinksOpenInTheBrowser() {
    Browser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    auto screen = makeScreen();
    for (const char* name : {"About Tivra Note", "Terms & Conditions", "Privacy Policy"})
        QTest::mouseClick(screen->findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
    // Unregistered before the comparison, because a failing QCOMPARE returns at once and would
    // leave the handler pointing at a Browser that is destroyed with this function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(browser.opened, (QList<QUrl>{SettingScreen::aboutUsUrl(), SettingScreen::termsAndConditionsUrl(),
                                          SettingScreen::privacyPolicyUrl()}));
}

void TestSettingScreen::lockSwitchWritesAndTellsOnlyWhenTurnedOn_data() {
    QTest::addColumn<bool>("before");
    QTest::newRow("turned on") << false;
    QTest::newRow("turned off") << true;
}

void TestSettingScreen::lockSwitchWritesAndTellsOnlyWhenTurnedOn() {
    QFETCH(bool, before);
    core::Settings::shared().setValue(core::SettingsKey::isLockOn, before);
    core::Settings::shared().setValue(core::SettingsKey::pinMac, true);
    auto screen = makeScreen();
    QCOMPARE(screen->isLockOn(), before);

    QTest::mouseClick(screen->lockSwitch(), Qt::LeftButton);
    QCOMPARE(core::Settings::shared().boolValue(core::SettingsKey::isLockOn), !before);
    // The configured lock stays whichever way the switch goes.
    QVERIFY(core::Settings::shared().boolValue(core::SettingsKey::pinMac));
    // Turning the switch off is silent, so that row ends here. Only the row that goes from false
    // to true continues to the message.
    if (before) {
        QVERIFY(!screen->defaultUnlockMsg());
        QVERIFY(!screen->lockMessagePopover()->isVisible());
        return;
    }
    QVERIFY(screen->defaultUnlockMsg());
    QVERIFY(screen->lockMessagePopover()->isVisible());
    QVERIFY(screen->lockMessagePopover()->findChild<QLabel*>()->text() ==
            QStringLiteral("You have enabled lock"));
    // Started after the message is already up, so the measured time is slightly shorter than the
    // real one. The message must last at least 900 ms from here and be gone within 3 seconds.
    QElapsedTimer shown;
    shown.start();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->defaultUnlockMsg(), 3000);
    QVERIFY(shown.elapsed() >= 900);
    QVERIFY(!screen->lockMessagePopover()->isVisible());
}

void TestSettingScreen::editScreenLockOpensTheChooserWithTheSwitchOff() {
    auto screen = makeScreen();
    QVERIFY(!screen->isLockOn());
    QTest::mouseClick(screen->editScreenLockButton(), Qt::LeftButton);
    QVERIFY(app::StateValue::shared().lockTypePopover());
    QVERIFY(!core::Settings::shared().boolValue(core::SettingsKey::isLockOn));
}

void TestSettingScreen::cancelInTheResetQuestionChangesNothing() {
    core::Settings::shared().setValue(core::SettingsKey::isLockOn, true);
    core::Settings::shared().setValue(core::SettingsKey::pinPasswordMac, QStringLiteral("sealed"));
    auto& context = data::LSManager::shared().viewContext();
    const data::Note kept{"N-cancel", "Kept", "2024-05-02 10:00:00 +0000", "<p>x</p>", "quick_notes", ""};
    QVERIFY(data::NoteListCD::fromRecord(kept).insert(context, nullptr) && context.save(nullptr));
    app::StateValue::shared().setSelectedNotes(kept);

    auto screen = makeScreen();
    QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
    QVERIFY(screen->resetWarning());
    QVERIFY(screen->resetPopover()->isVisible());
    const QStringList lines = [&] {
        QStringList all;
        for (QLabel* label : screen->resetPopover()->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    QCOMPARE(lines, (QStringList{"Do you want to delete your local storage?",
                                 "Changes not yet sent to the cloud are lost with it."}));
    QTest::mouseClick(screen->resetPopover()->findChild<QPushButton*>("resetCancel"), Qt::LeftButton);
    QVERIFY(!screen->resetWarning());
    QVERIFY(!screen->resetPopover()->isVisible());
    // No reset object exists, since only Ok starts one.
    QVERIFY(!screen->reset());

    QTest::qWait(900); // past the relaunch a confirmed reset would have made
    QCOMPARE(m_relaunches, 0);
    QCOMPARE(screen->opacityValue(), 1.0);
    QVERIFY(core::Settings::shared().boolValue(core::SettingsKey::isLockOn));
    QCOMPARE(core::Settings::shared().textValue(core::SettingsKey::pinPasswordMac), QStringLiteral("sealed"));
    QCOMPARE(app::StateValue::shared().selectedNotes().id, QStringLiteral("N-cancel"));
    auto count = context.query(QStringLiteral("SELECT COUNT(*) FROM NoteListCD WHERE id = 'N-cancel'"));
    QVERIFY(count->next());
    QCOMPARE(count->integer(0), 1);
    app::StateValue::shared().setSelectedNotes({});
}

void TestSettingScreen::userIdentifierIsSelectableAndEmptyWithoutAccount() {
    auto screen = makeScreen();
    QCOMPARE(screen->userIdLabel()->text(), QString());
    // The identifier contains markup on purpose: rendered as rich text it would show as "uid-1"
    // with a bold 1, and the selected text would differ from the stored value.
    core::Settings::shared().setUserID(QStringLiteral("uid-<b>1</b>"));
    app::StateValue::shared().setIsSettingOpen(true); // each opening reads afresh
    QCOMPARE(screen->userIdLabel()->text(), QStringLiteral("uid-<b>1</b>"));
    QCOMPARE(screen->userIdLabel()->textFormat(), Qt::PlainText);
    QVERIFY(screen->userIdLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    screen->userIdLabel()->setSelection(0, screen->userIdLabel()->text().size());
    QCOMPARE(screen->userIdLabel()->selectedText(), QStringLiteral("uid-<b>1</b>"));
}

void TestSettingScreen::cloudRowShowsTheAccountAndOpensTheDialog() {
    auto screen = makeScreen();
    QCOMPARE(screen->cloudStatusButton()->text(), QStringLiteral("Not signed in"));
    QVERIFY(!screen->cloudSyncSwitch()->isChecked());
    QVERIFY(!screen->cloudSyncSwitch()->isEnabled());

    core::Settings::shared().setUserID(QStringLiteral("uid-1"));
    core::Settings::shared().setValue(core::SettingsKey::accountEmail, QStringLiteral("ada@example.com"));
    core::Settings::shared().setCloudSyncActive(true);
    app::StateValue::shared().setIsSettingOpen(true);
    QCOMPARE(screen->cloudStatusButton()->text(), QStringLiteral("ada@example.com"));
    QVERIFY(screen->cloudSyncSwitch()->isChecked());
    QTest::mouseClick(screen->cloudSyncSwitch(), Qt::LeftButton);
    QVERIFY(!core::Settings::shared().cloudSyncActive());

    QTest::mouseClick(screen->cloudSyncButton(), Qt::LeftButton);
    ui::settings::CloudSyncDialog* dialog = nullptr;
    // Assigned inside the polled condition, so the search is repeated until the dialog exists
    // under the panel's window.
    QTRY_VERIFY((dialog = screen->window()->findChild<ui::settings::CloudSyncDialog*>()));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>("accountStatus")->text(),
             QStringLiteral("Signed in as ada@example.com"));
    dialog->reject();
    QCOMPARE(m_relaunches, 0);
}

void TestSettingScreen::appearanceChoicePersistsAndRecoloursTheWindow() {
    using app::Appearance;
    using app::Theme;
    namespace ColorAsset = app::ColorAsset;
    // A note is open, so the formatting toolbar and the editor page are shown.
    const data::Note open{"N-look", "Look", "2024-05-02 10:00:00 +0000", "<p>text</p>", "quick_notes", ""};
    auto& context = data::LSManager::shared().viewContext();
    QVERIFY(data::NoteListCD::fromRecord(open).insert(context, nullptr) && context.save(nullptr));
    app::StateValue::shared().setSelectedNotes(open);
    auto* home = m_window->findChild<ui::home::HomeView*>();
    auto* editor = qobject_cast<ui::editor::MyMainView*>(home->editorRegion());
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->editorView()->isReady(), 20000);
    auto* toolbar = m_window->findChild<ui::home::FormattingToolbar*>();
    QTRY_VERIFY(toolbar && toolbar->isVisible());
    ui::home::FormattingIconButton* bold = toolbar->button(QStringLiteral("IconBold"));
    QVERIFY(bold);

    QVERIFY(!core::Settings::shared().contains(core::SettingsKey::appearance));
    app::StateValue::shared().setIsSettingOpen(true);
    auto* screen = qobject_cast<SettingScreen*>(home->settingsRegion());
    QTRY_COMPARE(screen->width(), app::ScreenMetrics::height() / 3);
    QCOMPARE(screen->appearanceChoices()->checkedId(), int(app::AppearanceChoice::System));

    // Dark comes first and Light last, so the second pass has to undo the first, and the choice
    // left in the settings differs from the System default that the new panel at the end would
    // otherwise show.
    for (const auto& [name, appearance] : {std::pair{QStringLiteral("Dark"), Appearance::Dark},
                                           std::pair{QStringLiteral("Light"), Appearance::Light}}) {
        QAbstractButton* segment = nullptr;
        for (QAbstractButton* candidate : screen->appearanceChoices()->buttons())
            if (candidate->text() == name)
                segment = candidate;
        QVERIFY(segment);
        QTest::mouseClick(segment, Qt::LeftButton);
        QCOMPARE(core::Settings::shared().textValue(core::SettingsKey::appearance), name.toLower());
        QCOMPARE(Theme::shared().appearance(), appearance);
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 Theme::color(ColorAsset::darkbgcolormain, appearance));
        QCOMPARE(home->toolbar()->palette().color(QPalette::Window),
                 Theme::color(ColorAsset::darkbgcolor, appearance));

        // The formatting icons are drawn in the text colour, clearly apart from the toolbar.
        const QColor background = home->toolbar()->palette().color(QPalette::Window);
        const QColor ink = inkOf(bold->icon().pixmap(QSize(18, 18)).toImage());
        QVERIFY(ink.isValid());
        QCOMPARE(ink, Theme::color(ColorAsset::textColorBlack, appearance));
        QVERIFY2(contrast(ink, background) >= 4.5, qPrintable(ink.name() + " on " + background.name()));

        // The editor page takes the theme's colours while the window is open.
        const QString wanted = Theme::color(ColorAsset::darkbgcolor, appearance).name();
        // Polled, because the page is recoloured asynchronously. The script rewrites the computed
        // colour in the form QColor::name() uses: "rgb(5, 31, 32)" becomes 05, 1f, 20 and then
        // "#051f20". The slice drops an alpha component if there is one.
        QTRY_COMPARE(
            runJs(editor->editorView()->page(),
                  "(function(){const c=getComputedStyle(document.body).backgroundColor.match(/\\d+/g);"
                  "return '#'+c.slice(0,3).map(v=>(+v).toString(16).padStart(2,'0')).join('');})()")
                .toString(),
            wanted);
    }
    // A new panel (the next launch) shows the stored choice.
    auto again = makeScreen();
    QCOMPARE(again->appearanceChoices()->checkedId(), int(app::AppearanceChoice::Light));

    app::StateValue::shared().setSelectedNotes({});
    app::StateValue::shared().setIsSettingOpen(false);
}

QTEST_MAIN(TestSettingScreen)
#include "tst_settingscreen.moc"
