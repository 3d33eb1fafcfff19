#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tivra::app {

/// Names of the colours every view uses. No view spells a literal colour.
namespace ColorAsset {
inline const QString darkbgcolor = QStringLiteral("darkbgcolor"); ///< background of the window's regions
inline const QString darkbgcolormain =
    QStringLiteral("darkbgcolormain");                                  ///< background of panels and popovers
inline const QString textColorBlack = QStringLiteral("textColorBlack"); ///< ordinary text and tinted icons
inline const QString gray = QStringLiteral("gray");                     ///< soft fills (used at 20 % opacity)
inline const QString isHighlightedBG = QStringLiteral("isHighlightedBG"); ///< action text on the lock screens
inline const QString gradientLightBlue =
    QStringLiteral("gradientLightBlue"); ///< one end of the lock gradient
inline const QString gradientDarkBlue =
    QStringLiteral("gradientDarkBlue");                         ///< the other end; "Confirm" button
inline const QString systemBlue = QStringLiteral("systemBlue"); ///< whatever is selected
/// Text and marks drawn on the selection blue.
inline const QString selectedText = QStringLiteral("selectedText");
/// Text of destructive choices ("Remove format"), readable on the panels.
inline const QString destructiveText = QStringLiteral("destructiveText");
inline const QString systemYellow = QStringLiteral("systemYellow");
inline const QString systemGreen = QStringLiteral("systemGreen");
/// Green for text and marks on the canvas and the panels (at least 4.5:1 in both appearances).
inline const QString successText = QStringLiteral("successText");
/// Green to fill a button whose text is white (at least 4.5:1 against it in both appearances).
inline const QString successFill = QStringLiteral("successFill");
inline const QString systemRed = QStringLiteral("systemRed");
/// Red for error messages: at least 4.5:1 against the canvas, the panels and the lock screens'
/// message boxes (which are the canvas colour), in both appearances.
inline const QString errorText = QStringLiteral("errorText");
} // namespace ColorAsset

/// The three faces of Inter the window uses.
enum class FontFace { Regular, Medium, Bold };

/// The system appearance the colours are chosen for.
enum class Appearance { Light, Dark };

/// The window's visual vocabulary: Inter at fixed sizes, named colours with a light and a dark
/// value, and named SVG images from the ":/icons" resource. The appearance follows the system's
/// palette live: when it turns dark or light, `appearanceChanged` is emitted once and every
/// colour read afterwards belongs to the new appearance. Main thread only.
class Theme final : public QObject {
    Q_OBJECT
public:
    /// The shared theme, created on first use (needs a QGuiApplication).
    static Theme& shared();

    /// The appearance in force, derived from the application palette's window colour.
    Appearance appearance() const { return m_appearance; }

    /// The colour called `name` in the current appearance; an unknown name gives magenta.
    static QColor color(const QString& name);
    /// The colour called `name` in `appearance`; an unknown name gives magenta.
    static QColor color(const QString& name, Appearance appearance);
    /// Every colour name the theme knows.
    static QStringList colorNames();

    /// Inter in `face` at `points` (one point is one device-independent pixel).
    static QFont font(FontFace face, int points);
    /// The platform's own font at `points` ("caption-2" is 11, "title-3" is 20).
    static QFont systemFont(int points);

    /// True when an image called `name` is in the resource.
    static bool hasImage(const QString& name);
    /// Every image name the theme knows.
    static QStringList imageNames();
    /// True for monochrome images drawn as templates: they take the colour of the text beside them.
    static bool isTemplate(const QString& name);
    /// The image `name` drawn into `size` (logical pixels) at `devicePixelRatio`, scaled to fit
    /// with its proportions kept and centred (letter-boxed, never cropped). Templates are tinted
    /// with `tint`, or with "textColorBlack" when no tint is given. Unknown names give a null pixmap.
    static QPixmap pixmap(const QString& name, QSize size, qreal devicePixelRatio = 1.0,
                          std::optional<QColor> tint = std::nullopt);
    /// The image `name` as an icon (templates tinted with "textColorBlack").
    static QIcon icon(const QString& name, QSize size = QSize(18, 18));

signals:
    /// The system switched between light and dark.
    void appearanceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Theme();
    void updateAppearance();

    Appearance m_appearance = Appearance::Light;
};

} // namespace tivra::app
