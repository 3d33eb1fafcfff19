/*
 * Builds the settings panel and keeps its controls in step with the stored settings, the account
 * and the appearance choice. The constructor creates the sections from top to bottom, connects the
 * change signals and then fills in the current values. Controls are set from stored values with
 * their toggle signals blocked where a handler would otherwise mistake that for a user's change.
 * Editing or turning off the lock first passes through a lock check, and a reset goes from a
 * popover to a reset object while the panel fades out. Delayed closings hold a guarded pointer to
 * the panel, so they do nothing once it is destroyed.
 */
#include "ui/settings/settingscreen.h"

#include "app/account.h"
#include "app/appearancesetting.h"
#include "app/localdatareset.h"
#include "app/relaunch.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "ui/common/popover.h"
#include "ui/common/textbutton.h"
#include "ui/common/toggleswitch.h"
#include "ui/lock/lockverification.h"
#include "ui/settings/cloudsyncdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::settings {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {

constexpr int spacing = 20;
constexpr int lockMessagePadding = 15;
constexpr int resetPadding = 10;

// Joins a page's path to the configured site, keeping any folder the site lives in. A site path of
// "/notes/" and a `path` of "/team" give "/notes/team" with the language query after it. `path`
// must start with a slash, since none is added here.
QUrl makerPage(const QString& path, const QString& fragment = QString()) {
    // Strict parsing leaves a malformed setting invalid instead of repairing it into some other
    // address, so the test below can catch it.
    QUrl site(core::Settings::shared().textValue(core::SettingsKey::makerSite), QUrl::StrictMode);
    const QString scheme = site.scheme().toLower();
    // The result is handed to the desktop, which picks a program by scheme, so anything but a web
    // address with a host gives way to the default site.
    if (!site.isValid() || site.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        site = QUrl(SettingScreen::defaultMakerSite);
    QUrl page = site;
    // One trailing slash is dropped because `path` brings its own: "/notes/" would otherwise give
    // "/notes//team". A bare "/" becomes empty and leaves just "/team".
    QString base = site.path();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    page.setPath(base + path);
    // Replaces whatever query the configured site carried.
    page.setQuery(QStringLiteral("language=en"));
    // A null string removes the fragment, including one in the configured site; an empty string
    // that is not null would leave a lone "#" at the end.
    page.setFragment(fragment.isEmpty() ? QString() : fragment);
    return page;
}

// Plain text is set explicitly because QLabel otherwise guesses the format and would render text
// that looks like markup. With a null `parent` the caller has to place the label somewhere that
// owns it.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

SettingScreen::SettingScreen(QWidget* parent)
    : SettingScreen(app::StateValue::shared(), app::Account::shared(), app::relaunchApplication, parent) {}

// `state` and `account` are used for as long as the panel lives, so they must outlive it.
// `relaunch` is not called in this class: it is passed on to the cloud dialog and to the reset.
// The builders must run before the connections and the final `applyTheme` and `refresh`, which
// reach into the widgets they create.
SettingScreen::SettingScreen(app::StateValue& state, app::Account& account, std::function<void()> relaunch,
                             QWidget* parent)
    : QWidget(parent), m_state(state), m_account(account), m_relaunch(std::move(relaunch)),
      m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(this, "opacityValue", this)) {
    setObjectName(QStringLiteral("SettingScreen"));
    setAutoFillBackground(true);
    // A click on an empty part of the panel gives it the keyboard, so that Escape arrives in
    // `keyPressEvent`; Tab passes the panel by.
    setFocusPolicy(Qt::ClickFocus);
    m_opacity->setOpacity(1.0);
    // The widget takes ownership of the effect, which covers the panel together with its child
    // widgets, so one value fades them all.
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(spacing, 50, spacing, spacing);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignLeft);
    buildLinks(column);
    buildSecurity(column);
    buildCloudSync(column);
    buildAppearance(column);
    // The stretch takes up spare height and so holds the footer at the bottom.
    column->addStretch(1);
    buildFooter(column);
    buildResetPopover();

    m_lockMessage = new home::Popover(home::Popover::Kind::Message, this);
    m_lockMessage->setContent(
        plainLabel(QStringLiteral("You have enabled lock"), Theme::font(FontFace::Medium, 14), nullptr),
        lockMessagePadding);

    connect(&m_state, &app::StateValue::isSettingOpenChanged, this, &SettingScreen::openedOrClosed);
    connect(&m_account, &app::Account::accountChanged, this, &SettingScreen::showAccount);
    connect(&app::AppearanceSetting::shared(), &app::AppearanceSetting::choiceChanged, this,
            &SettingScreen::refresh);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &SettingScreen::applyTheme);
    // The signals above report only later changes, so the first colours and values are applied by
    // hand.
    applyTheme();
    refresh();
}

