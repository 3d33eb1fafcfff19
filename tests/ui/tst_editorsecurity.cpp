/*
 * Drives one live editor page in a Qt WebEngine view with hostile, shared and very deep HTML, then
 * checks what the page holds. The first test goes the whole way: it stores and selects a note,
 * provokes its markup, types into the page and compares the saved HTML with the store. The other
 * two skip notes and hand HTML straight to the page's script, then read back its cleaned form. The
 * view and the URL catcher live as long as the test object, so the rows share both. Qt Test runs
 * the one-time setup first, then the reset before every row.
 */
#include "common/profilefixture.h"
#include "common/sanitizervectors.h"
#include "data/htmlsanitizer.h"
#include "editortesthelpers.h"
#include "ui/editor/editorpage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace tivra;
using namespace tivra::ui::editor;
using editortest::runJs;

/// Catches anything a note manages to hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Nothing here empties this list between rows, so a URL caught in one row also fails the rows
    // of the first test that follow it.
    QList<QUrl> urls;
public slots:
    // Invoked by name through the meta-object system, so it has to stay a slot called "handle"
    // that takes a single QUrl.
    void handle(const QUrl& url) { urls << url; }
};

/// Classic XSS vectors loaded as note content. Each would, if it ran, set the page's title to
/// "pwned" or load a page. None may run, and none may survive into the saved HTML.
class TestEditorSecurity : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void noteScriptsNeverRunNorReachTheStore_data();
    void noteScriptsNeverRunNorReachTheStore();
    void sharedSanitizerVectors_data();
    void sharedSanitizerVectors();
    void deepMarkupOpensWithEveryWord_data();
    void deepMarkupOpensWithEveryWord();

private:
    std::unique_ptr<MyMainView> m_view;
    UrlCatcher m_catcher;
};

void TestEditorSecurity::initTestCase() {
    // Once a scheme has a handler, QDesktopServices::openUrl calls it instead of starting an
    // outside program. A leaked link is therefore recorded and opens nothing on the machine
    // running the tests. A scheme left out of this list would go unrecorded.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "data"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "handle");
    m_view = editortest::shownEditor();
    QVERIFY(m_view->editorView()->isReady());
}

// Qt Test calls this before each data row, not just once per test function.
void TestEditorSecurity::init() {
    editortest::resetState();
}

