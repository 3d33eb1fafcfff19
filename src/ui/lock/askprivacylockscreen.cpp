/*
 * Builds the first-run prompt as a card with the brand on its leading side and a panel with two
 * buttons on its trailing side. The constructor makes and arranges the widgets, then calls
 * `applyTheme`, which supplies the panel's colours, the tinted icon and the button styles and can
 * be repeated. The two meet through object names: the labels that need the green are named in the
 * constructor and looked up by that name later. No answer is kept here; one button relaunches the
 * application, the other changes flags in the shared `StateValue`.
 */
#include "ui/lock/askprivacylockscreen.h"

#include "app/relaunch.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "ui/lock/activationbackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::StateValue;
using app::Theme;

namespace {

/// The band at the top of the panel: the brand gradient behind "Welcome to" and "Tivra Note".
class WelcomeBand final : public QWidget {
public:
    explicit WelcomeBand(QWidget* parent) : QWidget(parent) {
        setFixedHeight(180);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 24, 32, 24);
        column->addStretch(1);
        auto* welcome = new QLabel(QStringLiteral("Welcome to"), this);
        welcome->setFont(Theme::font(FontFace::Medium, 20));
        auto* name = new QLabel(QStringLiteral("Tivra Note"), this);
        QFont bold = Theme::systemFont(40);
        bold.setBold(true);
        name->setFont(bold);
        // White is set on each label itself because the panel hands its own WindowText down to its
        // children in `applyTheme`; a colour set on the label takes precedence over an inherited
        // one.
        QPalette white = palette();
        white.setColor(QPalette::WindowText, Qt::white);
        for (QLabel* label : {welcome, name}) {
            label->setPalette(white);
            column->addWidget(label);
        }
        column->addStretch(1);
        // `paintEvent` looks its colours up at each paint, so a repaint is all that a change of
        // appearance needs here. `update` is overloaded, and `qOverload<>` picks the form without
        // arguments.
        connect(&Theme::shared(), &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The white text starts where the gradient is lightest: it starts at the deeper of the two
        // light blues in both appearances, which white text reads on at 4.5:1.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, Theme::color(ColorAsset::gradientLightBlue, app::Appearance::Dark));
        gradient.setColorAt(1, Theme::color(ColorAsset::gradientDarkBlue));
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

AskPrivacyLockScreen::AskPrivacyLockScreen(QWidget* parent)
    : LockScreen(parent), m_panel(new QWidget),
      m_skip(makeButton(QStringLiteral("Skip for now"), Theme::font(FontFace::Medium, 14))),
      m_setUp(makeButton(QStringLiteral("Set Up Now"), Theme::font(FontFace::Medium, 14))) {
    setObjectName(QStringLiteral("AskPrivacyLockScreen"));

    auto* card = new ActivationBackground(this, 16);
    // At the full height of 678 the row's top and bottom margins of 45 leave 588 pixels, just
    // enough for the panel's maximum of 586.
    card->setMaximumSize(1116, 678);
    card->setMinimumSize(100, 50);

    // The leading side: the white logo and the name, near the bottom.
    auto* brand = new QHBoxLayout;
    auto* logo = new QLabel(card);
    logo->setPixmap(Theme::pixmap(QStringLiteral("IconTivraWhiteLogo"), QSize(58, 58), devicePixelRatioF()));
    auto* name = new QLabel(QStringLiteral("Tivra Note"), card);
    name->setFont(Theme::font(FontFace::Bold, 24));
    brand->addWidget(logo);
    brand->addWidget(name);
    auto* leading = new QVBoxLayout;
    leading->setContentsMargins(42, 0, 0, 42);
    // The stretch takes up the free height and so pushes the logo and the name down to the bottom
    // margin.
    leading->addStretch(1);
    leading->addLayout(brand);

    // The trailing side: the panel.
    m_panel->setParent(card);
    m_panel->setObjectName(QStringLiteral("PrivacyPanel"));
    // A plain child widget paints no background of its own, so without this the card's picture
    // would show through the panel. The fill is the palette's Window colour, which `applyTheme`
    // sets.
    m_panel->setAutoFillBackground(true);
    m_panel->setMaximumSize(654, 586);
    m_panel->setMinimumSize(100, 90);
    auto* panel = new QVBoxLayout(m_panel);
    // There is no margin at the top or the sides, so the welcome band reaches the panel's edges;
    // the body below it brings its own side margins of 32.
    panel->setContentsMargins(0, 0, 0, 24);
    panel->setSpacing(0);
    panel->addWidget(new WelcomeBand(m_panel));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(32, 28, 32, 0);
    body->setSpacing(20);
    auto* headline = new QHBoxLayout;
    auto* lockIcon = new QLabel(m_panel);
    // `applyTheme` finds the label by this name. The picture is set only there, so a name changed
    // in one place alone would leave the label empty.
    lockIcon->setObjectName(QStringLiteral("PrivacyLockIcon"));
    auto* setUpLine = new QLabel(QStringLiteral("Set up Privacy Lock for your Application"), m_panel);
    setUpLine->setObjectName(QStringLiteral("PrivacyGreen"));
    setUpLine->setFont(Theme::font(FontFace::Regular, 17));
    setUpLine->setWordWrap(true);
    headline->addWidget(lockIcon);
    headline->addWidget(setUpLine, 1);
    body->addLayout(headline);
    auto* explanation =
        new QLabel(QStringLiteral("Secure your app with a Privacy Lock to protect your data and ensure "
                                  "only you have access."),
                   m_panel);
    explanation->setFont(Theme::font(FontFace::Regular, 17));
    explanation->setWordWrap(true);
    body->addWidget(explanation);
    // Spare height goes between the explanation and the buttons, which keeps the buttons at the
    // bottom of the panel.
    body->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_skip->setParent(m_panel);
    m_setUp->setParent(m_panel);
    for (QPushButton* button : {m_skip, m_setUp})
        button->setMinimumHeight(42);
    m_setUp->setMinimumWidth(161);
    buttons->addStretch(1);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_setUp);
    body->addLayout(buttons);
    panel->addLayout(body, 1);

    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(0, 45, 45, 45);
    cardRow->addLayout(leading, 1);
    cardRow->addWidget(m_panel, 0, Qt::AlignVCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 50);
    outer->addWidget(card, 1, Qt::AlignCenter);

    connect(m_skip, &QPushButton::clicked, this, [] { app::relaunchApplication(); });
    // Only flags in the shared state change here: the chooser is asked for and the prompt
    // withdrawn, and acting on them is left to whatever watches that state.
    connect(m_setUp, &QPushButton::clicked, this, [] {
        StateValue& state = StateValue::shared();
        state.setLockTypePopover(true);
        state.setAskForPrivacy(false);
    });
    // This has to come last, because it looks up the labels under `m_panel` and styles both
    // buttons. A virtual call made while the base class is being constructed would not reach this
    // override, so the first colours have to be applied from here.
    applyTheme();
}

// Reads every colour afresh from `Theme` and overwrites the earlier one, so repeated calls do not
// build up. Palettes are copied first and only the named roles replaced.
void AskPrivacyLockScreen::applyTheme() {
    const QColor text = Theme::color(ColorAsset::textColorBlack);
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolor));
    palette.setColor(QPalette::WindowText, text);
    // The text colour passes down to labels without one of their own, such as the explanation. The
    // green line and the white labels of the band keep theirs.
    m_panel->setPalette(palette);
    const QColor green = Theme::color(ColorAsset::successText);
    if (auto* line = m_panel->findChild<QLabel*>(QStringLiteral("PrivacyGreen"))) {
        QPalette greenText = line->palette();
        greenText.setColor(QPalette::WindowText, green);
        line->setPalette(greenText);
    }
    // The green goes into the pixmap as an argument, so the icon cannot follow a palette and has
    // to be fetched again whenever the colours are applied.
    if (auto* icon = m_panel->findChild<QLabel*>(QStringLiteral("PrivacyLockIcon")))
        icon->setPixmap(
            Theme::pixmap(QStringLiteral("setUpLockIcon"), QSize(52, 52), devicePixelRatioF(), green));
    // `%1` becomes the text colour and `%2` the blue of the focus border, both written as #rrggbb.
    // The first rule removes the border, so the focus rule is what shows where the keyboard is.
    m_skip->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0 16px; }"
                       "QPushButton:focus { border: 1px solid %2; border-radius: 6px; }")
            .arg(text.name(), Theme::color(ColorAsset::systemBlue).name()));
    m_setUp->setStyleSheet(filledButtonStyle(Qt::white, Theme::color(ColorAsset::successFill),
                                             QStringLiteral("0 16px"), Theme::color(ColorAsset::systemBlue)));
}

} // namespace tivra::ui::lock
