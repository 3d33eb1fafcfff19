/*
 * Drives the note editor's screen, its web page included, and checks the result in three places:
 * the page's document, the shared app state and the notes store. A test selects a note through the
 * shared state, waits until the page holds it, then types, clicks or posts toolbar messages. What
 * it expects back is read with scripts run in the page, from the saver's signals, or from the
 * stored content. Page, saver and store answer later than the call that sets them off, so most
 * checks poll, and a fixed wait is used where nothing more may happen. Further tests cover the
 * picture chooser, followed links and a killed renderer process.
 */
#include "common/profilefixture.h"
#include "core/settings.h"
#include "data/htmlsanitizer.h"
#include "editortesthelpers.h"
#include "ui/editor/picturechooser.h"
#include "ui/editor/textattributes.h"
#include "ui/editor/toolbarmessage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using namespace tivra;
using namespace tivra::ui::editor;
using editortest::runJs;

namespace {

using Messages = QList<QVariantMap>;

// Gives the message in its map form, not parsed, so that `post` puts it through the same parsing
// as a malformed map written by hand in a test row.
QVariantMap message(const QString& action, const ToolbarMessage::Parameters& moreData = {}) {
    return ToolbarMessage::userInfo(action, moreData);
}

/// Sends `messages` to `view` as the formatting toolbar does; a map that is no message (no
/// action text) never reaches it.
void post(MyMainView* view, const Messages& messages) {
    // Messages go out one after the other in list order, which matters to rows that send "bold"
    // before a font size.
    for (const QVariantMap& userInfo : messages) {
        if (const std::optional<ToolbarMessage> message = ToolbarMessage::parse(userInfo))
            view->handleToolbar(*message);
    }
}

// Selects the whole note. The old ranges are removed first because the browser ignores `addRange`
// while the selection already holds one. The script ends in `true` so that a caller can tell that
// it ran to its end.
const QString selectAll = QStringLiteral(
    "(() => { const r = document.createRange(); r.selectNodeContents(document.getElementById('editor'));"
    " const s = getSelection(); s.removeAllRanges(); s.addRange(r); "
    "document.getElementById('editor').focus();"
    " return true; })()");

// Collapses a range over the whole note to its end. The range belongs to the editor element, yet
// typed text goes into the last block: after this script, typing "a" into `<div>x</div>` gives
// `<div>xa</div>`, not text behind the div.
const QString caretAtEnd = QStringLiteral(
    "(() => { const e = document.getElementById('editor'); e.focus(); const r = document.createRange();"
    " r.selectNodeContents(e); r.collapse(false); const s = getSelection(); s.removeAllRanges(); "
    "s.addRange(r);"
    " return true; })()");

/// Places the caret inside the first text node matching `text`, at `offset`.
QString caretIn(const QString& text, int offset) {
    // The text must equal a whole text node, spaces included: " plain " is found, "plain" is not.
    // When no node matches, `n` ends as null and `setStart` throws, so the script does not answer
    // `true`. The text goes into a quoted script string as it is, so it must hold no quote,
    // backslash or percent placeholder.
    return QStringLiteral("(() => { const e = document.getElementById('editor'); e.focus();"
                          " const w = document.createTreeWalker(e, NodeFilter.SHOW_TEXT); let n;"
                          " while ((n = w.nextNode())) { if (n.data === '%1') break; }"
                          " const r = document.createRange(); r.setStart(n, %2); r.collapse(true);"
                          " const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true; })()")
        .arg(text)
        .arg(offset);
}

} // namespace

/// Receives the links the editor hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // In the order in which they were handed over, repeats included, so that a link opened twice
    // shows up as two entries.
    QList<QUrl> urls;
public slots:
    // Looked up by its name at run time, through the text "handle" given to
    // `QDesktopServices::setUrlHandler`. It must therefore stay a slot taking one `QUrl`; renaming
    // it alone would still compile.
    void handle(const QUrl& url) { urls << url; }
};

// QtTest runs the slots in the order they are declared and calls `init` and `cleanup` around each
// test, and around each row of a test with data. A slot ending in `_data` fills the rows for the
// slot of the same name without that ending.
class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void showsEmptyStateWithoutNote();
    void placeholderUntilFirstCharacter();
    void commandsChangeTheDocument_data();
    void commandsChangeTheDocument();
    void highlightTogglesBetweenYellowAndNone();
    void caretMovesUpdateToolbarState();
    void fiveEditsMakeFiveSavesInOrder();
    void noteStoredNestedTooDeepKeepsEveryWordWhenEdited();
    void selectingAnotherNoteSavesItOnlyWhenContentDiffers();
    void switchingRightAfterTypingSavesIntoTheTypedNote();
    void quickEditsOfALargeNoteAreCoalesced();
    void clickClosesSettingsAndActivationFocuses();
    void followedLinkIsOpenedOnlyForWebAndMail_data();
    void followedLinkIsOpenedOnlyForWebAndMail();
    void pictureIsRedrawnAtItsSizeInPoints_data();
    void pictureIsRedrawnAtItsSizeInPoints();
    void chosenPictureIsEmbeddedInTheNote();
    void cancelledPanelSendsNothing();
    void crashedRendererComesBackWithTheNote();
    void answerThatIsNotAnObjectIsAFailure();
    void tabMovesBetweenTableCells_data();
    void tabMovesBetweenTableCells();

private:
    QString fixture(const QString& name, QSize pixels, int dotsPerMeter);
    /// The editor screen the tests share (made and loaded once: a web engine page is slow to
    /// start); every test starts on it with no note selected. Tests about what a screen reads
    /// when it is made, or that replace one of its handlers, make their own.
    MyMainView* sharedEditor();
    /// A new editor screen of the test's own; the shared one is closed first, so that only one
    /// screen follows the shared state.
    std::unique_ptr<MyMainView> ownEditor();

    // Holds the pictures that `fixture` writes; the directory and its files are removed together
    // with the test object.
    QTemporaryDir m_files;
    // Null until a test asks for the shared screen, and null again after `ownEditor` has closed
    // it, so code outside `sharedEditor` must check it before use.
    std::unique_ptr<MyMainView> m_shared;
};

// Made on first use, and made anew when a test with a screen of its own has closed the earlier
// one. The pointer stays owned by `m_shared`; a test must not keep it past a call to `ownEditor`.
MyMainView* TestEditor::sharedEditor() {
    if (!m_shared)
        m_shared = editortest::shownEditor();
    return m_shared.get();
}

