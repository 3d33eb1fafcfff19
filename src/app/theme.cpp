/*
 * Resolves names to colours, fonts and pictures for the light or dark appearance in force. The
 * shared object holds that appearance: it reads it from the application palette when made, and
 * again when the application object gets a palette or theme event, so its first use must come
 * after the QGuiApplication exists. Colours come from one static table. Pictures are SVG resources
 * drawn to the size asked for, the templates among them tinted, and kept in Qt's pixmap cache.
 */
#include "app/theme.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace tivra::app {
namespace {

struct ColorPair {
    QColor light;
    QColor dark;
};

// In each entry the light value comes first and the dark one second, as in ColorPair.
const QHash<QString, ColorPair>& colorTable() {
    // Light and dark values chosen to sit together: a near-white/near-black canvas, panels one
    // step off it, text with strong contrast, and one blue family for the brand gradient. Every
    // colour text is drawn in keeps at least 4.5:1 against the canvas and the panels of its
    // appearance (the grey, the selection blue, the red of destructive choices), and so does the
    // text drawn on the selection blue.
    static const QHash<QString, ColorPair> table{
        {ColorAsset::darkbgcolor, {QColor(0xFF, 0xFF, 0xFF), QColor(0x1C, 0x1C, 0x1E)}},
        {ColorAsset::darkbgcolormain, {QColor(0xF4, 0xF5, 0xF7), QColor(0x2A, 0x2A, 0x2D)}},
        {ColorAsset::textColorBlack, {QColor(0x1D, 0x1D, 0x1F), QColor(0xF2, 0xF2, 0xF7)}},
        {ColorAsset::gray, {QColor(0x6E, 0x6E, 0x73), QColor(0x98, 0x98, 0x9D)}},
        {ColorAsset::isHighlightedBG, {QColor(0xFF, 0xFF, 0xFF), QColor(0xF2, 0xF2, 0xF7)}},
        {ColorAsset::gradientLightBlue, {QColor(0x4F, 0xA3, 0xFF), QColor(0x2F, 0x6F, 0xC9)}},
        {ColorAsset::gradientDarkBlue, {QColor(0x0B, 0x3E, 0x96), QColor(0x08, 0x2B, 0x6B)}},
        {ColorAsset::systemBlue, {QColor(0x00, 0x66, 0xD6), QColor(0x40, 0x9C, 0xFF)}},
        {ColorAsset::selectedText, {QColor(0xFF, 0xFF, 0xFF), QColor(0x1C, 0x1C, 0x1E)}},
        {ColorAsset::destructiveText, {QColor(0xC6, 0x28, 0x28), QColor(0xFF, 0x69, 0x61)}},
        {ColorAsset::systemYellow, {QColor(0xFF, 0xCC, 0x00), QColor(0xFF, 0xD6, 0x0A)}},
        {ColorAsset::systemGreen, {QColor(0x34, 0xC7, 0x59), QColor(0x30, 0xD1, 0x58)}},
        {ColorAsset::successText, {QColor(0x1B, 0x7A, 0x34), QColor(0x30, 0xD1, 0x58)}},
        {ColorAsset::successFill, {QColor(0x1B, 0x7A, 0x34), QColor(0x1E, 0x84, 0x3A)}},
        {ColorAsset::systemRed, {QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x45, 0x3A)}},
        {ColorAsset::errorText, {QColor(0xC6, 0x28, 0x28), QColor(0xFF, 0x69, 0x61)}},
    };
    return table;
}

// Pictures in full colour; every other image is a template.
const QStringList& colourPictures() {
    // A new full-colour SVG has to be listed here, or pixmap() flattens it to a single tint.
    static const QStringList names{QStringLiteral("IconEmptyNote"), QStringLiteral("iconappwithmodespng"),
                                   QStringLiteral("IconTivraWhiteLogo"),
                                   QStringLiteral("ActivationScreenBg")};
    return names;
}

// Puts the name in unchecked; pixmap() calls hasImage() first, which refuses empty names and names
// with a slash.
QString imagePath(const QString& name) {
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// Judges by contrast rather than by a fixed threshold: a window of lightness 30 under text of 240
// is Dark, and equal values count as Light.
Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
               ? Appearance::Dark
               : Appearance::Light;
}

} // namespace

Theme& Theme::shared() {
    // Never deleted, so no destructor runs at exit, when the application object may already be
    // gone.
    static Theme* theme = new Theme;
    return *theme;
}

