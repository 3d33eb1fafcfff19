#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

namespace tivra::ui::editor {

/// The object the editor page talks to over the web channel. It only turns the page's calls into
/// signals; the page is untrusted territory, so every argument is plain data.
class EditorBridge final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The page has loaded its scripts and connected the channel.
    Q_INVOKABLE void pageReady();
    /// The user changed the document loaded as `generation`; `html` is its sanitized HTML.
    Q_INVOKABLE void contentChanged(const QString& html, int generation);
    /// The selection moved or its attributes changed; the rectangle is the caret's, in page pixels.
    Q_INVOKABLE void selectionChanged(bool bold, bool italic, bool underline, bool strikethrough, double x,
                                      double y, double width, double height);
    /// The user followed a link in the document.
    Q_INVOKABLE void linkFollowed(const QString& url);
    /// The user clicked in the document.
    Q_INVOKABLE void clicked();

signals:
    void ready();
    void htmlEdited(const QString& html, int generation);
    void selectionReported(bool bold, bool italic, bool underline, bool strikethrough, const QRectF& caret);
    void linkActivated(const QString& url);
    void documentClicked();
};

} // namespace tivra::ui::editor
