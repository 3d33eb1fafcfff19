/*
 * Opens and closes three set-up popovers by following boolean flags in the shared StateValue. The
 * constructor ties a flag to each Binding, and update compares that flag with the popover held
 * there: raised with none open builds one, lowered with one open closes it, and the other two
 * combinations do nothing. A dismissal travels the other way: it lowers the flag, whose change
 * signal leads back to update.
 */
#include "ui/lock/lockpopovers.h"

#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "ui/common/popover.h"
#include "ui/common/windowplacement.h"
#include "ui/lock/selectlocktypescreen.h"
#include "ui/lock/setpatternscreen.h"
#include "ui/lock/setpinscreen.h"

#include <QWidget>

namespace tivra::ui::lock {

using app::StateValue;

LockPopovers::LockPopovers(QWidget* owner) : QObject(owner), m_owner(owner) {
    m_chooser = Binding{[] { return StateValue::shared().lockTypePopover(); },
                        [](bool on) { StateValue::shared().setLockTypePopover(on); },
                        [] { return static_cast<QWidget*>(new SelectLockTypeScreen); },
                        {}};
    m_pinSetup = Binding{[] { return StateValue::shared().setPinScreenPopover(); },
                         [](bool on) { StateValue::shared().setSetPinScreenPopover(on); },
                         [] { return static_cast<QWidget*>(new SetPinScreen); },
                         {}};
    m_patternSetup = Binding{[] { return StateValue::shared().setPatternScreenPopover(); },
                             [](bool on) { StateValue::shared().setSetPatternScreenPopover(on); },
                             [] { return static_cast<QWidget*>(new SetPatternScreen); },
                             {}};
    StateValue& state = StateValue::shared();
    connect(&state, &StateValue::lockTypePopoverChanged, this, [this] { update(m_chooser); });
    connect(&state, &StateValue::setPinScreenPopoverChanged, this, [this] { update(m_pinSetup); });
    connect(&state, &StateValue::setPatternScreenPopoverChanged, this, [this] { update(m_patternSetup); });
    // A flag may already be raised before the connections exist, and no signal would announce it,
    // so the bindings are brought into line once here.
    for (Binding* binding : {&m_chooser, &m_pinSetup, &m_patternSetup})
        update(*binding);
}

LockPopovers::~LockPopovers() {
    for (Binding* binding : {&m_chooser, &m_pinSetup, &m_patternSetup}) {
        // The QPointer reads null if the popover was already destroyed elsewhere, so nothing is
        // deleted twice.
        if (binding->popover) {
            binding->popover->closeQuietly();
            delete binding->popover;
        }
    }
}

void LockPopovers::update(Binding& binding) {
    const bool wanted = binding.flag();
    if (wanted && !binding.popover) {
        auto* popover = new home::Popover(home::Popover::Kind::Interactive, m_owner);
        QWidget* content = binding.makeScreen();
        popover->setContent(content, 0);
        const QSize screen = app::ScreenMetrics::visibleSize();
        // A visible area of 1440 by 900 gives 1296 by 720 here, before the window's own size is
        // taken into account.
        popover->resize(qRound(screen.width() * 0.9), qRound(screen.height() * 0.8));
        // Centred on the window and never larger than it: the window may be far smaller than the
        // screen.
        home::WindowPlacement::centreIn(popover, m_owner);
        // Recorded before show, so that an update running meanwhile finds this popover and does
        // not build a second one.
        binding.popover = popover;
        auto setFlag = binding.setFlag;
        connect(popover, &home::Popover::dismissed, this, [setFlag] { setFlag(false); });
        popover->show();
        popover->raise();
        popover->activateWindow();
        // Typing starts in the first field (or button) of the screen.
        for (QWidget* next = popover->nextInFocusChain(); next != popover; next = next->nextInFocusChain()) {
            // Qt's focus chain is a ring, so the search ends on coming back to the popover; if no
            // widget qualifies, the focus is left as it is.
            if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(popover)) {
                next->setFocus(Qt::PopupFocusReason);
                break;
            }
        }
    } else if (!wanted && binding.popover) {
        home::Popover* popover = binding.popover;
        // Cleared before closing, so that an update reached from within closeQuietly finds nothing
        // left to close.
        binding.popover = nullptr;
        popover->closeQuietly();
        // The screen inside may be the one that lowered the flag: delete it once it has returned.
        popover->deleteLater();
    }
}

} // namespace tivra::ui::lock
