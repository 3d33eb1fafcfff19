#pragma once

#include "app/statevalue.h"
#include "core/statement.h"
#include "data/lsmanager.h"
#include "data/notelistcd.h"
#include "ui/editor/mymainview.h"
#include "ui/editor/notecontentsaver.h"
#include "ui/editor/richtexteditorview.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

namespace editortest {

/// Runs a script in the editor page and waits for its result (scripts run in the order sent, so
/// this also waits for every command sent before).
inline QVariant runJs(QWebEngineView* view, const QString& script) {
    QVariant value;
    bool done = false;
    QEventLoop loop;
    view->page()->runJavaScript(script, [&](const QVariant& result) {
        value = result;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    return value;
}

inline tivra::data::Note note(const QString& id, const QString& content) {
    return tivra::data::Note{
        id,      QStringLiteral("Title ") + id, QStringLiteral("2024-05-02 10:00:00 +0000"),
        content, QStringLiteral("quick_notes"), QString()};
}

/// Stores a note in the real local store.
inline void storeNote(const tivra::data::Note& record) {
    auto& context = tivra::data::LSManager::shared().viewContext();
    tivra::core::Error error;
    QVERIFY2(tivra::data::NoteListCD::fromRecord(record).insert(context, &error),
             qPrintable(error.description));
    QVERIFY2(context.save(&error), qPrintable(error.description));
}

/// The stored content of a note.
inline QString storedContent(const QString& id) {
    auto statement = tivra::data::LSManager::shared().viewContext().query(
        QStringLiteral("SELECT content FROM NoteListCD WHERE id = ? ORDER BY rowid LIMIT 1"));
    statement->bind(1, id);
    return statement->next() ? statement->text(0) : QString();
}

/// Clears the shared selection so every test starts from "no note selected".
inline void resetState() {
    auto& state = tivra::app::StateValue::shared();
    state.setSelectedNotes({});
    state.setSelectedArray({});
    state.setIsSettingOpen(false);
}

/// A shown editor screen whose page is loaded.
inline std::unique_ptr<tivra::ui::editor::MyMainView> shownEditor() {
    auto view = std::make_unique<tivra::ui::editor::MyMainView>();
    view->resize(900, 600);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        qWarning("editor window not exposed");
    QTest::qWaitFor([&] { return view->editorView()->isReady(); }, 20000);
    return view;
}

} // namespace editortest
