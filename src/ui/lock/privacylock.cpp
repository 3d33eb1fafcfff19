/*
 * Creates the prompt and the two lock screens without a parent and hands each to its setter on the
 * home screen, then builds the launch gate and the popovers on that same home screen and returns
 * both.
 */
#include "ui/lock/privacylock.h"

#include "ui/home/homeview.h"
#include "ui/lock/askprivacylockscreen.h"
#include "ui/lock/launchgate.h"
#include "ui/lock/lockpopovers.h"
#include "ui/lock/loginpatternscreenmac.h"
#include "ui/lock/pinloginscreenmac.h"

namespace tivra::ui::lock {

PrivacyLock::Parts PrivacyLock::install(home::HomeView& home) {
    home.setPrivacyPrompt(new AskPrivacyLockScreen);
    home.setPinLockScreen(new PinLoginScreenMac);
    home.setPatternLockScreen(new LoginPatternScreenMac);
    return Parts{new LaunchGate(home), new LockPopovers(&home)};
}

} // namespace tivra::ui::lock
