#pragma once

#include <QFrame>

class QLabel;

namespace tivra::ui::home {

/// A strip across the top of the window that tells the user something happened (a damaged store
/// kept aside at start, a change that could not be saved), shown in place of an alert. "Dismiss"
/// hides it.
class NoticeBanner final : public QFrame {
    Q_OBJECT
public:
    explicit NoticeBanner(const QString& text, QWidget* parent = nullptr);
    /// The text shown.
    QString text() const;
    /// Shows `text` (the banner shows again if it was dismissed), or hides the banner for an empty one.
    void setText(const QString& text);

private:
    QLabel* m_label;
};

} // namespace tivra::ui::home