SettingScreen::~SettingScreen() = default;

// Opening rereads the stored values, which may have changed while the panel was closed, and notes
// who had the keyboard. Closing gives the keyboard back only if the panel or one of its children
// still holds it; a user who has already moved on to another widget is left there.
void SettingScreen::openedOrClosed() {
    if (m_state.isSettingOpen()) {
        refresh();
        // The panel takes the keyboard, so that Escape closes it at once.
        QWidget* focused = QApplication::focusWidget();
        // A child of the panel is not remembered, or closing would hand the keyboard back into the
        // panel being closed.
        m_focusBefore = focused && !isAncestorOf(focused) ? focused : nullptr;
        setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* focused = QApplication::focusWidget();
    const bool hadKeyboard = focused && (focused == this || isAncestorOf(focused));
    // The earlier widget may have been hidden in the meantime, and then the keyboard is not sent
    // to it.
    if (hadKeyboard && m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

void SettingScreen::keyPressEvent(QKeyEvent* event) {
    // Escape anywhere in the panel (its buttons and switches leave it to the panel) closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_state.isSettingOpen()) {
        // Only the state changes here; `openedOrClosed` follows from its signal and returns the
        // keyboard.
        m_state.setIsSettingOpen(false);
        event->accept();
        return;
    }
    // Other keys, and Escape with a modifier, get the default handling, which lets them travel on
    // to the parent widget.
    QWidget::keyPressEvent(event);
}

// The fragment lands after the query: a site path of "/notes" gives "/notes/?language=en#about".
QUrl SettingScreen::aboutUsUrl() {
    return makerPage(QStringLiteral("/"), QStringLiteral("about"));
}

QUrl SettingScreen::termsAndConditionsUrl() {
    return makerPage(QStringLiteral("/team"));
}

QUrl SettingScreen::privacyPolicyUrl() {
    return makerPage(QStringLiteral("/privacy-policy"));
}

// The table holds functions, not finished addresses, so the configured site is read at each click
// and a changed setting takes effect without rebuilding the panel.
void SettingScreen::buildLinks(QVBoxLayout* column) {
    const QList<std::pair<QString, QUrl (*)()>> links{
        {QStringLiteral("About Tivra Note"), &SettingScreen::aboutUsUrl},
        {QStringLiteral("Terms & Conditions"), &SettingScreen::termsAndConditionsUrl},
        {QStringLiteral("Privacy Policy"), &SettingScreen::privacyPolicyUrl},
    };
    for (const auto& [text, target] : links) {
        auto* link =
            new TextButton(text, Theme::font(FontFace::Medium, 17), ColorAsset::textColorBlack, this);
        link->setObjectName(text);
        // The init capture copies the function pointer: a structured binding cannot be captured by
        // name in C++17, and a reference to the loop's variable would dangle by the time of the
        // click.
        connect(link, &QAbstractButton::clicked, this,
                [target = target] { QDesktopServices::openUrl(target()); });
        column->addWidget(link);
    }
    auto* divider = new QFrame(this);
    // `applyTheme` finds the line by this name to colour it.
    divider->setObjectName(QStringLiteral("settingsDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);
}

void SettingScreen::buildSecurity(QVBoxLayout* column) {
    column->addWidget(plainLabel(QStringLiteral("Security"), Theme::font(FontFace::Regular, 15), this));

    auto* lock = new QVBoxLayout;
    lock->setSpacing(5);
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(QStringLiteral("Screen Lock"), Theme::font(FontFace::Medium, 17), this));
    row->addStretch(1);
    m_lockSwitch = new ToggleSwitch(ColorAsset::systemGreen, QStringLiteral("Screen Lock"), this);
    row->addWidget(m_lockSwitch);
    lock->addLayout(row);
    QLabel* explanation =
        plainLabel(QStringLiteral("When this feature is enabled, you'll need to use fingerprint, face "
                                  "recognition or other unique identifier to open Tivra Note"),
                   Theme::font(FontFace::Regular, 14), this);
    // `applyTheme` looks labels up by this shared name to turn them grey; a label without it keeps
    // the ordinary text colour.
    explanation->setObjectName(QStringLiteral("secondaryText"));
    explanation->setWordWrap(true);
    lock->addWidget(explanation);
    column->addLayout(lock);
    // `toggled` also fires when code calls `setChecked`, not just on a click, so code that merely
    // shows a value has to block the switch's signals first.
    connect(m_lockSwitch, &QAbstractButton::toggled, this, &SettingScreen::lockSwitchChanged);

    auto* edit = new QVBoxLayout;
    edit->setSpacing(3);
    m_editLock = new TextButton(QStringLiteral("Edit Screen Lock"), Theme::font(FontFace::Medium, 17),
                                ColorAsset::textColorBlack, this);
    edit->addWidget(m_editLock);
    QLabel* change = plainLabel(QStringLiteral("Change passcode"), Theme::font(FontFace::Regular, 14), this);
    change->setObjectName(QStringLiteral("secondaryText"));
    edit->addWidget(change);
    column->addLayout(edit);
    // The chooser opens whether the lock is on or off, for whoever can pass the lock kept now.
    connect(m_editLock, &QAbstractButton::clicked, this,
            [this] { afterLockCheck(false, [this] { m_state.setLockTypePopover(true); }); });
}

void SettingScreen::buildCloudSync(QVBoxLayout* column) {
    auto* cloud = new QVBoxLayout;
    cloud->setSpacing(5);
    auto* row = new QHBoxLayout;
    m_cloudButton = new TextButton(QStringLiteral("Cloud Sync"), Theme::font(FontFace::Medium, 17),
                                   ColorAsset::textColorBlack, this);
    row->addWidget(m_cloudButton);
    row->addStretch(1);
    m_cloudSwitch = new ToggleSwitch(ColorAsset::systemGreen, QStringLiteral("Cloud Sync"), this);
    row->addWidget(m_cloudSwitch);
    cloud->addLayout(row);
    // Starts empty; `showAccount` fills it in. Like the title above it, it opens the dialog when
    // clicked.
    m_cloudStatus = new TextButton(QString(), Theme::font(FontFace::Regular, 14), ColorAsset::gray, this);
    m_cloudStatus->setObjectName(QStringLiteral("cloudStatus"));
    cloud->addWidget(m_cloudStatus);
    column->addLayout(cloud);
    connect(m_cloudButton, &QAbstractButton::clicked, this, &SettingScreen::openCloudSync);
    connect(m_cloudStatus, &QAbstractButton::clicked, this, &SettingScreen::openCloudSync);
    // Sync is on only while an account is signed in; the switch is disabled without one, unless no
    // cloud project is set up: then it says so when turned on.
    connect(m_cloudSwitch, &QAbstractButton::toggled, this, &SettingScreen::cloudSwitchChanged);
}

// Turning off needs no conditions. Turning on may be refused, and the switch, which already shows
// on by the time this runs, is then put back and the reason shown beneath it.
void SettingScreen::cloudSwitchChanged(bool on) {
    if (!on)
        return m_account.turnSyncOff();
    QString refusal;
    if (!m_account.isCloudSetUp()) {
        // Without a project `turnSyncOn` is not even tried.
        refusal = noProjectSwitchMessage;
    } else if (const core::Result<void> turned = m_account.turnSyncOn(); !turned.isSuccess()) {
        refusal = turned.error().localizedDescription();
    }
    // An empty refusal stands for success: the switch stays on and there is nothing to say.
    if (refusal.isEmpty())
        return;
    {
        // Unblocked, moving the switch back would emit `toggled` again and run this handler a
        // second time, calling `turnSyncOff`.
        const QSignalBlocker blocker(m_cloudSwitch);
        m_cloudSwitch->setChecked(false);
    }
    showCloudMessage(refusal);
}

// The popover is made at the first message and reused afterwards with a new text. Size comes
// before position here, because the clamping below relies on the final width.
void SettingScreen::showCloudMessage(const QString& text) {
    if (!m_cloudMessage) {
        m_cloudMessage = new home::Popover(home::Popover::Kind::Message, this);
        m_cloudMessageLabel = plainLabel(QString(), Theme::font(FontFace::Medium, 14), nullptr);
        m_cloudMessageLabel->setObjectName(QStringLiteral("cloudMessage"));
        m_cloudMessageLabel->setWordWrap(true);
        // A fixed width settles where the text wraps, so the height it needs can be computed
        // below.
        m_cloudMessageLabel->setFixedWidth(260);
        m_cloudMessage->setContent(m_cloudMessageLabel, lockMessagePadding);
    }
    m_cloudMessageLabel->setText(text);
    // Reserves the height of the wrapped text, so that `adjustSize` makes the popover tall enough
    // for its last line.
    m_cloudMessageLabel->setMinimumHeight(m_cloudMessageLabel->heightForWidth(m_cloudMessageLabel->width()));
    m_cloudMessage->adjustSize();
    m_cloudMessage->showBelow(m_cloudSwitch);
    // The switch sits at the window's trailing edge: the message is kept inside the window.
    const QRect window = this->window()->geometry();
    QPoint at = m_cloudMessage->pos();
    // With a window from x 100 to 899 and a message 290 wide, the largest x is 899 - 290 = 609, so
    // a message at 700 moves to 609. In a window narrower than the message the inner `qMax` keeps
    // the upper bound from falling below the lower one, and the message starts at the left edge.
    at.setX(qBound(window.left(), at.x(), qMax(window.left(), window.right() - m_cloudMessage->width())));
    m_cloudMessage->move(at);
    // Each message gets its own number. If a second one appears before the first one's timer ends,
    // that timer finds 2 where it expects 1 and leaves the newer message open for its full time.
    const int generation = ++m_cloudMessageGeneration;
    QPointer<SettingScreen> self(this);
    core::performOnMainAfter(cloudMessageMs, [self, generation] {
        if (self && self->m_cloudMessageGeneration == generation)
            self->m_cloudMessage->closeQuietly();
    });
}

// Empty until the first message; afterwards it keeps the last text, even once the popover has
// closed.
QString SettingScreen::cloudMessageText() const {
    return m_cloudMessageLabel ? m_cloudMessageLabel->text() : QString();
}

void SettingScreen::buildAppearance(QVBoxLayout* column) {
    auto* appearance = new QVBoxLayout;
    appearance->setSpacing(8);
    appearance->addWidget(plainLabel(QStringLiteral("Appearance"), Theme::font(FontFace::Medium, 17), this));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_appearance = new QButtonGroup(this);
    m_appearance->setExclusive(true);
    const QList<std::pair<QString, app::AppearanceChoice>> choices{
        {QStringLiteral("System"), app::AppearanceChoice::System},
        {QStringLiteral("Light"), app::AppearanceChoice::Light},
        {QStringLiteral("Dark"), app::AppearanceChoice::Dark},
    };
    for (const auto& [text, choice] : choices) {
        auto* segment = new QPushButton(text, this);
        // The segments share one name because the style sheet in `applyTheme` selects them by it.
        segment->setObjectName(QStringLiteral("appearanceSegment"));
        segment->setCheckable(true);
        segment->setFont(Theme::font(FontFace::Medium, 14));
        segment->setCursor(Qt::PointingHandCursor);
        segment->setMinimumHeight(28);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button's id is the enum value itself: `refresh` uses it to find the segment to
        // check, and the click handler casts it back to a choice.
        m_appearance->addButton(segment, int(choice));
        segments->addWidget(segment);
    }
    appearance->addLayout(segments);
    column->addLayout(appearance);
    // Only a click by the user stores a choice.
    connect(m_appearance, &QButtonGroup::idClicked, this,
            [](int id) { app::AppearanceSetting::shared().choose(app::AppearanceChoice(id)); });
}

void SettingScreen::buildFooter(QVBoxLayout* column) {
    QLabel* version = plainLabel(QStringLiteral("App Version 1.0"), Theme::font(FontFace::Medium, 13), this);
    version->setObjectName(QStringLiteral("secondaryText"));
    column->addWidget(version);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_userId = plainLabel(QString(), Theme::font(FontFace::Regular, 14), this);
    m_userId->setObjectName(QStringLiteral("userIdentifier"));
    m_userId->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The id's own length is ignored, so a long one is cut off instead of widening the panel; the
    // stretch below gives it the room the Reset button leaves.
    m_userId->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_userId, 1);
    m_resetButton = new TextButton(QStringLiteral("Reset"), Theme::font(FontFace::Medium, 15),
                                   ColorAsset::systemBlue, this);
    m_resetButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_resetButton);
    column->addLayout(row);
    connect(m_resetButton, &QAbstractButton::clicked, this, [this] { setResetWarning(true); });
}

// Cancel closes the popover at once, but Ok does not: it starts the reset, and the popover stays
// until a moment after the reset has been queued.
void SettingScreen::buildResetPopover() {
    m_resetPopover = new home::Popover(home::Popover::Kind::Interactive, this);
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    QLabel* question = plainLabel(QStringLiteral("Do you want to delete your local storage?"),
                                  Theme::font(FontFace::Medium, 14), content);
    box->addWidget(question);
    QLabel* cloud = plainLabel(QStringLiteral("Changes not yet sent to the cloud are lost with it."),
                               Theme::font(FontFace::Regular, 13), content);
    cloud->setObjectName(QStringLiteral("unsentChangesNote"));
    box->addWidget(cloud);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("resetCancel"));
    auto* ok = new QPushButton(QStringLiteral("Ok"), content);
    ok->setObjectName(QStringLiteral("resetOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    box->addLayout(buttons);
    m_resetPopover->setContent(content, resetPadding);
    connect(cancel, &QPushButton::clicked, this, [this] { setResetWarning(false); });
    connect(ok, &QPushButton::clicked, this, &SettingScreen::confirmReset);
    connect(m_resetPopover, &home::Popover::dismissed, this, [this] {
        // Bound both ways: dismissing the popover clears the flag.
        m_resetWarning = false;
    });
}

// The switch's signals are blocked because showing a stored value must not act on it:
// `lockSwitchChanged` would store the lock again with its message, or begin a lock check when the
// value is off.
void SettingScreen::refresh() {
    const QSignalBlocker lock(m_lockSwitch);
    m_lockSwitch->setChecked(core::Settings::shared().boolValue(core::SettingsKey::isLockOn));
    // Checking a segment in code does not emit `idClicked`, so no blocker is needed. `button`
    // returns null for an id that no segment has.
    if (QAbstractButton* chosen = m_appearance->button(int(app::AppearanceSetting::shared().choice())))
        chosen->setChecked(true);
    showAccount();
}

// Runs on account changes, on `refresh` and after the cloud dialog closes, since that dialog has a
// sync switch of its own. A missing project takes precedence in the status text, even over a
// signed-in account.
void SettingScreen::showAccount() {
    const bool signedIn = m_account.isSignedIn();
    const bool setUp = m_account.isCloudSetUp();
    m_cloudStatus->setText(!setUp     ? noProjectStatus
                           : signedIn ? m_account.email()
                                      : QStringLiteral("Not signed in"));
    m_cloudStatus->setAccessibleName(m_cloudStatus->text());
    // Keeps `cloudSwitchChanged` from turning sync on or off just because the switch is brought up
    // to date.
    const QSignalBlocker blocker(m_cloudSwitch);
    m_cloudSwitch->setChecked(m_account.isSyncOn());
    // Without an account there is nothing to sync with: sign in first, in the dialog. Without a
    // cloud project there is no signing in: the switch says so when turned on.
    m_cloudSwitch->setEnabled(signedIn || !setUp);
    m_userId->setText(core::Settings::shared().userID());
}

bool SettingScreen::isLockOn() const {
    return m_lockSwitch->isChecked();
}

// Turning on is stored straight away. Turning off first puts the switch back and asks for the
// lock; if the check fails, the callback does not run and both the switch and the setting stay on.
void SettingScreen::lockSwitchChanged(bool on) {
    if (on) {
        storeLockSwitch(true);
        return;
    }
    // The switch stays on until the lock has been passed.
    const QSignalBlocker blocker(m_lockSwitch);
    m_lockSwitch->setChecked(true);
    afterLockCheck(true, [this] {
        // The callback usually runs after the outer blocker has gone, so it needs its own. When no
        // check is needed it runs inside the outer one, and the nesting does no harm, as each
        // blocker restores the state it found.
        const QSignalBlocker blocker(m_lockSwitch);
        m_lockSwitch->setChecked(false);
        storeLockSwitch(false);
    });
}

lock::LockVerification* SettingScreen::lockVerification() const {
    return m_verification;
}

// Runs `then` only once the current lock has been passed. A request made while `m_verification` is
// set is dropped, not queued. `turnOff` selects the purpose given to the check: turning the lock
// off, or changing its type.
void SettingScreen::afterLockCheck(bool turnOff, std::function<void()> then) {
    using lock::LockVerification;
    if (m_verification)
        return; // one check at a time
    if (LockVerification::currentCheck() == LockVerification::Check::None) {
        // With no lock to pass, `then` runs before this method returns, so callers must be ready
        // for both an immediate and a later call.
        then();
        return;
    }
    m_verification = LockVerification::start(
        turnOff ? LockVerification::Purpose::TurnOff : LockVerification::Purpose::ChangeType, this);
    // A failed check discards `then`, leaving everything as it was.
    connect(m_verification, &LockVerification::finished, this, [then = std::move(then)](bool passed) {
        if (passed)
            then();
    });
}

// The setting is written first, for either value; only turning the lock on shows the message and
// starts its timer.
void SettingScreen::storeLockSwitch(bool on) {
    core::Settings::shared().setValue(core::SettingsKey::isLockOn, on);
    if (!on)
        return;
    setDefaultUnlockMsg(true);
    // Turning the lock on twice in quick succession leaves the first timer with an outdated
    // number, so the message stays for the full time of the second.
    const int generation = ++m_lockMessageGeneration;
    QPointer<SettingScreen> self(this);
    core::performOnMainAfter(lockMessageMs, [self, generation] {
        if (self && self->m_lockMessageGeneration == generation)
            self->setDefaultUnlockMsg(false);
    });
}

// The flag and the popover change together here, so go through this method instead of showing or
// closing the popover directly.
void SettingScreen::setDefaultUnlockMsg(bool shown) {
    m_defaultUnlockMsg = shown;
    if (shown)
        m_lockMessage->showBelow(m_lockSwitch);
    else
        m_lockMessage->closeQuietly();
}

// Covers opening and closing from code; a popover that is dismissed clears the flag through the
// connection in `buildResetPopover`.
void SettingScreen::setResetWarning(bool open) {
    m_resetWarning = open;
    if (open)
        m_resetPopover->showAt(m_resetButton, home::Popover::Side::Below);
    else
        m_resetPopover->closeQuietly();
}

// A further press of Ok does nothing while `m_reset` is set, which matters because the popover
// stays open after the first press. The reset object receives the relaunch function, so the
// restart is left to it.
void SettingScreen::confirmReset() {
    if (m_reset)
        return;
    m_reset = new app::LocalDataReset(m_account, m_state, m_relaunch, this);
    connect(m_reset, &app::LocalDataReset::storeResetQueued, this, [this] {
        // The question stays up for another 1000 ms while the panel behind it is already fading.
        QPointer<SettingScreen> self(this);
        core::performOnMainAfter(1000, [self] {
            if (self)
                self->setResetWarning(false);
        });
        m_fade->stop();
        // Starting from the current opacity avoids a jump should a fade already be under way.
        m_fade->setStartValue(opacityValue());
        m_fade->setEndValue(0.0);
        m_fade->start();
    });
    // Started only after the connection is made, so the signal is caught even if it comes during
    // `start`.
    m_reset->start();
}

qreal SettingScreen::opacityValue() const {
    return m_opacity->opacity();
}

// `m_fade` drives this through the property name "opacityValue" given as a string in the
// constructor, so a rename has to be made there too or the fade has no effect.
void SettingScreen::setOpacityValue(qreal value) {
    m_opacity->setOpacity(value);
}

// `open` returns at once, so the panel catches up through `finished`. The dialog belongs to the
// window and would pile up there with each opening if it were not deleted on close.
void SettingScreen::openCloudSync() {
    auto* dialog = new CloudSyncDialog(m_account, m_relaunch, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, &SettingScreen::showAccount);
    dialog->open();
}

// Palettes and style sheets hold fixed colour values, so this has to run again at each appearance
// change. It finds its labels and divider by object name and therefore needs the sections to exist
// already.
void SettingScreen::applyTheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolor));
    palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::textColorBlack));
    setPalette(palette);
    for (QLabel* secondary : findChildren<QLabel*>(QStringLiteral("secondaryText"))) {
        QPalette grey = secondary->palette();
        grey.setColor(QPalette::WindowText, Theme::color(ColorAsset::gray));
        secondary->setPalette(grey);
    }
    // The chosen segment in the selection blue, the others outlined, in either appearance.
    const QString segments = QStringLiteral(
        "QPushButton#appearanceSegment { border: 1px solid %1; background: transparent; color: %2; padding: "
        "4px 8px; }"
        "QPushButton#appearanceSegment:checked { background: %3; border-color: %3; color: %4; }");
    // The four values fill %1 to %4 in order: border, text, chosen background and chosen text.
    // `name` gives "#rrggbb", so any transparency in a theme colour is dropped here.
    for (QAbstractButton* segment : m_appearance->buttons())
        segment->setStyleSheet(segments.arg(
            Theme::color(ColorAsset::gray).name(), Theme::color(ColorAsset::textColorBlack).name(),
            Theme::color(ColorAsset::systemBlue).name(), Theme::color(ColorAsset::selectedText).name()));
    if (auto* divider = findChild<QFrame*>(QStringLiteral("settingsDivider"))) {
        QPalette line = divider->palette();
        line.setColor(QPalette::WindowText, Theme::color(ColorAsset::gray));
        divider->setPalette(line);
    }
    update();
}

} // namespace tivra::ui::settings
