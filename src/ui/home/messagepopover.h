#pragma once

#include "ui/home/anchoredpopover.h"

class QLabel;

namespace tivra::ui::home {

/// A popover that shows one line of text, such as an input message.
class MessagePopover final : public AnchoredPopover {
    Q_OBJECT
public:
    /// A popover showing `text`.
    explicit MessagePopover(const QString& text, QWidget* parent = nullptr);
    /// The text shown.
    QString text() const;

private:
    QLabel* m_label;
};

} // namespace tivra::ui::home
