#include "ui/lock/lockverification.h"

#include "app/theme.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "ui/common/popover.h"
#include "ui/lock/faceauthenticator.h"
#include "ui/lock/locksettings.h"
#include "ui/lock/logcategories.h"
#include "ui/lock/loginpatternscreenmac.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/pinloginscreenmac.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
namespace Key = core::SettingsKey;
using app::FontFace;
using app::Theme;

namespace {
const QString component = QStringLiteral("LockVerification");
} // namespace

LockVerification::Check LockVerification::currentCheck() {
    core::Settings& settings = core::Settings::shared();
    const bool pinStored = !LockSettings::storedPin().isEmpty();
    // In the order the launch gate puts the lock screens up: the pattern above the PIN.
    if (settings.boolValue(Key::patternMac) && !LockSettings::storedPattern().isEmpty())
        return Check::Pattern;
    if (settings.boolValue(Key::patternMac) || settings.boolValue(Key::pinMac))
        return pinStored ? Check::Pin : Check::None;
    if (settings.boolValue(Key::defaultMac)) {
        if (FaceAuthenticator::shared().canAuthenticate())
            return Check::System;
        return pinStored ? Check::Pin : Check::None;
    }
    return Check::None;
}

QString LockVerification::reasonText(Purpose purpose) {
    return purpose == Purpose::TurnOff ? QStringLiteral("Confirm it's you to turn off the screen lock.")
                                       : QStringLiteral("Confirm it's you to change the lock type.");
}

QString LockVerification::systemReasonText(Purpose purpose) {
    return purpose == Purpose::TurnOff ? QStringLiteral("Authenticate to turn off the screen lock")
                                       : QStringLiteral("Authenticate to change the lock type");
}

LockVerification* LockVerification::start(Purpose purpose, QWidget* window) {
    auto* verification = new LockVerification(purpose, window);
    verification->begin(currentCheck());
    return verification;
}

LockVerification::LockVerification(Purpose purpose, QWidget* window)
    : QObject(window), m_purpose(purpose), m_window(window ? window->window() : nullptr) {}

LockVerification::~LockVerification() {
    // Gone with its owner while still asking: the cover goes too.
    delete m_cover;
}

void LockVerification::begin(Check check) {
    m_check = check;
    switch (check) {
    case Check::None: {
        QPointer<LockVerification> self(this);
        core::performOnMain([self] {
            if (self)
                self->finish(true);
        });
        return;
    }
    case Check::System:
        askSystem();
        return;
    case Check::Pin:
        askPin();
        return;
    case Check::Pattern:
        askPattern();
        return;
    }
}

void LockVerification::askSystem() {
    QPointer<LockVerification> self(this);
    FaceAuthenticator::shared().authenticate(
        systemReasonText(m_purpose), QStringLiteral("Use Passcode"), QStringLiteral("Cancel"),
        [self](const FaceAuthenticator::Outcome& outcome) {
            if (!self)
                return;
            if (!outcome) {
                self->finish(true);
                return;
            }
            // As at launch: when the tries are used up, the stored PIN is the other way in.
            if (outcome->refusal() != AuthenticationError::Refusal::cancelled &&
                !LockSettings::storedPin().isEmpty()) {
                self->askPin();
                return;
            }
            self->finish(false);
        });
}

void LockVerification::askPin() {
    m_check = Check::Pin;
    auto* screen = new PinLoginScreenMac(nullptr, LockScreenUse::Verify);
    m_pinScreen = screen;
    connect(screen, &PinLoginScreenMac::unlocked, this, [this] { finish(true); });
    showScreen(screen);
    screen->pinField()->setFocus(Qt::OtherFocusReason);
}

void LockVerification::askPattern() {
    m_check = Check::Pattern;
    auto* screen = new LoginPatternScreenMac(nullptr, LockScreenUse::Verify);
    m_patternScreen = screen;
    connect(screen, &LoginPatternScreenMac::unlocked, this, [this] { finish(true); });
    connect(screen, &LoginPatternScreenMac::pinFallback, this, [this] {
        // The screen is still in its own handler: replace it once that has returned.
        QPointer<LockVerification> self(this);
        core::performOnMain([self] {
            if (!self || self->m_finished)
                return;
            if (!LockSettings::storedPin().isEmpty())
                self->askPin();
            else
                self->askPattern(); // no PIN to fall back on: the pattern again (the wait still holds)
        });
    });
    showScreen(screen);
}

void LockVerification::showScreen(QWidget* screen) {
    if (!m_cover) {
        m_cover = new home::Popover(home::Popover::Kind::Interactive, m_window);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_band = new QWidget(content);
        m_band->setObjectName(QStringLiteral("LockVerificationBand"));
        m_band->setAutoFillBackground(true);
        auto* row = new QHBoxLayout(m_band);
        row->setContentsMargins(20, 12, 20, 12);
        m_reason = new QLabel(reasonText(m_purpose), m_band);
        m_reason->setFont(Theme::font(FontFace::Medium, 17));
        m_reason->setObjectName(QStringLiteral("LockVerificationReason"));
        m_reason->setWordWrap(true);
        m_cancel = new QPushButton(QStringLiteral("Cancel"), m_band);
        m_cancel->setObjectName(QStringLiteral("LockVerificationCancel"));
        m_cancel->setFont(Theme::font(FontFace::Medium, 14));
        m_cancel->setCursor(Qt::PointingHandCursor);
        m_cancel->setAutoDefault(false);
        row->addWidget(m_reason, 1);
        row->addWidget(m_cancel);
        column->addWidget(m_band);
        // A lock screen needs more height than the smallest window has: there it scrolls, and
        // the cover stays inside the window.
        m_screenArea = new QScrollArea(content);
        m_screenArea->setWidgetResizable(true);
        m_screenArea->setFrameShape(QFrame::NoFrame);
        m_screenArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column->addWidget(m_screenArea, 1);
        m_cover->setContent(content, 0);
        connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
        // A click outside or Escape.
        connect(m_cover, &home::Popover::dismissed, this, [this] { finish(false); });
        connect(&Theme::shared(), &Theme::appearanceChanged, this, &LockVerification::applyTheme);
        applyTheme();
    }
    if (m_screen) {
        m_screenArea->takeWidget();
        if (m_screen == m_patternScreen)
            m_patternScreen = nullptr;
        if (m_screen == m_pinScreen)
            m_pinScreen = nullptr;
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screen = screen;
    m_screenArea->setWidget(screen);
    screen->show();

    if (!m_cover->isVisible()) {
        // Over the whole window, inside it.
        if (m_window)
            m_cover->setGeometry(QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()));
        m_cover->show();
        m_cover->raise();
        m_cover->activateWindow();
    }
}

void LockVerification::finish(bool passed) {
    if (m_finished)
        return;
    m_finished = true;
    if (m_cover) {
        m_cover->closeQuietly();
        m_cover->deleteLater();
        m_cover = nullptr;
    }
    if (!passed)
        core::Log::line(lcLock(), component, QStringLiteral("the lock was not passed; nothing changes"));
    emit finished(passed);
    deleteLater();
}

void LockVerification::applyTheme() {
    // White on the dark end of the brand gradient: readable in both appearances.
    QPalette band = m_band->palette();
    band.setColor(QPalette::Window, Theme::color(ColorAsset::gradientDarkBlue));
    band.setColor(QPalette::WindowText, Qt::white);
    m_band->setPalette(band);
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent;"
                       " border: 1px solid white; border-radius: 6px; padding: 6px 18px; }"
                       "QPushButton:focus { border: 2px solid white; }"));
}

} // namespace tivra::ui::lock