// The shared screen is destroyed before the new one is made. Were both alive, each would follow
// the same selected note, and one edit could be handled twice. The caller owns the result, so the
// screen is gone when the test's local pointer is.
std::unique_ptr<MyMainView> TestEditor::ownEditor() {
    m_shared.reset();
    return editortest::shownEditor();
}

// Resets before the test as well as after it, so the first test too starts from a known state.
void TestEditor::init() {
    editortest::resetState();
}

// The state is reset first, then the page is made to run one more script. `runJs` comes back with
// that script's answer, so work queued in the page before it has been handled, and `processEvents`
// then delivers what it reported to this side. After a test with its own screen there is no shared
// page to settle.
void TestEditor::cleanup() {
    editortest::resetState();
    if (m_shared) {
        // Whatever the test left running in the page is done before the next one starts.
        runJs(m_shared->editorView(), QStringLiteral("getSelection().removeAllRanges(); true"));
        QCoreApplication::processEvents();
    }
}

// Closes the shared page after the last test, while the application and the profile set up in
// `main` still exist. Resetting an empty pointer does nothing, so it does not matter which kind of
// screen the last test used.
void TestEditor::cleanupTestCase() {
    m_shared.reset();
}

void TestEditor::showsEmptyStateWithoutNote() {
    MyMainView* view = sharedEditor();
    QVERIFY(view->editorView()->isReady());
    QSignalSpy saves(view->saver(), &NoteContentSaver::saveCompleted);
    auto& state = app::StateValue::shared();
    // A marker in the toolbar's state: with no note shown, "bold" must neither add its own entry
    // nor drop this one.
    state.setSelectedArray({QStringLiteral("other")});
    QVERIFY(!view->isEditorShown());
    post(view, {message(QStringLiteral("bold"))});
    // That nothing is saved cannot be polled for, so the test allows a late save 200 ms to show up
    // before it counts.
    QTest::qWait(200);
    QCOMPARE(saves.count(), 0);
    QCOMPARE(state.selectedArray(), QStringList{QStringLiteral("other")});

    // The switch between empty state and editor follows the shared state at once in both
    // directions, hence plain checks without polling.
    state.setSelectedNotes(editortest::note(QStringLiteral("shown"), QStringLiteral("<div>x</div>")));
    QVERIFY(view->isEditorShown());
    state.setSelectedNotes({});
    QVERIFY(!view->isEditorShown());
}

void TestEditor::placeholderUntilFirstCharacter() {
    // The note is put into the store as well as selected: the selection is what the screen shows,
    // while the last check reads the stored row.
    editortest::storeNote(editortest::note(QStringLiteral("fresh"), QString()));
    MyMainView* view = sharedEditor();
    app::StateValue::shared().setSelectedNotes(editortest::note(QStringLiteral("fresh"), QString()));
    QVERIFY(view->isPlaceholderShown());
    runJs(view->editorView(), caretAtEnd);
    view->editorView()->setFocus();
    // Keys go to the focus proxy, the inner widget through which the web view takes its input, not
    // to the view itself. `Qt::Key_A` without Shift types a small "a". The empty note has no block
    // around its text, so the stored content is the bare letter.
    QTest::keyClick(view->editorView()->focusProxy(), Qt::Key_A);
    QTRY_VERIFY(!view->isPlaceholderShown());
    QTRY_COMPARE(editortest::storedContent(QStringLiteral("fresh")), QStringLiteral("a"));
}

