/*
 * Fills a region with one named theme colour and centres its name over it. Colours are resolved
 * into the palette once on construction and again on each appearance change, since a palette
 * stores finished colours and would otherwise keep the old ones.
 */
#include "ui/common/regionplaceholder.h"

#include "app/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

RegionPlaceholder::RegionPlaceholder(const QString& name, const QString& background, QWidget* parent)
    : QWidget(parent), m_background(background), m_label(new QLabel(name, this)) {
    setObjectName(name);
    setAutoFillBackground(true);
    auto* box = new QVBoxLayout(this);
    m_label->setFont(Theme::font(FontFace::Medium, 14));
    m_label->setAlignment(Qt::AlignCenter);
    box->addWidget(m_label);
    applyTheme();
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &RegionPlaceholder::applyTheme);
}

void RegionPlaceholder::applyTheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::color(m_background));
    QColor muted = Theme::color(ColorAsset::gray);
    muted.setAlphaF(0.7);
    // The label sets no palette of its own, so it inherits this text colour from the parent.
    palette.setColor(QPalette::WindowText, muted);
    setPalette(palette);
}

} // namespace tivra::ui::home
