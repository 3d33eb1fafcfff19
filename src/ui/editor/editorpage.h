#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace tivra::ui::editor {

/// The web page that hosts the editor: it loads the editor page from the resources once and then
/// refuses every further navigation. Followed links are reported instead of loaded, and no
/// window is ever opened.
class EditorPage final : public QWebEnginePage {
    Q_OBJECT
public:
    /// The editor page inside the resources.
    static QUrl editorUrl();
    /// Loads the editor page again (after its renderer process ended): the one navigation
    /// allowed besides the first load.
    void reloadEditor();

    /// A private, in-memory profile (nothing of a note is written to disk) for editor pages.
    /// It must outlive every page made on it.
    static QWebEngineProfile* makePrivateProfile(QObject* parent);

    /// A page on `profile` (see makePrivateProfile).
    explicit EditorPage(QWebEngineProfile* profile, QObject* parent = nullptr);

signals:
    /// The user followed a link; it was not loaded.
    void linkFollowed(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    bool m_loaded = false;
};

} // namespace tivra::ui::editor
