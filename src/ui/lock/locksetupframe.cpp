#include "ui/lock/locksetupframe.h"

#include "app/theme.h"
#include "ui/lock/activationbackground.h"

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

LockSetupFrame::LockSetupFrame(QWidget* parent) : QWidget(parent), m_formColumn(new QWidget(this)) {
    auto* branding = new ActivationBackground(this);
    branding->setObjectName(QStringLiteral("LockBranding"));
    auto* brandColumn = new QVBoxLayout(branding);
    brandColumn->setContentsMargins(48, 60, 32, 32);
    brandColumn->setSpacing(24);
    auto* logoRow = new QHBoxLayout;
    auto* logo = new QLabel(branding);
    logo->setPixmap(Theme::pixmap(QStringLiteral("IconTivraWhiteLogo"), QSize(40, 40), devicePixelRatioF()));
    logoRow->addWidget(logo);
    logoRow->addWidget(whiteLabel(QStringLiteral("Tivra Note"), Theme::font(FontFace::Medium, 28), branding),
                       1);
    brandColumn->addLayout(logoRow);
    brandColumn->addWidget(
        whiteLabel(QStringLiteral("Tivra Note is a versatile and secure writing app that adjusts to "
                                  "match your unique thought process"),
                   Theme::font(FontFace::Medium, 40), branding));
    brandColumn->addStretch(1);

    m_formColumn->setObjectName(QStringLiteral("LockForm"));
    m_formColumn->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(m_formColumn);
    outer->setContentsMargins(formHorizontalPadding, formVerticalPadding, formHorizontalPadding,
                              formVerticalPadding);
    outer->addStretch(1);
    m_form = new QVBoxLayout;
    m_form->setSpacing(8);
    outer->addLayout(m_form);
    outer->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(branding, brandingShare);
    row->addWidget(m_formColumn, formShare);

    connect(&Theme::shared(), &Theme::appearanceChanged, this, &LockSetupFrame::applyTheme);
    applyTheme();
}

void LockSetupFrame::addHeading(const QString& title, const QString& line) {
    m_form->addWidget(makeLabel(title, 40, true));
    m_form->addWidget(makeLabel(line, 17));
    m_form->addSpacing(16);
}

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
