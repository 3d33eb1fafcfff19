#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace tivra::ui::home {

/// The borderless icon button of the window toolbar and the formatting toolbar: the named image
/// fitted (proportions kept, letter-boxed) into an 18 × 18 frame; a click runs the action.
/// Templates are tinted with the text colour and follow the appearance. Every button carries a
/// tooltip and an accessible name.
class CustomHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    /// The icon frame, in device-independent pixels.
    static constexpr int iconSize = 18;

    /// A button showing the image `iconImage`, described by `label` (tooltip and accessible name),
    /// running `action` on each click.
    CustomHeaderButton(const QString& iconImage, const QString& label, std::function<void()> action,
                       QWidget* parent = nullptr);

    /// The image shown.
    QString iconImage() const { return m_iconImage; }
    /// Shows another image.
    void setIconImage(const QString& iconImage);
    /// The rectangle the image is drawn into, centred in the button.
    QRect iconRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_iconImage;
    std::function<void()> m_action;
    bool m_hovered = false;
};

} // namespace tivra::ui::home
