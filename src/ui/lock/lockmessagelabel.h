#pragma once

#include <QLabel>

namespace tivra::ui::lock {

/// An error message on a lock screen ("Please enter the correct key", "Invalid Password"): red
/// text in a box of the canvas colour, so that it reads at 4.5:1 or better whatever lies behind it
/// (the lock screens' blue picture) and in both appearances. Empty, it takes no room.
class LockMessageLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LockMessageLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);

    /// Shows `text`; the empty text hides the box.
    void showMessage(const QString& text);

private:
    void applyTheme();
};

} // namespace tivra::ui::lock
