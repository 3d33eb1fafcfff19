#pragma once

#include "app/appdelegate.h"

namespace tivra::data {
class PersistenceController;
}

namespace tivra::app {

/// The application: its initialisation wires what must exist before the first view, in order:
/// the delegate, the template store and the cloud stores the repositories write to. The cloud
/// itself (the client's configuration and ID token, both listeners, the sending of pending
/// changes) starts with `startCloud`, which the window calls once the privacy lock has been
/// passed: nothing goes to or comes from the cloud while the notes are locked.
class Tivra_Notes_macApp final {
public:
    Tivra_Notes_macApp();

    AppDelegate& appDelegate() { return m_appDelegate; }

    /// Configures the cloud client and starts both listeners; they send and listen once the
    /// account's ID token is at hand. Only the first call does anything.
    void startCloud();
    /// True once `startCloud` has run.
    bool isCloudStarted() const { return m_cloudStarted; }

private:
    AppDelegate m_appDelegate;
    data::PersistenceController* m_persistenceController = nullptr;
    bool m_cloudStarted = false;
};

} // namespace tivra::app
