#pragma once

namespace tivra::ui::home {
class HomeView;
}

namespace tivra::ui::lock {

class LaunchGate;
class LockPopovers;

/// Puts the privacy lock into the home screen: the first-run prompt and the PIN and pattern lock
/// screens into their layers, the set-up popovers, and the launch gate. Everything it makes
/// belongs to `home`.
class PrivacyLock final {
public:
    struct Parts {
        LaunchGate* gate;
        LockPopovers* popovers;
    };
    static Parts install(home::HomeView& home);
};

} // namespace tivra::ui::lock
