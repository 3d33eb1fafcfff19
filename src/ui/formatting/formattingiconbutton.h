#pragma once

#include <QKeySequence>
#include <QString>
#include <QToolButton>

#include <functional>

namespace tivra::ui::home {

/// A borderless icon button of the formatting toolbar: its icon scaled to fit 18 × 18 points,
/// a click runs its action.
class FormattingIconButton : public QToolButton {
    Q_OBJECT
public:
    /// The icon's frame, in points.
    static constexpr int iconExtent = 18;
    /// The button around it: room for the selection outline of the toggle buttons.
    static constexpr int buttonExtent = 32;

    /// The icon of an image asset by name, tinted with the text colour of the appearance in force.
    static QIcon assetIcon(const QString& name);

    FormattingIconButton(const QString& iconName, std::function<void()> action, QWidget* parent = nullptr);

    /// The image asset shown.
    QString iconName() const { return m_iconName; }
    /// Shows another image asset.
    void setIconName(const QString& name);
    /// Names the button for its tooltip and for assistive tools ("Bold"); a button with a
    /// `shortcut` is also pressed by it, and its tooltip says so ("Bold (Ctrl+B)").
    void describe(const QString& label, const QKeySequence& shortcut = QKeySequence());

private:
    QString m_iconName;
};

} // namespace tivra::ui::home
