#pragma once

#include "ui/lock/protectedsecret.h"

#include <QList>
#include <QString>

namespace tivra::ui::lock {

/// The stored form of a pattern (the settings key `patternIDMac`). A pattern is kept as the grid
/// positions of its dots in the order drawn (0–8, row by row), so that the same drawing unlocks on
/// any screen, at any scale, whatever size the grid is drawn at:
///
///     dots$scrypt$ln=15,r=8,p=1$<salt>$<hash>
///
/// ("dots" before a `ProtectedSecret` form of the positions). Earlier versions stored the dots'
/// centres in points, which move with the screen's visible height: a protected form of that text,
/// or the text itself. Those are checked the old way, against the centres on the grid as it is
/// drawn now, and once matched are to be replaced by today's form. Nothing here logs. Safe on any
/// thread.
class PatternSecret final {
public:
    /// Today's stored form of `dots`; empty only if the system's random generator or the hash fails.
    static QString protect(const QList<int>& dots);
    /// Checks `dots`, drawn on a grid whose side is `side` points, against `stored` (either form).
    /// `needsUpgrade` says that `stored` should be replaced by `protect(dots)`.
    static ProtectedSecret::Verification verify(const QList<int>& dots, double side, const QString& stored);
    /// True when `stored` is today's form.
    static bool isCurrent(const QString& stored);

private:
    /// The text hashed for `dots`: their positions joined by hyphens ("0-1-2-5").
    static QString secretText(const QList<int>& dots);
};

} // namespace tivra::ui::lock
