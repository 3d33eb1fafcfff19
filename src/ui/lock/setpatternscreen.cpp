/*
 * Runs the pattern set-up as a small state machine over the grid. confirm() reads the drawn dots,
 * refuses a drawing that is too short, keeps a good one in m_first and moves to the repeat step,
 * where an equal second drawing goes on to save(). SecretWorker then protects the pattern, and its
 * callback stores the result and sets the shared StateValue flags that lead on to the PIN set-up.
 * While that runs, m_busy makes confirm() and cancel() return at once, so neither the step nor the
 * kept drawing changes meanwhile.
 */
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

namespace {
const QString drawText = QStringLiteral("Connect at least %1 dots.").arg(PatternGeometry::minimumDots);
const QString repeatText = QStringLiteral("Draw the same pattern again");
const QString tooShortText = QStringLiteral("Please enter a valid pattern.");
const QString mismatchText = QStringLiteral("The patterns don't match");
} // namespace

SetPatternScreen::SetPatternScreen(QWidget* parent)
    : LockSetupFrame(parent), m_grid(new PatternGridView(PatternGridView::Style::Setup, this)),
      m_cancel(makeButton(QStringLiteral("Cancel"), Theme::font(FontFace::Medium, 14))),
      m_confirm(makeButton(QStringLiteral("Confirm"), Theme::font(FontFace::Medium, 14))) {
    setObjectName(QStringLiteral("SetPatternScreen"));
    addHeading(QStringLiteral("Draw Pattern"), QStringLiteral("Create a secure password for your notes."));
    m_instruction = makeLabel(drawText, 15);
    m_instruction->setFont(Theme::font(FontFace::Medium, 15));
    form()->addWidget(m_instruction);
    form()->addWidget(m_grid, 0, Qt::AlignLeft);
    m_invalid = makeLabel(tooShortText, 14);
    m_invalid->setFont(Theme::font(FontFace::Medium, 14));
    m_invalid->setContentsMargins(5, 5, 5, 5);
    // The message comes and goes without moving the grid under the pointer.
    QSizePolicy keepRoom = m_invalid->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_invalid->setSizePolicy(keepRoom);
    m_invalid->hide();
    form()->addWidget(m_invalid);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Both buttons stay between 10% and 15% of the reported width: 144 to 216 pixels for a width
    // of 1440.
    const int minimum = qRound(app::ScreenMetrics::width() * 0.1);
    const int maximum = qRound(app::ScreenMetrics::width() * 0.15);
    for (QPushButton* button : {m_cancel, m_confirm}) {
        button->setMinimumWidth(minimum);
        button->setMaximumWidth(maximum);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    form()->addSpacing(8);
    form()->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &SetPatternScreen::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &SetPatternScreen::confirm);
    // A new drawing answers the message about the last one.
    connect(m_grid, &PatternGridView::dragChanged, m_invalid, &QWidget::hide);
    // Comes last because it styles m_invalid, both buttons and the grid, which must all exist by
    // then.
    applyTheme();
}

// Going back to Draw drops the kept drawing. Entering Repeat leaves m_first alone, so confirm()
// can fill it before this call.
void SetPatternScreen::setStep(Step step) {
    m_step = step;
    m_instruction->setText(step == Step::Draw ? drawText : repeatText);
    if (step == Step::Draw)
        m_first.clear();
}

void SetPatternScreen::showInvalid(const QString& text) {
    m_invalid->setText(text);
    m_invalid->show();
}

void SetPatternScreen::cancel() {
    if (m_busy)
        return;
    m_grid->clear();
    m_invalid->hide();
    setStep(Step::Draw);
}

void SetPatternScreen::confirm() {
    if (m_busy)
        return;
    const QList<int> dots = m_grid->selectedDots();
    if (m_step == Step::Draw) {
        if (!PatternGeometry::isLongEnough(dots)) {
            showInvalid(tooShortText); // the dots stay, to be drawn over
            return;
        }
        m_first = dots;
        m_grid->clear();
        m_invalid->hide();
        setStep(Step::Repeat);
        return;
    }
    // The lists are compared in order as well as content: 0, 1, 2, 4 does not equal 4, 2, 1, 0.
    if (dots != m_first) {
        // The confirmation starts over; the first drawing is kept.
        m_grid->clear();
        // Shown after the grid is cleared, since dragChanged hides this message. The step stays
        // Repeat, so the next confirm is compared with the same m_first.
        showInvalid(mismatchText);
        return;
    }
    save(dots);
}

void SetPatternScreen::save(const QList<int>& dots) {
    m_busy = true;
    m_confirm->setEnabled(false);
    m_cancel->setEnabled(false);
    SecretWorker::protectPattern(dots, this, [this](const QString& protectedPattern) {
        m_busy = false;
        m_confirm->setEnabled(true);
        m_cancel->setEnabled(true);
        // An empty result stores nothing and changes no flag. The step and m_first are untouched,
        // so "Confirm" can be pressed again.
        if (protectedPattern.isEmpty())
            return;
        StateValue& state = StateValue::shared();
        state.setLoginPatternScreenShow(true);
        LockSettings::savePattern(protectedPattern);
        // The popovers change over only after savePattern() has run, so the PIN set-up opens with
        // the pattern already handed to the settings.
        state.setSetPatternScreenPopover(false);
        state.setSetPinScreenPopover(true);
        state.setLoginPinScreenShow(true);
    });
}

void SetPatternScreen::applyTheme() {
    // The base runs first, so that nothing it sets can replace the colours given below.
    LockSetupFrame::applyTheme();
    QPalette red = m_invalid->palette();
    red.setColor(QPalette::WindowText, Theme::color(ColorAsset::errorText));
    m_invalid->setPalette(red);
    // Light text on the text colour: readable in both appearances.
    const QString style =
        filledButtonStyle(Theme::color(ColorAsset::darkbgcolor), Theme::color(ColorAsset::textColorBlack),
                          QStringLiteral("10px 12px"), Theme::color(ColorAsset::systemBlue));
    m_cancel->setStyleSheet(style);
    m_confirm->setStyleSheet(style);
    m_grid->update();
}

} // namespace tivra::ui::lock