// Each row gives a note, a script that places the selection, the messages to send, and a script
// expression that must become true. The expression may use `editor`, which
// `commandsChangeTheDocument` defines around it.
void TestEditor::commandsChangeTheDocument_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<QString>("check");

    // Fits only rows that start from `hello`, since it compares the whole document with that very
    // text.
    const QString unchanged = QStringLiteral("editor.innerHTML === '<div>hello</div>'");
    const QString hello = QStringLiteral("<div>hello</div>");
    using P = ToolbarMessage::Parameters;
    auto m = [](const QString& action, const P& data = {}) { return message(action, data); };

    QTest::newRow("bold") << hello << selectAll << Messages{m("bold")}
                          << QStringLiteral("editor.innerHTML === '<div><b>hello</b></div>'");
    QTest::newRow("italic") << hello << selectAll << Messages{m("italic")}
                            << QStringLiteral("editor.querySelector('i').textContent === 'hello'");
    QTest::newRow("underline") << hello << selectAll << Messages{m("underline")}
                               << QStringLiteral("editor.querySelector('u').textContent === 'hello'");
    QTest::newRow("strikethrough") << hello << selectAll << Messages{m("strikethrough")}
                                   << QStringLiteral(
                                          "editor.querySelector('strike, s').textContent === 'hello'");
    QTest::newRow("unordered list") << hello << selectAll << Messages{m("unorderedList")}
                                    << QStringLiteral(
                                           "editor.querySelector('ul > li').textContent === 'hello'");
    QTest::newRow("ordered list") << hello << selectAll << Messages{m("orderedList")}
                                  << QStringLiteral(
                                         "editor.querySelector('ol > li').textContent === 'hello'");
    QTest::newRow("centre") << hello << selectAll << Messages{m("justifyCenter")}
                            << QStringLiteral("editor.firstChild.style.textAlign === 'center'");
    QTest::newRow("remove format") << QStringLiteral("<div><b>hello</b></div>") << selectAll
                                   << Messages{m("removeFormat")}
                                   << QStringLiteral("!editor.querySelector('b')");
    // Both numbers travel as text and are checked in the page: three rows, and two cells in every
    // one of them.
    QTest::newRow("insertTable 3 x 2")
        << hello << caretAtEnd << Messages{m("insertTable", P{{"rows", "3"}, {"columns", "2"}})}
        << QStringLiteral("editor.querySelectorAll('table tr').length === 3 &&"
                          " [...editor.querySelectorAll('table tr')].every(r => r.cells.length === 2)");
    // The caret is in the new table's first cell, so typing fills it.
    QTest::newRow("insertTable: caret in the first cell")
        << hello << caretAtEnd << Messages{m("insertTable", P{{"rows", "2"}, {"columns", "3"}})}
        << QStringLiteral("(() => { let n = getSelection().anchorNode; if (n && n.nodeType !== 1)"
                          " n = n.parentElement; const cell = n && n.closest('td');"
                          " return !!cell && cell === editor.querySelector('table').rows[0].cells[0]; })()");
    // A count that is no number, a missing count and a count beyond what the editor takes must
    // each leave the note as it was, with no table of a default or reduced size. The oversized row
    // asks for 100,000 x 100,000, ten thousand million cells.
    QTest::newRow("insertTable rows x")
        << hello << caretAtEnd << Messages{m("insertTable", P{{"rows", "x"}, {"columns", "2"}})} << unchanged;
    QTest::newRow("insertTable without rows")
        << hello << caretAtEnd << Messages{m("insertTable", P{{"columns", "2"}})} << unchanged;
    QTest::newRow("insertTable too large")
        << hello << caretAtEnd << Messages{m("insertTable", P{{"rows", "100000"}, {"columns", "100000"}})}
        << unchanged;
    QTest::newRow("addLink with label")
        << hello << caretAtEnd
        << Messages{m("addLink", P{{"linkUrl", "https://example.com"}, {"label", "Docs"}})}
        << QStringLiteral("editor.querySelector('a').getAttribute('href') === 'https://example.com' &&"
                          " editor.querySelector('a').textContent === 'Docs'");
    // With no label and nothing selected there is no text to carry the link, so the address itself
    // becomes the visible text.
    QTest::newRow("addLink with empty label, nothing selected")
        << hello << caretAtEnd << Messages{m("addLink", P{{"linkUrl", "https://example.com"}, {"label", ""}})}
        << QStringLiteral("editor.querySelector('a').getAttribute('href') === 'https://example.com' &&"
                          " editor.querySelector('a').textContent === 'https://example.com'");
    // The label is left out of the message here, not sent empty. The selected "hello" becomes the
    // link's text and must not be replaced by the address.
    QTest::newRow("addLink with empty label, text selected")
        << hello << selectAll << Messages{m("addLink", P{{"linkUrl", "mailto:me@example.com"}})}
        << QStringLiteral("editor.querySelector('a').getAttribute('href') === 'mailto:me@example.com' &&"
                          " editor.querySelector('a').textContent === 'hello'");
    // Only the spaces around the address are dropped; the link must hold the trimmed address,
    // since `getAttribute` gives the attribute as written.
    QTest::newRow("addLink address with spaces")
        << hello << caretAtEnd
        << Messages{m("addLink", P{{"linkUrl", "  https://example.com/a  "}, {"label", "A"}})}
        << QStringLiteral("editor.querySelector('a').getAttribute('href') === 'https://example.com/a'");
    // This row and the next two are refused for their address: a script, a local file, and
    // "example", which has no scheme at all. Each has a label, so a missing text cannot be the
    // reason why nothing changes.
    QTest::newRow("addLink javascript")
        << hello << caretAtEnd
        << Messages{m("addLink", P{{"linkUrl", "javascript:alert(1)"}, {"label", "x"}})} << unchanged;
    QTest::newRow("addLink file") << hello << caretAtEnd
                                  << Messages{m("addLink",
                                                P{{"linkUrl", "file:///etc/passwd"}, {"label", "x"}})}
                                  << unchanged;
    QTest::newRow("addLink not an address")
        << hello << caretAtEnd << Messages{m("addLink", P{{"linkUrl", "example"}, {"label", "x"}})}
        << unchanged;
    QTest::newRow("setFontSize 4") << hello << selectAll << Messages{m("setFontSize", P{{"fontsize", "4"}})}
                                   << QStringLiteral(
                                          "editor.querySelector('font').getAttribute('size') === '4'");
    QTest::newRow("setFontSize missing") << hello << selectAll << Messages{m("setFontSize")} << unchanged;
    QTest::newRow("setFontSize not a number")
        << hello << selectAll << Messages{m("setFontSize", P{{"fontsize", "big"}})} << unchanged;
    // One message sets both the weight and the size, unlike the rows below, which send "bold" and
    // the size separately.
    QTest::newRow("setFontSize_withBold")
        << hello << selectAll << Messages{m("setFontSize_withBold", P{{"fontsize", "6"}})}
        << QStringLiteral("!!editor.querySelector('b') &&"
                          " editor.querySelector('font').getAttribute('size') === '6'");
    // "bold" is a toggle, so on text already bold it takes the weight away. The size 24 lies
    // beyond the largest HTML font size, 7, and ends up as 7. The same two messages on plain text
    // would leave it bold, as the next row shows with a size that is in range.
    QTest::newRow("Title on bold text")
        << QStringLiteral("<div><b>hello</b></div>") << selectAll
        << Messages{m("bold"), m("setFontSize", P{{"fontsize", "24"}})}
        << QStringLiteral(
               "!editor.querySelector('b') && editor.querySelector('font').getAttribute('size') === '7'");
    QTest::newRow("Heading on plain text")
        << hello << selectAll << Messages{m("bold"), m("setFontSize", P{{"fontsize", "6"}})}
        << QStringLiteral(
               "!!editor.querySelector('b') && editor.querySelector('font').getAttribute('size') === '6'");
    // The quote and angle brackets are outside the Base64 alphabet. Put into the image's address
    // unchecked, they would end the attribute and start a new element.
    QTest::newRow("insertImage not Base64")
        << hello << caretAtEnd << Messages{m("insertImage", P{{"path", "\"><script>"}})} << unchanged;
    // Action names are case-sensitive: "Bold" is not "bold". The three rows after this one hold
    // maps without an action text, which `post` drops before they reach the view.
    QTest::newRow("unknown action") << hello << selectAll << Messages{m("Bold")} << unchanged;
    QTest::newRow("no action") << hello << selectAll << Messages{QVariantMap{{"moreData", QVariantMap{}}}}
                               << unchanged;
    QTest::newRow("action not text") << hello << selectAll << Messages{QVariantMap{{"action", 7}}}
                                     << unchanged;
    QTest::newRow("no user info") << hello << selectAll << Messages{QVariantMap{}} << unchanged;
}

