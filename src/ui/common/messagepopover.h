#pragma once

#include "ui/common/popover.h"

class QLabel;

namespace tivra::ui::home {

/// A message popover showing one short text, such as "Note Deleted Successfully". It never takes
/// focus or clicks; its owner shows and closes it.
class MessagePopover final : public Popover {
    Q_OBJECT
public:
    /// A popover showing `text`, belonging to `owner`'s window.
    explicit MessagePopover(const QString& text, QWidget* owner);
    /// The text shown.
    QString text() const;
    /// Shows `text` from now on.
    void setText(const QString& text);

private:
    QLabel* m_label;
};

} // namespace tivra::ui::home
