#pragma once

#include <QLineEdit>

namespace tivra::ui::lock {

/// A masked field that only ever holds up to six decimal digits, whether the user types, pastes or
/// drops text into it: every change is filtered. Drawn as a rounded box with a thin outline.
class PinField final : public QLineEdit {
    Q_OBJECT
public:
    /// The number of digits a field keeps.
    static constexpr int limit = 6;

    explicit PinField(QWidget* parent = nullptr);

    /// Keeps, in order, only the characters in "0123456789", then at most the first `limit`.
    static QString filter(const QString& text);

private:
    void applyTheme();
};

} // namespace tivra::ui::lock
