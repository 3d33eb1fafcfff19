#pragma once

#include <QString>
#include <QStringList>

namespace tivra::ui::lock {

/// Which PAM service checks the user's password: our own "tivra-note" service when it is
/// installed, otherwise a standard service every system has. Says in the log when it falls back.
class PamService final {
public:
    /// The service the install step puts in place.
    static inline const QString ownService = QStringLiteral("tivra-note");
    /// The standard service used when ours is missing.
    static inline const QString fallbackService = QStringLiteral("login");

    /// The directories PAM reads service files from, in its order.
    static QStringList systemDirectories();

    /// The service to use with the service files in `directories`, or the empty text when neither
    /// ours nor the fallback exists.
    static QString choose(const QStringList& directories);

    /// The name of the user who owns this process, or the empty text when it cannot be found.
    static QString currentUser();
};

} // namespace tivra::ui::lock