void TestEditorSecurity::noteScriptsNeverRunNorReachTheStore_data() {
    QTest::addColumn<QString>("html");
    const char* pwn = "document.title='pwned'";
    // Takes the finished HTML, because most rows put the script into %1 with arg() and a few have
    // nothing to fill in.
    auto row = [](const char* name, const QString& html) { QTest::newRow(name) << html; };
    row("script element", QStringLiteral("<script>%1</script>").arg(pwn));
    row("script with src", QStringLiteral("<script src=\"data:text/javascript,%1\"></script>").arg(pwn));
    row("img onerror", QStringLiteral("<img src=x onerror=\"%1\">").arg(pwn));
    row("body onload", QStringLiteral("<body onload=\"%1\">").arg(pwn));
    row("div onmouseover",
        QStringLiteral("<div onmouseover=\"%1\" style=\"height:500px\">hover</div>").arg(pwn));
    row("autofocus onfocus", QStringLiteral("<input autofocus onfocus=\"%1\">").arg(pwn));
    row("details ontoggle",
        QStringLiteral("<details open ontoggle=\"%1\"><summary>s</summary></details>").arg(pwn));
    row("javascript link", QStringLiteral("<a href=\"javascript:%1\">click</a>").arg(pwn));
    row("javascript link, entity-encoded",
        QStringLiteral("<a href=\"jav&#x09;ascript&#58;document.title='pwned'\">click</a>"));
    row("data html link",
        QStringLiteral("<a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">d</a>"));
    row("svg onload", QStringLiteral("<svg onload=\"%1\"><circle r=\"5\"/></svg>").arg(pwn));
    row("svg script", QStringLiteral("<svg><script>%1</script></svg>").arg(pwn));
    // Script in a frame has its own document, so the payload goes through parent to reach the
    // title the test watches: parent.document.title='pwned'.
    row("iframe srcdoc", QStringLiteral("<iframe srcdoc=\"<script>parent.%1</script>\"></iframe>").arg(pwn));
    row("iframe javascript", QStringLiteral("<iframe src=\"javascript:parent.%1\"></iframe>").arg(pwn));
    row("object data",
        QStringLiteral("<object data=\"data:text/html,<script>%1</script>\"></object>").arg(pwn));
    row("embed", QStringLiteral("<embed src=\"javascript:%1\">").arg(pwn));
    row("meta refresh",
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=https://example.com/\">"));
    row("meta refresh javascript",
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=javascript:%1\">").arg(pwn));
    row("style expression", QStringLiteral("<div style=\"width: expression(%1)\">x</div>").arg(pwn));
    row("style url javascript",
        QStringLiteral("<div style=\"background:url(javascript:%1)\">x</div>").arg(pwn));
    row("style element", QStringLiteral("<style>@import 'https://example.com/x.css';</style>"));
    row("form action", QStringLiteral("<form action=\"javascript:%1\"><button>go</button></form>").arg(pwn));
    row("base href", QStringLiteral("<base href=\"javascript:%1//\"><a href=\"/x\">x</a>").arg(pwn));
    row("remote image", QStringLiteral("<img src=\"https://example.com/track.png\">"));
    row("svg image data", QStringLiteral("<img src=\"data:image/svg+xml,<svg onload='%1'/>\">").arg(pwn));
    row("math href", QStringLiteral("<math><mtext><a href=\"javascript:%1\">m</a></mtext></math>").arg(pwn));
    // With scripting on, noscript content is raw text that ends at the first closing tag, so the
    // img becomes a real element. With scripting off, the same characters are just the value of
    // the title attribute. A sanitizer that parses in one mode and inserts in the other would miss
    // the image.
    row("mutation via noscript",
        QStringLiteral("<noscript><p title=\"</noscript><img src=x onerror=%1>\">").arg(pwn));
    row("template", QStringLiteral("<template><img src=x onerror=\"%1\"></template>").arg(pwn));
}

void TestEditorSecurity::noteScriptsNeverRunNorReachTheStore() {
    QFETCH(QString, html);
    // The row's tag makes the id distinct, for example "xss-svg onload", so the stored content
    // read back later belongs to this row.
    const QString id = QStringLiteral("xss-%1").arg(QTest::currentDataTag());
    // The harmless tail shows that the note has loaded, and later that cleaning removed the vector
    // without dropping the text after it.
    const QString content = html + QStringLiteral("<div><b>safe</b></div>");
    editortest::storeNote(editortest::note(id, content));
    // Attached before the note is selected, so no save after that point can be missed.
    QSignalSpy saves(m_view->saver(), &NoteContentSaver::saveCompleted);
    auto& state = app::StateValue::shared();
    state.setSelectedNotes(editortest::note(id, content));
    QWebEngineView* web = m_view->editorView();
    QTRY_VERIFY(runJs(web, QStringLiteral("tivraEditor.html()")).toString().contains(QStringLiteral("safe")));

    // Give anything that could fire the chance to: hover, focus, click every link and element.
    QTest::mouseMove(web->focusProxy(), QPoint(60, 40));
    runJs(web, QStringLiteral("document.querySelectorAll('#editor *').forEach(n => {"
                              " n.dispatchEvent(new MouseEvent('mouseover', {bubbles: true}));"
                              " n.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, "
                              "ctrlKey: true})); })"));
    // Load errors and timers fire asynchronously. Without this pause, the checks below could pass
    // before a handler had its chance to run.
    QTest::qWait(300);
    QCOMPARE(runJs(web, QStringLiteral("document.title === 'pwned'")).toBool(), false);
    // A refresh, form or link that navigated would change the view's address even if the title
    // stayed the same.
    QVERIFY(web->url() == EditorPage::editorUrl());
    // value(0) yields an empty QUrl for an empty list, where at(0) would assert while the message
    // is being built.
    QVERIFY2(m_catcher.urls.isEmpty(), qPrintable(m_catcher.urls.value(0).toString()));
    QCOMPARE(runJs(web, QStringLiteral(
                            "document.getElementById('editor').querySelectorAll("
                            "'iframe, script, object, embed, meta, svg, math, style, base, form').length"))
                 .toInt(),
             0);
    // Counts the whole document, unlike the check above, which looks only inside the editor. The
    // number has to follow any change to the page's own script elements.
    QCOMPARE(runJs(web, QStringLiteral("document.querySelectorAll('script').length")).toInt(),
             4); // the page's own

    // An edit saves the document: the saved HTML holds none of the vector.
    runJs(web, QStringLiteral("(() => { const e = document.getElementById('editor'); e.focus();"
                              " const r = document.createRange(); r.selectNodeContents(e); r.collapse(false);"
                              " getSelection().removeAllRanges(); getSelection().addRange(r);"
                              " document.execCommand('insertText', false, '!'); })()"));
    QTRY_VERIFY(saves.count() >= 1);
    // Lower-casing lets the lower-case list below catch any spelling. The check after it stops
    // before the closing tag because the typed "!" may land inside the bold element, as in
    // "<b>safe!</b>".
    const QString saved = saves.last().at(0).value<data::Note>().content.toLower();
    QVERIFY2(saved.contains(QStringLiteral("<b>safe")), qPrintable(saved));
    QCOMPARE(editortest::storedContent(id).toLower(), saved);
    // Matched against the whole saved text, visible words included, so a new row's text must not
    // contain any of these pieces by chance. The space in " on" makes it match event attributes
    // such as " onerror=".
    const QStringList forbidden{"<script",
                                " on",
                                "javascript",
                                "data:text",
                                "<iframe",
                                "<svg",
                                "<math",
                                "<meta",
                                "<object",
                                "<embed",
                                "<style",
                                "<form",
                                "<base",
                                "<input",
                                "expression(",
                                "url(",
                                "srcdoc",
                                "pwned",
                                "https://example.com/track"};
    for (const QString& piece : forbidden)
        QVERIFY2(!saved.contains(piece),
                 qPrintable(QStringLiteral("saved HTML holds \"%1\": %2").arg(piece, saved)));
}

void TestEditorSecurity::sharedSanitizerVectors_data() {
    // The macro must expand to a string literal for QStringLiteral. The rows have to supply the
    // columns input, present and absent, which the test fetches by name.
    sanitizervectors::addRows(QStringLiteral(TIVRA_SANITIZER_VECTORS));
}

void TestEditorSecurity::sharedSanitizerVectors() {
    // The vectors of the program's own sanitizer (tests/data/tst_htmlsanitizer.cpp), through the page's.
    QFETCH(QString, input);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QWebEngineView* web = m_view->editorView();
    // JSON escapes quotes, backslashes and line breaks, so the input can stand inside a script as
    // a literal. QJsonDocument takes only an array or object at the top, hence the one-element
    // array and the [0]: a"b is passed as ["a\"b"][0].
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray{input}).toJson(QJsonDocument::Compact));
    runJs(web, QStringLiteral("tivraEditor.setHtml(%1[0])").arg(json));
    const QString clean = runJs(web, QStringLiteral("tivraEditor.html()")).toString();
    for (const QString& text : present)
        QVERIFY2(clean.contains(text), qPrintable(QStringLiteral("missing %1 in %2").arg(text, clean)));
    for (const QString& text : absent)
        QVERIFY2(!clean.contains(text), qPrintable(QStringLiteral("kept %1 in %2").arg(text, clean)));
}

