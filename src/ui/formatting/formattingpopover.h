#pragma once

#include <QFrame>

namespace tivra::ui::home {

/// A popover of the formatting toolbar: a frameless popup anchored below its button. A click
/// outside closes it; `closed` then tells the owner to clear its flag.
class FormattingPopover : public QFrame {
    Q_OBJECT
public:
    explicit FormattingPopover(QWidget* parent = nullptr);
    /// Shows the popover below `anchor`.
    void showBelow(QWidget* anchor);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
};

} // namespace tivra::ui::home
