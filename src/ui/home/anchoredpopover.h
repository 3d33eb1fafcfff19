#pragma once

#include <QFrame>
#include <QPointer>

namespace tivra::ui::home {

/// A small panel that opens next to a widget and closes when the user clicks outside it (a
/// `Qt::Popup`). `dismissed` is emitted whenever it closes, however it was closed, so the owner
/// can clear the flag it is bound to.
class AnchoredPopover : public QFrame {
    Q_OBJECT
public:
    /// Which side of the anchor the popover opens on.
    enum class Side { Below, Above, Trailing };

    explicit AnchoredPopover(QWidget* parent = nullptr);

    /// Opens the popover on `side` of `anchor`, sized `size` (its size hint when empty).
    void showAt(QWidget* anchor, Side side, QSize size = QSize());

signals:
    /// The popover has closed.
    void dismissed();

protected:
    void hideEvent(QHideEvent* event) override;
};

} // namespace tivra::ui::home
