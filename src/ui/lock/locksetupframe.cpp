/*
 * Lays out a branding side and a form side in one row and keeps the product line's font in step
 * with the space it has. Derived screens fill the form through form(), addHeading and makeLabel.
 * Resizes of the branding side arrive at eventFilter, which has fitProductLine choose the font
 * size, while applyTheme colours the form column through its palette.
 */
#include "ui/lock/locksetupframe.h"

#include "app/theme.h"
#include "ui/lock/activationbackground.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
constexpr int brandingShare = 6;
constexpr int formShare = 4;
constexpr int formHorizontalPadding = 50;
constexpr int formVerticalPadding = 40;
constexpr QMargins brandingMargins(48, 60, 32, 32);
constexpr int brandingSpacing = 24;
/// The logo row above the product line: the 40-point logo beside "Tivra Note".
constexpr int logoRowHeight = 44;

// White is set in the label's own palette, so it holds even when an ancestor's text colour changes
// with the appearance.
QLabel* whiteLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}
} // namespace

LockSetupFrame::LockSetupFrame(QWidget* parent) : LockScreen(parent), m_formColumn(new QWidget(this)) {
    auto* branding = new ActivationBackground(this);
    branding->setObjectName(QStringLiteral("LockBranding"));
    auto* brandColumn = new QVBoxLayout(branding);
    brandColumn->setContentsMargins(brandingMargins);
    brandColumn->setSpacing(brandingSpacing);
    auto* logoRow = new QHBoxLayout;
    auto* logo = new QLabel(branding);
    logo->setPixmap(Theme::pixmap(QStringLiteral("IconTivraWhiteLogo"), QSize(40, 40), devicePixelRatioF()));
    logoRow->addWidget(logo);
    logoRow->addWidget(whiteLabel(QStringLiteral("Tivra Note"), Theme::font(FontFace::Medium, 28), branding),
                       1);
    brandColumn->addLayout(logoRow);
    m_branding = branding;
    m_productLine =
        whiteLabel(QStringLiteral("Tivra Note is a versatile and secure writing app that adjusts to "
                                  "match your unique thought process"),
                   Theme::font(FontFace::Medium, 40), branding);
    // Its height follows the size it is given, not the other way round.
    m_productLine->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_productLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The fit depends on the size the layout gives the branding side, so that widget's own resize
    // is watched. Both m_branding and m_productLine must be set by now, because fitProductLine
    // dereferences them.
    branding->installEventFilter(this);
    brandColumn->addWidget(m_productLine, 1);

    m_formColumn->setObjectName(QStringLiteral("LockForm"));
    // Makes Qt fill the column with the palette's Window colour, which applyTheme sets; without it
    // that colour would not be painted.
    m_formColumn->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(m_formColumn);
    outer->setContentsMargins(formHorizontalPadding, formVerticalPadding, formHorizontalPadding,
                              formVerticalPadding);
    // The stretches surround m_form rather than sit inside it, so whatever a screen adds later
    // stays between them and remains centred.
    outer->addStretch(1);
    m_form = new QVBoxLayout;
    m_form->setSpacing(8);
    outer->addLayout(m_form);
    outer->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The shares act as stretch factors: a row 1000 wide splits into 600 and 400 as long as the
    // minimum sizes allow it.
    row->addWidget(branding, brandingShare);
    row->addWidget(m_formColumn, formShare);

    // Virtual calls made in a constructor stop at the class being built, and the qualified name
    // makes that plain. Derived screens colour their own parts afterwards.
    LockSetupFrame::applyTheme();
}

bool LockSetupFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_branding && event->type() == QEvent::Resize)
        fitProductLine();
    // The resize is only observed; passing the event on lets the branding side handle it as usual.
    return LockScreen::eventFilter(watched, event);
}

void LockSetupFrame::fitProductLine() {
    // Inter-Medium 40 where the sheet has room; smaller in a small window, so that the whole line
    // shows rather than being cut at the bottom.
    const int width = m_branding->width() - brandingMargins.left() - brandingMargins.right();
    // A branding side of 600 by 600 leaves 600 - 48 - 32 = 520 of width and 600 - 60 - 32 - 44 -
    // 24 = 440 of height for the text.
    const int space = m_branding->height() - brandingMargins.top() - brandingMargins.bottom() -
                      logoRowHeight - brandingSpacing;
    if (width <= 0)
        return;
    // Tried from largest to smallest, and the first size that fits wins. At 17 the font is taken
    // even if the text is still too tall, so the loop always settles on one.
    for (int points : {40, 34, 28, 24, 20, 17}) {
        const QFont font = Theme::font(FontFace::Medium, points);
        // The height of the rectangle is far more than the text needs, so only the width limits it
        // and the result tells how tall the wrapped text becomes.
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                             m_productLine->text());
        if (needed.height() <= space || points == 17) {
            // Resizing within the same step leaves the font alone and avoids a needless new
            // layout.
            if (m_productLine->font() != font)
                m_productLine->setFont(font);
            return;
        }
    }
}

void LockSetupFrame::addHeading(const QString& title, const QString& line) {
    m_form->addWidget(makeLabel(title, 40, true));
    m_form->addWidget(makeLabel(line, 17));
    m_form->addSpacing(16);
}

// No colour is set here: the label inherits the palette of m_formColumn and so follows applyTheme
// at later changes as well.
QLabel* LockSetupFrame::makeLabel(const QString& text, int points, bool bold) {
    auto* label = new QLabel(text, m_formColumn);
    label->setFont(Theme::font(bold ? FontFace::Bold : FontFace::Regular, points));
    label->setWordWrap(true);
    return label;
}

void LockSetupFrame::applyTheme() {
    QPalette palette = m_formColumn->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolormain));
    palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::textColorBlack));
    palette.setColor(QPalette::ButtonText, Theme::color(ColorAsset::textColorBlack));
    m_formColumn->setPalette(palette);
}

} // namespace tivra::ui::lock