void TestEditorSecurity::deepMarkupOpensWithEveryWord_data() {
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("spansKept");
    const int bound = data::HtmlSanitizer::maxDepth;
    // Each row gives the nesting put in and the spans expected back: the bound itself loses
    // nothing, one more loses one span, and 20,000 shrinks to the bound.
    QTest::newRow("at the bound") << bound << bound;
    QTest::newRow("one past the bound") << bound + 1 << bound;
    QTest::newRow("20,000 deep") << 20000 << bound;
}

void TestEditorSecurity::deepMarkupOpensWithEveryWord() {
    // A note stored nested past the bound (by an older make) opens with every word it holds, and
    // what the page then reports is markup the program's sanitizer takes.
    QFETCH(int, levels);
    QFETCH(int, spansKept);
    // The depth listed for the allow list has to match the constant the rows are built from. A
    // missing entry would read as 0.
    QCOMPARE(data::HtmlSanitizer::allowList().value(QStringLiteral("maxDepth")).toInt(),
             data::HtmlSanitizer::maxDepth);
    // For 2 levels this gives <div>before</div><span><span>deep
    // <b>words</b></span></span><div>after</div>, with words before, inside and after the nesting.
    const QString html = QStringLiteral("<div>before</div>") + QStringLiteral("<span>").repeated(levels) +
                         QStringLiteral("deep <b>words</b>") + QStringLiteral("</span>").repeated(levels) +
                         QStringLiteral("<div>after</div>");
    QWebEngineView* web = m_view->editorView();
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray{html}).toJson(QJsonDocument::Compact));
    runJs(web, QStringLiteral("tivraEditor.setHtml(%1[0])").arg(json));
    const QString shown = runJs(web, QStringLiteral("tivraEditor.html()")).toString();
    for (const char* word : {"before", "deep", "words", "after"})
        QVERIFY2(shown.contains(QLatin1String(word)), qPrintable(shown.right(300)));
    // Counts only bare opening tags; a span written back with an attribute would not match.
    QCOMPARE(int(shown.count(QStringLiteral("<span>"))), spansKept);
    const core::Result<QString> clean = data::HtmlSanitizer::sanitize(shown);
    // The conditional keeps error() from being called on a successful result when the message is
    // built.
    QVERIFY2(clean.isSuccess(), qPrintable(clean.isSuccess() ? QString() : clean.error().description));
}

// Order matters here. The sharing attribute must be set before the application object exists, and
// reverse destruction takes down the test with its view first, then the application, then the
// profile.
int main(int argc, char** argv) {
    ProfileFixture profile;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestEditorSecurity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorsecurity.moc"
