/*
 * Lays out the home screen's toolbar and shows the state it is given. Button presses leave as
 * signals, and the owner answers through the setters for reduction, note selection and connection.
 * The first two only store a flag and let updateVisibility work out what is visible from both, so
 * they can be called in either order. The connection setter stores its flag and redraws through
 * applyTheme. The search field and the formatting buttons are made elsewhere and placed into empty
 * slots prepared here.
 */
#include "ui/home/hometoolbar.h"

#include "app/theme.h"
#include "ui/common/customheaderbutton.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
constexpr int logoSize = 32;
constexpr int indicatorSize = 18;

QHBoxLayout* row(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A gap of `points` where the window has room, shrinking (down to none) before a control is cut.
void addGap(QHBoxLayout* layout, int points) {
    layout->addSpacerItem(new QSpacerItem(points, 0, QSizePolicy::Maximum, QSizePolicy::Minimum));
}
} // namespace

// Members are initialised in the order the class declares them. The two groups must stay declared
// before the buttons and labels that take them as parent.
HomeToolbar::HomeToolbar(QWidget* parent)
    : QWidget(parent), m_logo(new QLabel(this)), m_title(new QLabel(QStringLiteral("Tivra Note"), this)),
      m_leading(new QWidget(this)), m_trailing(new QWidget(this)),
      m_formattingHolder(new QWidget(m_trailing)),
      m_sidebarButton(new CustomHeaderButton(
          QStringLiteral("hamburgerIcon"), QStringLiteral("Show or Hide Folders"),
          [this] { emit sidebarToggleRequested(); }, m_leading)),
      m_addNoteButton(new CustomHeaderButton(
          QStringLiteral("addNote"), QStringLiteral("New Note"), [this] { emit addNoteRequested(); },
          m_leading)),
      m_settingsButton(new CustomHeaderButton(
          QStringLiteral("gearshape.fill"), QStringLiteral("Settings"),
          [this] { emit settingsToggleRequested(); }, m_trailing)),
      m_connectivityIcon(new QLabel(m_trailing)),
      m_connectivityDot(new QLabel(QStringLiteral("."), m_trailing)) {
    setObjectName(QStringLiteral("HomeToolbar"));
    setAutoFillBackground(true);
    // The key names are written the way the platform shows them, such as Ctrl+N on Windows. This
    // only labels the button; no shortcut is registered here.
    m_addNoteButton->setToolTip(QStringLiteral("New Note (%1)")
                                    .arg(QKeySequence(QKeySequence::New).toString(QKeySequence::NativeText)));
    m_settingsButton->setToolTip(
        QStringLiteral("Settings (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::Key_Comma).toString(QKeySequence::NativeText)));

    auto* bar = row(this);
    bar->setContentsMargins(12, 6, 16, 6);

    m_logo->setFixedSize(logoSize, logoSize);
    m_logo->setAccessibleName(QStringLiteral("Tivra Note"));
    bar->addWidget(m_logo);
    bar->addSpacing(8);
    m_title->setFont(Theme::font(FontFace::Bold, 24));
    bar->addWidget(m_title);

    auto* leading = row(m_leading);
    addGap(leading, 30);
    leading->addWidget(m_sidebarButton);
    addGap(leading, 60);
    leading->addWidget(m_addNoteButton);
    addGap(leading, 40);
    // Created without a widget because it is nested: addLayout on the next line makes it part of
    // the leading row, and it stays empty until setSearchField fills it.
    m_searchSlot = row(nullptr);
    leading->addLayout(m_searchSlot);
    bar->addWidget(m_leading);
    bar->addStretch(1);

    auto* trailing = row(m_trailing);
    m_formattingSlot = row(m_formattingHolder);
    trailing->addWidget(m_formattingHolder);
    addGap(trailing, 20);
    trailing->addWidget(m_settingsButton);
    addGap(trailing, 10);
    m_connectivityIcon->setFixedSize(indicatorSize, indicatorSize);
    trailing->addWidget(m_connectivityIcon);
    // A full stop in a large bold font serves as the status light. It sits on the text baseline,
    // so the bottom margin lifts it.
    m_connectivityDot->setFont(Theme::font(FontFace::Bold, 30));
    m_connectivityDot->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_connectivityDot->setContentsMargins(0, 0, 0, 8);
    trailing->addWidget(m_connectivityDot);
    bar->addWidget(m_trailing);

    setConnected(false);
    applyTheme();
    // Called directly because setReduced and setNoteSelected return early when given the values
    // the flags already start with. Without it the formatting slot would not be hidden at the
    // start.
    updateVisibility();
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &HomeToolbar::applyTheme);
}

// Replaces the current field and deletes the old one. Passing the same widget again must return
// early, or it would be deleted and then used. The QPointer becomes null if the field is destroyed
// elsewhere, and deleting null does nothing.
void HomeToolbar::setSearchField(QWidget* field) {
    if (m_searchField == field)
        return;
    delete m_searchField;
    m_searchField = field;
    if (field) {
        m_searchSlot->addWidget(field);
        field->show();
    }
}

void HomeToolbar::setFormattingButtons(QWidget* buttons) {
    if (m_formattingButtons == buttons)
        return;
    delete m_formattingButtons;
    m_formattingButtons = buttons;
    if (buttons) {
        m_formattingSlot->addWidget(buttons);
        // Qt hides a widget when it gets a new parent, so it is shown explicitly. It still stays
        // invisible until its holder and the trailing group are visible.
        buttons->show();
    }
}

void HomeToolbar::setReduced(bool reduced) {
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    updateVisibility();
}

void HomeToolbar::setNoteSelected(bool selected) {
    if (m_noteSelected == selected)
        return;
    m_noteSelected = selected;
    updateVisibility();
}

// Has no early return for an unchanged value: the constructor passes false, which is already the
// default, to fill in the tooltips and accessible names.
void HomeToolbar::setConnected(bool connected) {
    m_connected = connected;
    // What the indicator measures: whether this computer reaches a network, not whether the cloud
    // answers (or is set up at all).
    const QString state = connected ? networkConnectedTip : networkOfflineTip;
    for (QLabel* part : {m_connectivityIcon, m_connectivityDot}) {
        part->setToolTip(state);
        part->setAccessibleName(state);
    }
    applyTheme();
}

// The two flags act independently. With a note selected and the bar reduced, the title and both
// groups are hidden and only the picture is left; ending the reduction brings back both groups,
// with the formatting buttons, while the title stays hidden.
void HomeToolbar::updateVisibility() {
    m_title->setVisible(!m_noteSelected);
    m_leading->setVisible(!m_reduced);
    m_trailing->setVisible(!m_reduced);
    m_formattingHolder->setVisible(m_noteSelected);
}

void HomeToolbar::applyTheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolor));
    palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::textColorBlack));
    setPalette(palette);

    m_logo->setPixmap(
        Theme::pixmap(QStringLiteral("iconappwithmodespng"), QSize(logoSize, logoSize), devicePixelRatioF()));
    m_connectivityIcon->setPixmap(
        Theme::pixmap(m_connected ? QStringLiteral("internet") : QStringLiteral("noInternet"),
                      QSize(indicatorSize, indicatorSize), devicePixelRatioF()));
    // The dot's palette is read after the toolbar's own has been set and then gets its own text
    // colour. Otherwise it would take the general text colour instead of green or red.
    QPalette dot = m_connectivityDot->palette();
    dot.setColor(QPalette::WindowText,
                 Theme::color(m_connected ? ColorAsset::systemGreen : ColorAsset::systemRed));
    m_connectivityDot->setPalette(dot);
}

} // namespace tivra::ui::home