// Runs one row: opens the note, places the selection, sends the messages and polls the row's
// expression. The note is selected but not stored, because the outcome is read from the page and
// not from the store.
void TestEditor::commandsChangeTheDocument() {
    QFETCH(QString, html);
    QFETCH(QString, selection);
    QFETCH(Messages, messages);
    QFETCH(QString, check);

    MyMainView* view = sharedEditor();
    QVERIFY(view->editorView()->isReady());
    // A note of its own per row: nothing a row typed can reach the next row's note.
    app::StateValue::shared().setSelectedNotes(
        editortest::note(QStringLiteral("cmd-%1").arg(QLatin1String(QTest::currentDataTag())), html));
    // The page loads the note after the selection call has returned. A selection placed before
    // that would be lost with the old content, so the exact content is awaited first.
    QTRY_COMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(), html);
    QVERIFY(runJs(view->editorView(), selection).toBool());
    post(view, messages);
    // Wraps the expression in a function that binds `editor`, so the name does not become a global
    // of the page that the rows share.
    const QString script =
        QStringLiteral("(() => { const editor = document.getElementById('editor'); return %1; })()")
            .arg(check);
    // Polled because the commands reach the page asynchronously. On failure the message shows the
    // document as it stands, which the expression alone would not tell.
    QTRY_VERIFY2(runJs(view->editorView(), script).toBool(),
                 qPrintable(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString()));
}

void TestEditor::highlightTogglesBetweenYellowAndNone() {
    MyMainView* view = sharedEditor();
    app::StateValue::shared().setSelectedNotes(
        editortest::note(QStringLiteral("hl"), QStringLiteral("<div>mark</div>")));
    QTRY_COMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
                 QStringLiteral("<div>mark</div>"));
    // Finds an element in the note whose style mentions a background and gives its computed
    // colour, or an empty text when there is none. The computed form is the same however the
    // colour was written in the style.
    const QString background =
        QStringLiteral("(() => { const n = document.querySelector('#editor [style*=background]');"
                       " return n ? getComputedStyle(n).backgroundColor : ''; })()");

    QVERIFY(!view->isHighlightedSelected());
    runJs(view->editorView(), selectAll);
    post(view, {message(QStringLiteral("setBackgroundColor"))});
    // The button's state changes within the call, so it is checked at once; the page paints later
    // and is polled.
    QVERIFY(view->isHighlightedSelected());
    QTRY_COMPARE(runJs(view->editorView(), background).toString(), QStringLiteral("rgb(255, 204, 0)"));

    // Switched off, the highlight comes off: no colour is painted in its place.
    runJs(view->editorView(), selectAll);
    post(view, {message(QStringLiteral("setBackgroundColor"))});
    QVERIFY(!view->isHighlightedSelected());
    // An empty answer means that no element with a background style is left. The comparison of the
    // whole document after it also rules out an empty wrapper staying behind.
    QTRY_COMPARE(runJs(view->editorView(), background).toString(), QString());
    QTRY_COMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
                 QStringLiteral("<div>mark</div>"));
}

void TestEditor::caretMovesUpdateToolbarState() {
    MyMainView* view = sharedEditor();
    auto& state = app::StateValue::shared();
    // Starts with a stale "boldimage" on both sides of an entry that is not about formatting. When
    // the caret reaches plain text, both copies must go and "keep" must stay.
    state.setSelectedArray(
        {QStringLiteral("boldimage"), QStringLiteral("keep"), QStringLiteral("boldimage")});
    state.setSelectedNotes(editortest::note(
        QStringLiteral("caret"), QStringLiteral("<div><b>strong</b> plain <i><u>both</u></i></div>")));
    QTRY_VERIFY(
        runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString().contains("strong"));

    runJs(view->editorView(), caretIn(QStringLiteral(" plain "), 3));
    QTRY_COMPARE(state.selectedArray(), QStringList{QStringLiteral("keep")});

    // Entries for the formats at the caret are added behind those that stay. Moving on to "both"
    // takes "boldimage" out and adds italic and underline, in that order.
    runJs(view->editorView(), caretIn(QStringLiteral("strong"), 2));
    QTRY_COMPARE(state.selectedArray(), (QStringList{QStringLiteral("keep"), QStringLiteral("boldimage")}));

    runJs(view->editorView(), caretIn(QStringLiteral("both"), 2));
    QTRY_COMPARE(state.selectedArray(), (QStringList{QStringLiteral("keep"), QStringLiteral("italicimage"),
                                                     QStringLiteral("underlineImage")}));
}

void TestEditor::noteStoredNestedTooDeepKeepsEveryWordWhenEdited() {
    // Stored by an older make: <span> nested 20,000 deep. It opens, and a keystroke saves it with
    // every word it held, within the bounds the sanitizer takes.
    const QString deep = QStringLiteral("<div>before</div>") + QStringLiteral("<span>").repeated(20000) +
                         QStringLiteral("deep words") + QStringLiteral("</span>").repeated(20000) +
                         QStringLiteral("<div>after</div>");
    editortest::storeNote(editortest::note(QStringLiteral("deep"), deep));
    MyMainView* view = sharedEditor();
    app::StateValue::shared().setSelectedNotes(editortest::note(QStringLiteral("deep"), deep));
    // "after" is the last text of the note, so once the page gives it back the deep part before it
    // has been taken in too.
    QTRY_VERIFY(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString().contains("after"));
    runJs(view->editorView(), caretAtEnd);
    view->editorView()->setFocus();
    QTest::keyClick(view->editorView()->focusProxy(), Qt::Key_Z);
    // The caret stood behind "after", so the typed letter makes "afterz". Finding it in the store
    // shows that this save, and not the content stored at the start, is the one examined below.
    QTRY_VERIFY(editortest::storedContent(QStringLiteral("deep")).contains(QStringLiteral("afterz")));
    const QString saved = editortest::storedContent(QStringLiteral("deep"));
    QVERIFY(saved.contains(QStringLiteral("before")));
    QVERIFY(saved.contains(QStringLiteral("deep words")));
    QVERIFY(data::HtmlSanitizer::sanitize(saved).isSuccess());
}

