#pragma once

#include <QFrame>
#include <QPointer>

namespace tivra::ui::home {

/// A small floating panel anchored below a widget. An interactive popover takes the input while
/// it is open; a click outside it or Escape dismisses it and emits `dismissed`. A message
/// popover only shows a text-like content: it never takes focus or clicks. Closing it from the
/// program (`close`) does not emit `dismissed`, so a flag bound to it is not written twice.
class Popover final : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Interactive, Message };

    /// An empty popover of `kind` belonging to `owner`'s window.
    explicit Popover(Kind kind, QWidget* owner);

    /// Puts `content` inside, with `margin` around it.
    void setContent(QWidget* content, int margin);
    /// Shows the popover centred below `anchor` (kept on the anchor's screen).
    void showBelow(QWidget* anchor);
    /// Hides the popover without emitting `dismissed`.
    void closeQuietly();

signals:
    /// The user dismissed the popover (click outside, Escape).
    void dismissed();

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    bool m_closingQuietly = false;
};

} // namespace tivra::ui::home
