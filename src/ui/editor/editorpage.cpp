/*
 * Hosts the editor page and decides what it may load, open and log. Every navigation request is
 * judged in acceptNavigationRequest, where m_loaded lets the editor's address through once;
 * reloadEditor clears the flag to allow one more. Link clicks leave as a signal, and console
 * messages go to the log.
 */
#include "ui/editor/editorpage.h"

#include "core/log.h"
#include "ui/editor/logcategories.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace tivra::ui::editor {

QUrl EditorPage::editorUrl() {
    return QUrl(QStringLiteral("qrc:/editor/editor.html"));
}

QWebEngineProfile* EditorPage::makePrivateProfile(QObject* parent) {
    auto* profile = new QWebEngineProfile(parent); // no storage name: off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    return profile;
}

EditorPage::EditorPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // Otherwise a file or link dropped on the page would be treated as a navigation instead of
    // being left to the page.
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
}

bool EditorPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // Tested before the address, so a click is reported even if it points at the editor page
    // itself. Returning false keeps the current document in place.
    if (type == NavigationTypeLinkClicked) {
        emit linkFollowed(url);
        return false;
    }
    // The editor page itself, once; anything else (a refresh, a form, a frame) stays out.
    if (!m_loaded && isMainFrame && url == editorUrl()) {
        // Set when the request is accepted, not when loading ends, so a second request for the
        // same address is refused even while the first is still under way.
        m_loaded = true;
        return true;
    }
    return false;
}

void EditorPage::reloadEditor() {
    // Must come before load(), whose request also passes through acceptNavigationRequest and would
    // be refused with the flag still set.
    m_loaded = false;
    load(editorUrl());
}

QWebEnginePage* EditorPage::createWindow(WebWindowType type) {
    Q_UNUSED(type)
    return nullptr;
}

void EditorPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                          int line, const QString& source) {
    // Every console message goes to the log, never to the terminal. Only the texts raised in our
    // own scripts are written out: a message about the document may quote the note (an address in it).
    const bool ours = source.startsWith(QStringLiteral("qrc:")) && source.endsWith(QStringLiteral(".js"));
    const char* levelName = level == ErrorMessageLevel     ? "error"
                            : level == WarningMessageLevel ? "warning"
                                                           : "info";
    // The message is inserted last, so a "%1" inside it is not taken for a placeholder by a later
    // arg().
    const QString text =
        ours ? QStringLiteral("console %1 %2:%3: %4")
                   .arg(QLatin1String(levelName), source)
                   .arg(line)
                   .arg(message)
             : QStringLiteral("console %1 about the document, text not logged").arg(QLatin1String(levelName));
    core::Log::line(lcEditor(), QStringLiteral("EditorPage"), text);
}

} // namespace tivra::ui::editor
