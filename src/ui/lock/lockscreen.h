#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tivra::ui::lock {

/// What every lock screen shares: the brand picture behind it when it stands on one, the reaction
/// to the appearance (each screen's `applyTheme` runs again at every change between light and
/// dark), and the parts the screens build alike: the application's icon, a column centred on the
/// picture, buttons that Return presses while they have the focus, white links on the picture and
/// the filled buttons' style. Each screen keeps its own texts, fields, layout and behaviour.
class LockScreen : public QWidget {
    Q_OBJECT
public:
    /// What the screen stands on.
    enum class Backdrop {
        None,    ///< its own parts paint everything
        Picture, ///< the brand picture "ActivationScreenBg" over the whole screen, text on it white
    };

protected:
    explicit LockScreen(QWidget* parent, Backdrop backdrop = Backdrop::None);

    /// Colours the screen's own parts for the appearance in force. Run again at every change of
    /// appearance; each screen runs it once at the end of its constructor. A screen built on
    /// another runs that one's first.
    virtual void applyTheme() {}

    void paintEvent(QPaintEvent* event) override;

    /// A column of the screen's content, centred vertically on it, with `spacing` between its
    /// items (the style's spacing when negative). Made once, as the screen's layout.
    QVBoxLayout* centredColumn(int spacing = -1);
    /// The application's icon, `side` points square.
    QLabel* makeAppIcon(int side);
    /// A button in `font` under the pointing hand, that Return presses while it has the focus.
    QPushButton* makeButton(const QString& text, const QFont& font);
    /// A link on the picture: `font` underlined, white in both appearances with a dotted ring
    /// around it while it has the focus, `padding` points around its text.
    QPushButton* makeLinkButton(const QString& text, QFont font, int padding = 0);
    /// The style of a filled button: `text` on `fill` with rounded corners and `padding` (as a
    /// style sheet gives it), a ring in `focus` while it has the focus, and `disabledFill` (when
    /// given) while it is disabled.
    static QString filledButtonStyle(const QColor& text, const QColor& fill, const QString& padding,
                                     const QColor& focus, const std::optional<QColor>& disabledFill = {});

private:
    Backdrop m_backdrop;
};

} // namespace tivra::ui::lock