void TestEditor::fiveEditsMakeFiveSavesInOrder() {
    // Set before the screen is made, because the screen reads the user when it is created. For the
    // same reason the test needs a screen of its own.
    core::Settings::shared().setUserID(QStringLiteral("user-1"));
    editortest::storeNote(editortest::note(QStringLiteral("five"), QStringLiteral("<div>x</div>")));
    auto view = ownEditor();
    QCOMPARE(view->userId(), QStringLiteral("user-1"));
    QSignalSpy saves(view->saver(), &NoteContentSaver::saveCompleted);
    auto& state = app::StateValue::shared();
    state.setSelectedNotes(editortest::note(QStringLiteral("five"), QStringLiteral("<div>x</div>")));
    // Opening a note is not an edit and must not count as a save; the five expected below are all
    // from typing.
    QCOMPARE(saves.count(), 0);
    QTRY_COMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
                 QStringLiteral("<div>x</div>"));

    runJs(view->editorView(), caretAtEnd);
    view->editorView()->setFocus();
    const QString typed = QStringLiteral("abcde");
    // The short pause lets the page report each letter as an input of its own. Without it several
    // letters could arrive in one report, and five separate saves could not be expected.
    for (const QChar c : typed) {
        QTest::keyClick(view->editorView()->focusProxy(), c.toLatin1());
        QTest::qWait(30);
    }
    QTRY_COMPARE(saves.count(), 5);
    // One save per input event, and no more once the typing is over.
    QTest::qWait(200);
    QCOMPARE(saves.count(), 5);
    // Each save must hold the note as it was after that key. For `i` = 2 the typed part is
    // `typed.left(3)`, so the content is `<div>xabc</div>`; a save out of order, or one holding
    // later text, fails here.
    for (int i = 0; i < 5; ++i) {
        const auto saved = saves.at(i).at(0).value<data::Note>();
        QCOMPARE(saved.id, QStringLiteral("five"));
        QCOMPARE(saved.userId, QStringLiteral("user-1"));
        QCOMPARE(saved.content, QStringLiteral("<div>x%1</div>").arg(typed.left(i + 1)));
    }
    QCOMPARE(editortest::storedContent(QStringLiteral("five")), QStringLiteral("<div>xabcde</div>"));
    // The shared state must follow the edits as well, with the user filled in, so that its copy of
    // the note agrees with the store.
    QCOMPARE(state.selectedNotes().content, QStringLiteral("<div>xabcde</div>"));
    QCOMPARE(state.selectedNotes().userId, QStringLiteral("user-1"));
    // The setting is shared by the whole process, so it is emptied again for the tests that
    // follow.
    core::Settings::shared().setUserID(QString());
}

// "third" has the same content as "second" on purpose. Of the three selections only the middle one
// changes what is shown from one note's content to a different one, so a single save is expected,
// and it is for the newly selected "second". Selecting "first" with no note open makes none.
void TestEditor::selectingAnotherNoteSavesItOnlyWhenContentDiffers() {
    editortest::storeNote(editortest::note(QStringLiteral("first"), QStringLiteral("<div>one</div>")));
    editortest::storeNote(editortest::note(QStringLiteral("second"), QStringLiteral("<div>two</div>")));
    editortest::storeNote(editortest::note(QStringLiteral("third"), QStringLiteral("<div>two</div>")));
    MyMainView* view = sharedEditor();
    QSignalSpy saves(view->saver(), &NoteContentSaver::saveCompleted);
    auto& state = app::StateValue::shared();
    state.setSelectedNotes(editortest::note(QStringLiteral("first"), QStringLiteral("<div>one</div>")));
    state.setSelectedNotes(editortest::note(QStringLiteral("second"), QStringLiteral("<div>two</div>")));
    state.setSelectedNotes(editortest::note(QStringLiteral("third"), QStringLiteral("<div>two</div>")));
    QTRY_COMPARE(saves.count(), 1);
    // A further save could still be on its way when the count reaches 1, so the count is taken
    // again after a pause.
    QTest::qWait(200);
    QCOMPARE(saves.count(), 1);
    QCOMPARE(saves.at(0).at(0).value<data::Note>().id, QStringLiteral("second"));
    QTRY_COMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
                 QStringLiteral("<div>two</div>"));
}

void TestEditor::switchingRightAfterTypingSavesIntoTheTypedNote() {
    editortest::storeNote(editortest::note(QStringLiteral("left"), QStringLiteral("<div>L</div>")));
    editortest::storeNote(editortest::note(QStringLiteral("right"), QStringLiteral("<div>R</div>")));
    MyMainView* view = sharedEditor();
    auto& state = app::StateValue::shared();
    state.setSelectedNotes(editortest::note(QStringLiteral("left"), QStringLiteral("<div>L</div>")));
    QTRY_COMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
                 QStringLiteral("<div>L</div>"));
    runJs(view->editorView(), caretAtEnd);
    view->editorView()->setFocus();
    // Typed into "left", then "right" is opened before the page's report of the typing is in. The
    // key and the next note's loading reach the page on different channels: the key is waited for
    // in the page, so that the loading cannot overtake it on a busy machine.
    QTest::keyClick(view->editorView()->focusProxy(), 'x');
    // Looks at the page's text and not at the store: the point is to switch notes once the page
    // has the key, without waiting for the save it leads to.
    QTRY_COMPARE(
        runJs(view->editorView(), QStringLiteral("document.getElementById('editor').textContent")).toString(),
        QStringLiteral("Lx"));
    state.setSelectedNotes(editortest::note(QStringLiteral("right"), QStringLiteral("<div>R</div>")));
    QTRY_COMPARE(editortest::storedContent(QStringLiteral("left")), QStringLiteral("<div>Lx</div>"));
    QTRY_COMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
                 QStringLiteral("<div>R</div>"));
    // Time for a late report to do harm. Were it credited to the note now selected, "Lx" would
    // turn up in the store under "right" or in the shared state.
    QTest::qWait(200);
    QCOMPARE(editortest::storedContent(QStringLiteral("right")), QStringLiteral("<div>R</div>"));
    QCOMPARE(state.selectedNotes().content, QStringLiteral("<div>R</div>"));

    // Typing into the note shown now goes to it.
    runJs(view->editorView(), caretAtEnd);
    QTest::keyClick(view->editorView()->focusProxy(), 'y');
    QTRY_COMPARE(editortest::storedContent(QStringLiteral("right")), QStringLiteral("<div>Ry</div>"));
}

