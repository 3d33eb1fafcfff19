// The window over a store that cannot be written: typed text is kept and said to be unsaved, and
// it reaches the file once the store can be written again. The profile lies on a small file
// system of its own (tmpfs), filled up for real, so SQLite fails as it does on a full disk.
#include "app/savestatus.h"
#include "app/statevalue.h"
#include "data/lsmanager.h"
#include "editortesthelpers.h"
#include "ui/common/noticebanner.h"
#include "ui/editor/mymainview.h"
#include "ui/home/noteactions.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace tivra;
using editortest::runJs;

namespace {

const QString caretAtEnd = QStringLiteral(
    "(() => { const e = document.getElementById('editor'); e.focus(); const r = document.createRange();"
    " r.selectNodeContents(e); r.collapse(false); const s = getSelection(); s.removeAllRanges(); "
    "s.addRange(r); return true; })()");

/// The content of note `id` as a fresh connection to the store file reads it.
QString contentInFile(const QString& path, const QString& id) {
    sqlite3* db = nullptr;
    QString content;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT content FROM NoteListCD WHERE id = ?", -1, &statement, nullptr);
        const QByteArray key = id.toUtf8();
        sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            content = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return content;
}

/// Fills the file system of `directory` up with one file; false when it could not.
bool fillUp(const QString& directory) {
    const int fd = ::open(QFile::encodeName(directory + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qint64 written = 0;
    // Large blocks first, then small ones, until not one byte more fits.
    for (const size_t size : {size_t(64 * 1024), size_t(512), size_t(1)}) {
        const QByteArray block(qsizetype(size), 'f');
        ssize_t done = 0;
        while ((done = ::write(fd, block.constData(), size)) > 0)
            written += done;
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full && written > 0;
}

/// The banner of the window that says when changes cannot be saved.
ui::home::NoticeBanner* saveBanner(const QWidget& window) {
    for (auto* candidate : window.findChildren<ui::home::NoticeBanner*>()) {
        if (candidate->property("saveProblems").toBool())
            return candidate;
    }
    return nullptr;
}

} // namespace

class TestSaveFailure : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedTextSurvivesAFullDisk();
    void newNoteThatCannotBeSavedIsShown();
    void keptTextIsWrittenWhenTheWindowCloses();

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
};

void TestSaveFailure::initTestCase() {
    // A file system of 8 MiB that this test alone writes to.
    m_mounted =
        QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=8m", "tmpfs", m_mountPoint.path()}) == 0;
    if (!m_mounted)
        QSKIP("a tmpfs cannot be mounted here (the test needs root and CAP_SYS_ADMIN)");
    qputenv("TIVRA_NOTE_HOME", m_mountPoint.path().toLocal8Bit());
}

void TestSaveFailure::cleanupTestCase() {
    if (m_mounted)
        QProcess::execute("umount", {"-l", m_mountPoint.path()});
}

void TestSaveFailure::typedTextSurvivesAFullDisk() {
    editortest::storeNote(editortest::note(QStringLiteral("kept"), QStringLiteral("<div>Keep</div>")));
    ui::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* editor = window.findChild<ui::editor::MyMainView*>();
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->editorView()->isReady(), 20000);
    ui::home::NoticeBanner* banner = saveBanner(window);
    QVERIFY(banner);
    QVERIFY(!banner->isVisible());

    auto& state = app::StateValue::shared();
    state.setSelectedNotes(editortest::note(QStringLiteral("kept"), QStringLiteral("<div>Keep</div>")));
    QTRY_COMPARE(runJs(editor->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
                 QStringLiteral("<div>Keep</div>"));

    QVERIFY(fillUp(m_mountPoint.path()));
    runJs(editor->editorView(), caretAtEnd);
    editor->editorView()->setFocus();
    for (const char c : QByteArray("XYZ")) {
        QTest::keyClick(editor->editorView()->focusProxy(), c);
        QTest::qWait(20);
    }

    // Said in place, the text kept in the window, nothing of it in the file.
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 10000);
    QVERIFY2(banner->text().startsWith("Your changes could not be saved: the disk"),
             qPrintable(banner->text()));
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(state.selectedNotes().content, QStringLiteral("<div>KeepXYZ</div>"));
    QCOMPARE(runJs(editor->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
             QStringLiteral("<div>KeepXYZ</div>"));
    QCOMPARE(app::SaveStatus::shared().unsavedNotes(), 1);
    const QString store = data::LSManager::storePath();
    QCOMPARE(contentInFile(store, QStringLiteral("kept")), QStringLiteral("<div>Keep</div>"));

    // Space again: the retry stores the text and the banner goes.
    QVERIFY(QFile::remove(m_mountPoint.filePath("filler")));
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 15000);
    QCOMPARE(app::SaveStatus::shared().unsavedNotes(), 0);
    QCOMPARE(contentInFile(store, QStringLiteral("kept")), QStringLiteral("<div>KeepXYZ</div>"));
}

void TestSaveFailure::newNoteThatCannotBeSavedIsShown() {
    ui::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ui::home::NoticeBanner* banner = saveBanner(window);
    QVERIFY(banner);

    QVERIFY(fillUp(m_mountPoint.path()));
    const data::Note note = ui::home::NoteActions::makeNote("Groceries", QString(), QString());
    std::optional<bool> created;
    ui::home::NoteActions::create(note, [&](bool succeeded) { created = succeeded; });
    QTRY_VERIFY(created.has_value());
    QVERIFY(!*created);
    QVERIFY(banner->isVisible());
    QVERIFY2(banner->text().startsWith("The new note could not be saved: the disk"),
             qPrintable(banner->text()));

    // The next action that is saved takes the message away.
    QVERIFY(QFile::remove(m_mountPoint.filePath("filler")));
    created.reset();
    ui::home::NoteActions::create(note, [&](bool succeeded) { created = succeeded; });
    QTRY_VERIFY(created.has_value());
    QVERIFY(*created);
    QVERIFY(!banner->isVisible());
}

void TestSaveFailure::keptTextIsWrittenWhenTheWindowCloses() {
    editortest::storeNote(editortest::note(QStringLiteral("closing"), QStringLiteral("<div>Close</div>")));
    auto window = std::make_unique<ui::MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* editor = window->findChild<ui::editor::MyMainView*>();
    QTRY_VERIFY_WITH_TIMEOUT(editor->editorView()->isReady(), 20000);
    ui::home::NoticeBanner* banner = saveBanner(*window);
    auto& state = app::StateValue::shared();
    state.setSelectedNotes(editortest::note(QStringLiteral("closing"), QStringLiteral("<div>Close</div>")));
    QTRY_COMPARE(runJs(editor->editorView(), QStringLiteral("tivraEditor.html()")).toString(),
                 QStringLiteral("<div>Close</div>"));

    QVERIFY(fillUp(m_mountPoint.path()));
    runJs(editor->editorView(), caretAtEnd);
    editor->editorView()->setFocus();
    QTest::keyClick(editor->editorView()->focusProxy(), 'd');
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 10000);

    // Space again, and the window goes (as at quit) before any retry: the last try writes it.
    QVERIFY(QFile::remove(m_mountPoint.filePath("filler")));
    window.reset();
    QCOMPARE(contentInFile(data::LSManager::storePath(), QStringLiteral("closing")),
             QStringLiteral("<div>Closed</div>"));
    QCOMPARE(app::SaveStatus::shared().unsavedNotes(), 0);
    state.setSelectedNotes({});
}

QTEST_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
