#pragma once

#include <QFrame>

namespace tivra::ui::home {

/// A small floating panel anchored below or beside a widget, drawn on the panel colour with
/// rounded corners; its children take the theme's text, field and selection colours and follow
/// the appearance live. An interactive popover is a `Qt::Popup`: it takes the input while it is
/// open, and a click outside it or Escape dismisses it and emits `dismissed`, so the owner can
/// clear the flag it is bound to. A message popover only shows a text-like content: it never
/// takes focus or clicks. Closing it from the program (`closeQuietly`) does not emit
/// `dismissed`, so a flag bound to it is not written twice. Subclasses fill in the content.
class Popover : public QFrame {
    Q_OBJECT
public:
    /// `palette` with the roles of the program's popovers and dialogs in the current appearance:
    /// window, fields, buttons, their text and the placeholder text.
    static QPalette themedPalette(QPalette palette);
    enum class Kind { Interactive, Message };
    /// Which side of its anchor the popover opens on.
    enum class Side { Below, Trailing };

    /// An empty popover of `kind` belonging to `owner`'s window.
    explicit Popover(Kind kind, QWidget* owner);

    /// Puts `content` inside, with `margin` around it.
    void setContent(QWidget* content, int margin);
    /// Shows the popover centred below `anchor` (above it when the window has no room below),
    /// inside the anchor's window.
    void showBelow(QWidget* anchor);
    /// Shows the popover on `side` of `anchor` (the other side when the window has no room
    /// there), inside the anchor's window.
    void showAt(QWidget* anchor, Side side);
    /// Hides the popover without emitting `dismissed`.
    void closeQuietly();

signals:
    /// The popover was closed other than by `closeQuietly` (click outside, Escape, `hide`).
    void dismissed();

protected:
    /// A thin horizontal divider in the theme's grey, for the content's layout.
    QFrame* makeDivider();

    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    Kind m_kind;
    bool m_closingQuietly = false;
};

} // namespace tivra::ui::home