// Uses a saver directly, without a screen, and hands it saves faster than it can write notes of
// about 2 MiB. Versions in between may be skipped, but the last one must be stored and announced.
void TestEditor::quickEditsOfALargeNoteAreCoalesced() {
    const QString big =
        QStringLiteral("<div>") + QString(2 * 1024 * 1024, QLatin1Char('b')) + QStringLiteral("</div>");
    editortest::storeNote(editortest::note(QStringLiteral("large"), big));
    auto& context = data::LSManager::shared().viewContext();
    // Every write of the note's row leaves one entry in the store's change log.
    const auto writesOfTheNote = [&context] {
        // Counts the log entries of this one row; -1 stands for a query that gave no result, which
        // a count cannot be.
        auto count = context.query(QStringLiteral("SELECT count(*) FROM NoteListChangeLog WHERE noteRowId = "
                                                  "(SELECT rowid FROM NoteListCD WHERE id = 'large')"));
        return count->next() ? count->integer(0) : -1;
    };
    // Taken after the note was stored, so that first write is left out of the difference computed
    // below.
    const qint64 before = writesOfTheNote();
    NoteContentSaver saver;
    QSignalSpy saves(&saver, &NoteContentSaver::saveCompleted);
    QSignalSpy failures(&saver, &NoteContentSaver::saveFailed);
    const int edits = 40;
    QString content = big;
    for (int i = 0; i < edits; ++i) {
        // Position 5 is just behind the opening `<div>`, so each letter goes in front of the
        // earlier ones and every version differs from the one before. After 40 edits the note
        // starts with "nml", since 39 % 26 is 13, the letter "n".
        content.insert(5, QLatin1Char('a' + i % 26));
        saver.save(editortest::note(QStringLiteral("large"), content));
    }
    QTRY_COMPARE_WITH_TIMEOUT(editortest::storedContent(QStringLiteral("large")), content, 30000);
    // The content can be in the store before the saver has done its bookkeeping, so its list of
    // unsaved notes is awaited separately before the signals are counted.
    QTRY_COMPARE(saver.unsavedNotes(), 0);
    QCOMPARE(failures.count(), 0);
    QVERIFY(!saves.isEmpty());
    QCOMPARE(saves.last().at(0).value<data::Note>().content, content);
    // At least one write must have happened, and fewer than the 40 requested; an exact number
    // would depend on the speed of the machine.
    const qint64 writes = writesOfTheNote() - before;
    QVERIFY2(writes >= 1 && writes < edits, qPrintable(QString::number(writes)));
    QVERIFY(saves.count() < edits);
}

void TestEditor::clickClosesSettingsAndActivationFocuses() {
    MyMainView* view = sharedEditor();
    auto& state = app::StateValue::shared();
    state.setSelectedNotes(editortest::note(QStringLiteral("click"), QStringLiteral("<div>text</div>")));
    state.setIsSettingOpen(true);
    QTRY_VERIFY(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString().contains("text"));
    // The click has to land on the web view's inner widget, as a real one does; a click on the
    // outer view would not reach the page.
    QTest::mouseClick(view->editorView()->focusProxy(), Qt::LeftButton, {}, QPoint(40, 30));
    QTRY_VERIFY(!state.isSettingOpen());

    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    // The editor must really have lost the focus first. Otherwise the checks after
    // `applicationBecameActive` could pass on the focus it had from the click.
    QTRY_VERIFY(!view->editorView()->isEditorFocused());
    view->applicationBecameActive();
    QTRY_VERIFY(view->editorView()->isEditorFocused());
    // The widget having the focus is not enough for typing: inside the page the editor element
    // must be the active one too.
    QTRY_VERIFY(runJs(view->editorView(), QStringLiteral("document.activeElement.id === 'editor'")).toBool());
}

void TestEditor::followedLinkIsOpenedOnlyForWebAndMail_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QStringLiteral("https://example.com/page") << true;
    QTest::newRow("http") << QStringLiteral("http://example.com/") << true;
    QTest::newRow("mailto") << QStringLiteral("mailto:me@example.com") << true;
}

// Catches the links in this process, so no browser or mail program starts. Handlers are set for
// file and ftp addresses as well, so such a link would also be caught and counted.
void TestEditor::followedLinkIsOpenedOnlyForWebAndMail() {
    QFETCH(QString, href);
    QFETCH(bool, opened);
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "handle");
    MyMainView* view = sharedEditor();
    app::StateValue::shared().setSelectedNotes(editortest::note(
        QStringLiteral("link"), QStringLiteral("<div><a href=\"%1\">go</a></div>").arg(href)));
    QTRY_VERIFY(runJs(view->editorView(), QStringLiteral("!!document.querySelector('#editor a')")).toBool());
    // Sends the page a click with Ctrl held, made by script, so the test need not know where the
    // link is drawn. It is cancelable, which lets the page's own handler stop the browser from
    // following the link.
    runJs(view->editorView(),
          QStringLiteral("document.querySelector('#editor a').dispatchEvent("
                         "new MouseEvent('click', {bubbles: true, cancelable: true, ctrlKey: true}))"));
    if (opened)
        QTRY_COMPARE(catcher.urls, QList<QUrl>{QUrl(href)});
    // After the first arrival some time is left for a second one, so a link opened twice fails on
    // the count.
    QTest::qWait(100);
    QCOMPARE(catcher.urls.size(), opened ? 1 : 0);
    // URL handlers belong to the whole process; they are taken off so that later tests do not run
    // with them.
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Writes a PNG of one colour and gives its path, or an empty text when it cannot be saved. A
// resolution of 0 or less leaves the image's default. The resolution is set in dots per metre, the
// unit PNG stores: 216 dpi is 216 / 0.0254, about 8504.
QString TestEditor::fixture(const QString& name, QSize pixels, int dotsPerMeter) {
    QImage image(pixels, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200));
    if (dotsPerMeter > 0) {
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    const QString path = m_files.filePath(name);
    if (!image.save(path, "PNG"))
        return {};
    return path;
}

void TestEditor::pictureIsRedrawnAtItsSizeInPoints_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<int>("dotsPerMeter");
    // The expected size is pixels x 72 / (dots per metre x 0.0254), with fractions cut off: 302
    // pixels at 8504 are 100.67 points and give 100, not 101.
    QTest::addColumn<QSize>("points");
    // 216 dpi: 302 x 151 pixels are 100.67 x 50.33 points.
    QTest::newRow("fractional size") << QSize(302, 151) << 8504 << QSize(100, 50);
    // 144 dpi (a high-density picture): half the pixels.
    QTest::newRow("high density") << QSize(200, 100) << 5669 << QSize(100, 50);
    // 2835 dots per metre are 72.009 dpi, which makes 33 pixels 32.996 points. The picture must
    // still keep 33, so simply cutting off the fraction of this result would break the row.
    QTest::newRow("72 dpi") << QSize(33, 17) << 2835 << QSize(33, 17);
    // About 1 dpi would make 2 MiB of pixels a bitmap of gigabytes: enlarged only so far.
    QTest::newRow("tiny dpi") << QSize(40, 20) << 40 << QSize(2834, 1417);
    // One dot per metre would make 40 pixels more than 113,000 points. The longer side is held at
    // 4096 and the other follows the proportions, cut downwards: 2047 here, and 1365 for the tall
    // picture below, where 4096 x 10 / 30 is 1365.33.
    QTest::newRow("tinier dpi capped") << QSize(40, 20) << 1 << QSize(4096, 2047);
    QTest::newRow("tinier dpi capped, tall") << QSize(10, 30) << 2 << QSize(1365, 4096);
}

