#pragma once

#include "app/appdelegate.h"

namespace tivra::data {
class PersistenceController;
}

namespace tivra::app {

/// The application: its initialisation wires what must exist before the first view, in order:
/// the delegate, the template store, the cloud client's configuration and both cloud listeners.
class Tivra_Notes_macApp final {
public:
    Tivra_Notes_macApp();

    AppDelegate& appDelegate() { return m_appDelegate; }

private:
    AppDelegate m_appDelegate;
    data::PersistenceController* m_persistenceController = nullptr;
};

} // namespace tivra::app
