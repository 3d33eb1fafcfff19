#pragma once

#include "ui/formatting/formattingpopover.h"

#include <QPushButton>

namespace tivra::ui::home {

/// The text-style popover: Title, Heading, Subheading, Body, Monostyled, bullet and numbered
/// lists, and "Remove format". Each sends its toolbar messages, then asks to close.
class TextStylePopover final : public FormattingPopover {
    Q_OBJECT
public:
    explicit TextStylePopover(QWidget* parent = nullptr);
    /// The button with this label.
    QPushButton* button(const QString& label) const;

protected:
    void applyTheme() override;
};

} // namespace tivra::ui::home
