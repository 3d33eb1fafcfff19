#pragma once

#include <QFrame>

class QLabel;

namespace tivra::ui::home {

/// A strip across the top of the window that tells the user something happened at start (a
/// damaged store kept aside), shown in place of an alert. "Dismiss" hides it.
class NoticeBanner final : public QFrame {
    Q_OBJECT
public:
    explicit NoticeBanner(const QString& text, QWidget* parent = nullptr);
    /// The text shown.
    QString text() const;

private:
    QLabel* m_label;
};

} // namespace tivra::ui::home
