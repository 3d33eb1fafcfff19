#pragma once

#include "ui/editor/toolbarmessage.h"

#include <QFrame>

namespace tivra::ui::home {

/// A popover of the formatting toolbar: a frameless popup anchored below its button, inside the
/// window, on the panel colour with the theme's text colours (following the appearance live). A
/// click outside closes it; `closed` then tells the owner to clear its flag.
class FormattingPopover : public QFrame {
    Q_OBJECT
public:
    explicit FormattingPopover(QWidget* parent = nullptr);
    /// Shows the popover below `anchor` (above it when the window has no room below), inside the
    /// anchor's window.
    void showBelow(QWidget* anchor);

signals:
    void closed();
    /// A command for the editor was chosen.
    void toolbarTapped(const tivra::ui::editor::ToolbarMessage& message);

protected:
    void hideEvent(QHideEvent* event) override;
    /// Recolours what the popover draws itself; called when the appearance changes.
    virtual void applyTheme();
};

} // namespace tivra::ui::home
