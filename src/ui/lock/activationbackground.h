#pragma once

#include <QWidget>

namespace tivra::ui::lock {

/// A panel with the brand picture "ActivationScreenBg" stretched over it (rounded when asked);
/// the lock screens, the first-run card and the set-up frame's branding side stand on it.
/// Text on it is white in both appearances.
class ActivationBackground : public QWidget {
    Q_OBJECT
public:
    explicit ActivationBackground(QWidget* parent = nullptr, qreal cornerRadius = 0);

    /// Paints the picture over the whole of `widget` (from its paint event), rounded when asked.
    static void paintPicture(QWidget* widget, qreal cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_cornerRadius;
};

} // namespace tivra::ui::lock