Theme::Theme() {
    m_appearance = appearanceOf(QGuiApplication::palette());
    qApp->installEventFilter(this);
}

// A filter on the application object sees the events of other objects too, hence the check of the
// receiver. The event is passed on, not consumed.
bool Theme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        updateAppearance();
    return QObject::eventFilter(watched, event);
}

void Theme::updateAppearance() {
    const Appearance now = appearanceOf(QGuiApplication::palette());
    // One switch of the system can bring several palette and theme events; comparing first keeps
    // the signal to one per real change.
    if (now == m_appearance)
        return;
    // Stored before the signal, so that slots calling color() already get the new appearance's
    // values.
    m_appearance = now;
    emit appearanceChanged();
}

QColor Theme::color(const QString& name) {
    return color(name, shared().appearance());
}

QColor Theme::color(const QString& name, Appearance appearance) {
    const auto it = colorTable().constFind(name);
    if (it == colorTable().constEnd())
        return QColor(Qt::magenta);
    return appearance == Appearance::Dark ? it->dark : it->light;
}

QStringList Theme::colorNames() {
    QStringList names = colorTable().keys();
    // QHash keeps no defined order; sorting makes the list the same on every run.
    names.sort();
    return names;
}

QFont Theme::font(FontFace face, int points) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(points);
    switch (face) {
    case FontFace::Regular:
        font.setWeight(QFont::Normal);
        break;
    case FontFace::Medium:
        font.setWeight(QFont::Medium);
        break;
    case FontFace::Bold:
        font.setWeight(QFont::Bold);
        break;
    }
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont Theme::systemFont(int points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(points);
    return font;
}

bool Theme::hasImage(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(imagePath(name));
}

QStringList Theme::imageNames() {
    QStringList names;
    for (const QString& file :
         QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        names << file.chopped(4);
    names.sort();
    return names;
}

bool Theme::isTemplate(const QString& name) {
    // Names that match no image count as templates too; existence is hasImage()'s business.
    return !colourPictures().contains(name);
}

QPixmap Theme::pixmap(const QString& name, QSize size, qreal devicePixelRatio, std::optional<QColor> tint) {
    if (size.isEmpty())
        return {};
    // The lists' rows draw the same few pictures again and again: each is drawn once per size,
    // scale and tint, and kept in Qt's pixmap cache.
    const QColor tintUsed = tint.value_or(color(ColorAsset::textColorBlack));
    // The appearance is not in the key, but the resolved tint is, so a template is drawn afresh
    // after a switch from light to dark. Full-colour pictures put 0 there and share one entry
    // whatever the tint.
    const QString key = QStringLiteral("tivra-theme:%1:%2x%3@%4:%5")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio)
                            .arg(isTemplate(name) ? tintUsed.rgba() : 0);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    if (!hasImage(name))
        return {};
    QSvgRenderer renderer(imagePath(name));
    if (!renderer.isValid())
        return {};
    // Physical pixels: 18x18 at a ratio of 2.0 gives a pixmap of 36x36.
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    pixmap = QPixmap(pixels);
    // A new pixmap's content is undefined, and the tinting below relies on untouched pixels having
    // no alpha.
    pixmap.fill(Qt::transparent);
    QSizeF drawn = QSizeF(renderer.defaultSize());
    if (drawn.isEmpty())
        drawn = QSizeF(pixels);
    // A 24x12 drawing in 36x36 pixels grows to 36x18, and the target below then starts 9 pixels
    // from the top.
    drawn.scale(QSizeF(pixels), Qt::KeepAspectRatio);
    const QRectF target((pixels.width() - drawn.width()) / 2.0, (pixels.height() - drawn.height()) / 2.0,
                        drawn.width(), drawn.height());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    if (isTemplate(name)) {
        // SourceIn keeps the alpha of what was drawn and replaces its colour, so antialiased edges
        // stay smooth and the background stays transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tintUsed);
    }
    painter.end();
    // Set only after painting: with the ratio already in place the painter would work in logical
    // units, and the target, computed in physical pixels, would come out too large.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon Theme::icon(const QString& name, QSize size) {
    QIcon icon;
    // Both renderings take the text colour of this moment; an icon made before a change of
    // appearance keeps its old tint and has to be made again.
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(pixmap(name, size, ratio));
    return icon;
}

} // namespace tivra::app