void TestEditor::pictureIsRedrawnAtItsSizeInPoints() {
    QFETCH(QSize, pixels);
    QFETCH(int, dotsPerMeter);
    QFETCH(QSize, points);
    const QString path = fixture(QStringLiteral("picture.png"), pixels, dotsPerMeter);
    QVERIFY(!path.isEmpty());
    const auto base64 = PictureChooser::pngBase64FromFile(path);
    QVERIFY(base64);
    // The text goes into a data address inside an attribute, so it must be one unbroken line.
    QVERIFY(!base64->contains(QLatin1Char('\n')));
    // Decoding is strict: a character outside the alphabet gives an empty array, which then fails
    // the check for the PNG signature instead of being skipped over.
    const QByteArray png =
        QByteArray::fromBase64(base64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(png.startsWith("\x89PNG"));
    QImage redrawn;
    QVERIFY(redrawn.loadFromData(png, "PNG"));
    QCOMPARE(redrawn.size(), points);
    QVERIFY(redrawn.hasAlphaChannel());
    // The middle pixel must keep the fixture's colour; a blank picture of the right size would
    // pass the size check alone.
    QCOMPARE(redrawn.pixelColor(points.width() / 2, points.height() / 2), QColor(30, 120, 200));
}

// Follows a picture all the way: file, dialog, chooser, toolbar message, page, store. The fixture
// is the 302 x 151 picture at 216 dpi, so the page must show it as 100 x 50.
void TestEditor::chosenPictureIsEmbeddedInTheNote() {
    const QString path = fixture(QStringLiteral("embed.png"), QSize(302, 151), 8504);
    editortest::storeNote(editortest::note(QStringLiteral("pic"), QStringLiteral("<div>pic</div>")));
    MyMainView* view = sharedEditor();
    app::StateValue::shared().setSelectedNotes(
        editortest::note(QStringLiteral("pic"), QStringLiteral("<div>pic</div>")));
    QTRY_VERIFY(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString().contains("pic"));
    runJs(view->editorView(), caretAtEnd);

    PictureChooser chooser;
    // As the window wires it: the chooser's picture goes to the editor.
    connect(&chooser, &PictureChooser::toolbarTapped, view, &MyMainView::handleToolbar);
    chooser.choose();
    QTRY_VERIFY(chooser.dialog() && chooser.dialog()->isVisible());
    QCOMPARE(chooser.dialog()->windowTitle(), QStringLiteral("Select an image"));
    QVERIFY(chooser.dialog()->testOption(QFileDialog::ReadOnly));
    QCOMPARE(chooser.dialog()->fileMode(), QFileDialog::ExistingFile);
    chooser.dialog()->selectFile(path);
    // `accept` is protected in `QFileDialog` but public in `QDialog`, hence the cast. The function
    // is virtual, so the file dialog's own version still runs and reports the chosen file.
    static_cast<QDialog*>(chooser.dialog())->accept();

    const QString image = QStringLiteral("document.querySelector('#editor img')");
    QTRY_VERIFY_WITH_TIMEOUT(runJs(view->editorView(), QStringLiteral("!!") + image).toBool(), 10000);
    // The element exists before its data is decoded, and until then its natural size reads 0; so
    // `complete` is awaited before the size is compared.
    QTRY_VERIFY(runJs(view->editorView(), image + QStringLiteral(".complete")).toBool());
    QCOMPARE(runJs(view->editorView(), image + QStringLiteral(".naturalWidth")).toInt(), 100);
    QCOMPARE(runJs(view->editorView(), image + QStringLiteral(".naturalHeight")).toInt(), 50);
    // The stored note must carry the picture itself as a data address. A link to the chosen file
    // would fail here, and the last check makes sure its path is not stored either.
    static const QRegularExpression embedded(
        QStringLiteral("<img [^>]*src=\"data:image/png;base64,[A-Za-z0-9+/=]+\""));
    QTRY_VERIFY2(embedded.match(editortest::storedContent(QStringLiteral("pic"))).hasMatch(),
                 qPrintable(editortest::storedContent(QStringLiteral("pic")).left(200)));
    QVERIFY(!editortest::storedContent(QStringLiteral("pic")).contains(path));
}

// Covers two ways of getting no picture: the dialog is cancelled, and then a path is handed over
// for which no file was written. Neither may send a message to the editor.
void TestEditor::cancelledPanelSendsNothing() {
    PictureChooser chooser;
    QSignalSpy posts(&chooser, &PictureChooser::toolbarTapped);
    chooser.choose();
    QTRY_VERIFY(chooser.dialog() && chooser.dialog()->isVisible());
    chooser.dialog()->reject();
    QTest::qWait(100);
    chooser.pictureChosen(m_files.filePath(QStringLiteral("missing.png")));
    QCOMPARE(posts.count(), 0);
}

void TestEditor::crashedRendererComesBackWithTheNote() {
    const QString content = QStringLiteral("<div>survives the <b>crash</b></div>");
    editortest::storeNote(editortest::note(QStringLiteral("crash"), content));
    auto view = ownEditor();
    app::StateValue::shared().setSelectedNotes(editortest::note(QStringLiteral("crash"), content));
    RichTextEditorView* editor = view->editorView();
    QTRY_VERIFY(runJs(editor, QStringLiteral("tivraEditor.html()")).toString().contains("survives"));

    const qint64 renderer = editor->page()->renderProcessPid();
    // The number is 0 while the page has no renderer process. It must be checked before the kill,
    // because `kill` with 0 would signal the test's own process group.
    QVERIFY(renderer > 0);
    QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
    // Recovery is awaited in steps: a new process with another number, then the editor page ready
    // in it, then the note back in the page. Asking for the content earlier could meet a page that
    // has not loaded yet.
    QTRY_VERIFY_WITH_TIMEOUT(
        editor->page()->renderProcessPid() > 0 && editor->page()->renderProcessPid() != renderer, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isReady(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(runJs(editor, QStringLiteral("tivraEditor.html()")).toString(), content, 10000);

    // The editor works again: an edit is saved.
    runJs(editor, caretAtEnd);
    // The text is inserted by the browser's own command, which raises an input event as typing
    // does, so the page reports it and the note is saved without needing the keyboard focus.
    runJs(editor, QStringLiteral("document.execCommand('insertText', false, '!')"));
    QTRY_VERIFY_WITH_TIMEOUT(editortest::storedContent(QStringLiteral("crash")).contains("!"), 10000);
}

void TestEditor::answerThatIsNotAnObjectIsAFailure() {
    auto view = ownEditor();
    RichTextEditorView* editor = view->editorView();
    QStringList failures;
    // Takes the place of the screen's own handler, which is why this test does not use the shared
    // screen.
    editor->setScriptFailureHandler(
        [&](const QString& error, const QString& function) { failures << function + ": " + error; });
    editor->callEditor(QStringLiteral("focus"), {});
    editor->callEditor(QStringLiteral("html"), {}); // answers with a text
    // The list must hold exactly this entry, so the earlier call to "focus" has to count as
    // answered, and only the text from "html" as no answer.
    QTRY_COMPARE(failures, QStringList{QStringLiteral("html: the editor page gave no answer")});
}

// The table has the cells a, b in its first row and c, d in its second. The cell's place is
// counted from 0, so "1,0" is c; `rows` is the number of table rows afterwards, 2 when none may be
// added.
void TestEditor::tabMovesBetweenTableCells_data() {
    QTest::addColumn<QString>("start"); // the text of the cell (or line) the caret starts in
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("cell"); // where the caret ends: "row,column", or "none" outside a table
    QTest::addColumn<int>("rows");
    const int tab = Qt::Key_Tab;
    const int back = Qt::Key_Backtab; // Shift+Tab
    QTest::newRow("Tab: next cell") << "a" << QList<int>{tab} << "0,1" << 2;
    QTest::newRow("Tab at a row's end: next row") << "b" << QList<int>{tab} << "1,0" << 2;
    QTest::newRow("Tab twice") << "a" << QList<int>{tab, tab} << "1,0" << 2;
    QTest::newRow("Shift+Tab: previous cell") << "d" << QList<int>{back} << "1,0" << 2;
    QTest::newRow("Shift+Tab at a row's start: previous row") << "c" << QList<int>{back} << "0,1" << 2;
    QTest::newRow("Shift+Tab in the first cell stays") << "a" << QList<int>{back} << "0,0" << 2;
    QTest::newRow("Tab in the last cell: a new row") << "d" << QList<int>{tab} << "2,0" << 3;
    // The first Tab adds row 2 and goes to its first cell, the second goes to "2,1", and the third
    // leaves the last cell again and adds row 3: the caret ends in "3,0" with four rows.
    QTest::newRow("Tab past the new row's end: another") << "d" << QList<int>{tab, tab, tab} << "3,0" << 4;
    QTest::newRow("Tab outside a table: no cell, no row") << "after" << QList<int>{tab} << "none" << 2;
}

void TestEditor::tabMovesBetweenTableCells() {
    QFETCH(QString, start);
    QFETCH(QList<int>, keys);
    QFETCH(QString, cell);
    QFETCH(int, rows);
    const QString html = QStringLiteral("<div>before</div><table><tbody><tr><td>a</td><td>b</td></tr>"
                                        "<tr><td>c</td><td>d</td></tr></tbody></table><div>after</div>");
    const QString id = QStringLiteral("tab-%1").arg(QLatin1String(QTest::currentDataTag()));
    editortest::storeNote(editortest::note(id, html));
    MyMainView* view = sharedEditor();
    app::StateValue::shared().setSelectedNotes(editortest::note(id, html));
    QTRY_COMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(), html);
    QVERIFY(runJs(view->editorView(), caretIn(start, 0)).toBool());
    view->editorView()->setFocus();
    // The keys are sent without waiting in between, so each must move on from where the one before
    // left the caret. Shift goes along with `Qt::Key_Backtab`, as it does when the key is pressed
    // by hand.
    for (const int key : keys)
        QTest::keyClick(view->editorView()->focusProxy(), Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);

    // The selection can start in a text node or, in an empty cell, in an element. Text nodes are
    // replaced by their parent, because `closest` exists only on elements.
    const QString caretCell = QStringLiteral(
        "(() => { let n = getSelection().anchorNode; if (n && n.nodeType !== 1) n = n.parentElement;"
        " const c = n && n.closest('td'); return c ? c.parentElement.rowIndex + ',' + c.cellIndex : 'none'; "
        "})()");
    QTRY_COMPARE(runJs(view->editorView(), caretCell).toString(), cell);
    QCOMPARE(
        runJs(view->editorView(), QStringLiteral("document.querySelectorAll('#editor tr').length")).toInt(),
        rows);
    // Moving between cells is no edit: when no row was added, the document must be the same to the
    // letter, also after a moment for late changes. The steps below are for rows that make the
    // table grow.
    if (rows == 2) {
        QTest::qWait(50);
        QCOMPARE(runJs(view->editorView(), QStringLiteral("tivraEditor.html()")).toString(), html);
        return;
    }
    // A typed letter lands in the new row's first cell, and the note is stored with its new rows,
    // every one of them kept by the sanitizer.
    QTest::keyClick(view->editorView()->focusProxy(), Qt::Key_X);
    QTRY_VERIFY(editortest::storedContent(id).contains(QStringLiteral("<td>x</td>")));
    const QString saved = editortest::storedContent(id);
    QCOMPARE(saved.count(QStringLiteral("<tr>")), rows);
    const core::Result<QString> sanitized = data::HtmlSanitizer::sanitize(saved);
    QVERIFY(sanitized.isSuccess());
    QCOMPARE(sanitized.value().count(QStringLiteral("<tr>")), rows);
    // Two columns in every row: a table grown to three rows must still have six cells after
    // sanitizing, the empty ones included.
    QCOMPARE(sanitized.value().count(QStringLiteral("<td>")), 2 * rows);
}

// Written out in place of QtTest's macro because two things must come before the application: the
// profile, so that settings and store are those of the test, and the shared OpenGL contexts, which
// Qt WebEngine needs set before the application object exists. Locals go in reverse order, so the
// profile outlasts the tests and the application.
int main(int argc, char** argv) {
    ProfileFixture profile;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editor.moc"
