#include "ui/lock/setpatternscreen.h"

#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/patterngeometry.h"
#include "ui/lock/patterngridview.h"
#include "ui/lock/secretworker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::StateValue;
using app::Theme;

SetPatternScreen::SetPatternScreen(QWidget* parent)
    : LockSetupFrame(parent), m_grid(new PatternGridView(PatternGridView::Style::Setup, this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_confirm(new QPushButton(QStringLiteral("Confirm"), this)) {
    setObjectName(QStringLiteral("SetPatternScreen"));
    addHeading(QStringLiteral("Draw Pattern"), QStringLiteral("Create a secure password for your notes."));
    form()->addWidget(m_grid, 0, Qt::AlignLeft);
    m_invalid = makeLabel(QStringLiteral("Please enter a valid pattern."), 14);
    m_invalid->setContentsMargins(5, 5, 5, 5);
    m_invalid->hide();
    form()->addWidget(m_invalid);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    const int minimum = qRound(app::ScreenMetrics::width() * 0.1);
    const int maximum = qRound(app::ScreenMetrics::width() * 0.15);
    for (QPushButton* button : {m_cancel, m_confirm}) {
        button->setFont(Theme::font(FontFace::Medium, 14));
        button->setMinimumWidth(minimum);
        button->setMaximumWidth(maximum);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(true);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    form()->addSpacing(8);
    form()->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &SetPatternScreen::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &SetPatternScreen::confirm);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &SetPatternScreen::applyTheme);
    applyTheme();
}

void SetPatternScreen::cancel() {
    m_grid->clear();
    m_invalid->hide();
}

void SetPatternScreen::confirm() {
    if (m_busy)
        return;
    const QString text = PatternGeometry::patternText(m_grid->selectedPoints());
    if (!PatternGeometry::isLongEnough(text)) {
        m_invalid->show();
        return;
    }
    m_busy = true;
    m_confirm->setEnabled(false);
    SecretWorker::protect(text, this, [this](const QString& protectedPattern) {
        m_busy = false;
        m_confirm->setEnabled(true);
        if (protectedPattern.isEmpty())
            return;
        StateValue& state = StateValue::shared();
        state.setLoginPatternScreenShow(true);
        LockSettings::savePattern(protectedPattern);
        state.setSetPatternScreenPopover(false);
        state.setSetPinScreenPopover(true);
        state.setLoginPinScreenShow(true);
    });
}

void SetPatternScreen::applyTheme() {
    QPalette red = m_invalid->palette();
    red.setColor(QPalette::WindowText, Theme::color(ColorAsset::systemRed));
    m_invalid->setPalette(red);
    // Light text on the text colour: readable in both appearances.
    const QString style =
        QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 6px; padding: 10px 12px; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(Theme::color(ColorAsset::darkbgcolor).name(),
                 Theme::color(ColorAsset::textColorBlack).name(),
                 Theme::color(ColorAsset::systemBlue).name());
    m_cancel->setStyleSheet(style);
    m_confirm->setStyleSheet(style);
    m_grid->update();
}

} // namespace tivra::ui::lock
