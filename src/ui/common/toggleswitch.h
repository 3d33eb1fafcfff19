#pragma once

#include <QAbstractButton>

namespace tivra::ui::settings {

/// An on/off switch: a rounded track, filled with its tint while on and grey while off, with a
/// round knob at the side of its state. Checkable; clicking or Space flips it.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    /// A switch tinted with the colour called `tint` while on, described by `accessibleName`.
    ToggleSwitch(const QString& tint, const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_tint;
};

} // namespace tivra::ui::settings
