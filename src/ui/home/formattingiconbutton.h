#pragma once

#include <QString>
#include <QToolButton>

#include <functional>

namespace tivra::ui::home {

/// A borderless icon button of the formatting toolbar: its icon scaled to fit 18 × 18 points,
/// a click runs its action.
class FormattingIconButton : public QToolButton {
    Q_OBJECT
public:
    /// The icon of an image asset by name, tinted with the text colour of the appearance in force.
    static QIcon assetIcon(const QString& name);

    FormattingIconButton(const QString& iconName, std::function<void()> action, QWidget* parent = nullptr);

    /// The image asset shown.
    QString iconName() const { return m_iconName; }
    /// Shows another image asset.
    void setIconName(const QString& name);

private:
    QString m_iconName;
};

} // namespace tivra::ui::home
