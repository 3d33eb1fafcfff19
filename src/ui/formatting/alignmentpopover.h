#pragma once

#include "ui/formatting/formattingpopover.h"

#include <QToolButton>

namespace tivra::ui::home {

/// The alignment popover: left, right, centre and justified. A choice reports its image asset,
/// sends the matching justify command and asks to close.
class AlignmentPopover final : public FormattingPopover {
    Q_OBJECT
public:
    explicit AlignmentPopover(QWidget* parent = nullptr);
    /// The button showing this image asset.
    QToolButton* button(const QString& imageName) const;

signals:
    void alignmentChosen(const QString& imageName);
};

} // namespace tivra::ui::home
