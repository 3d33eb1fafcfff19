#include "ui/lock/patternsecret.h"

#include "ui/lock/patterngeometry.h"

#include <QStringList>

namespace tivra::ui::lock {

namespace {
const QString marker = QStringLiteral("dots");
} // namespace

QString PatternSecret::secretText(const QList<int>& dots) {
    QStringList parts;
    parts.reserve(dots.size());
    for (int dot : dots)
        parts << QString::number(dot);
    return parts.join(QLatin1Char('-'));
}

QString PatternSecret::protect(const QList<int>& dots) {
    const QString hashed = ProtectedSecret::protect(secretText(dots));
    return hashed.isEmpty() ? QString() : marker + hashed;
}

bool PatternSecret::isCurrent(const QString& stored) {
    return stored.startsWith(marker) && ProtectedSecret::isProtected(stored.mid(marker.size()));
}

ProtectedSecret::Verification PatternSecret::verify(const QList<int>& dots, double side,
                                                    const QString& stored) {
    if (stored.startsWith(marker)) {
        // A readable value never follows the marker: only a protected form is accepted here.
        const QString hashed = stored.mid(marker.size());
        if (!ProtectedSecret::isProtected(hashed))
            return {};
        return ProtectedSecret::verify(secretText(dots), hashed, ProtectedSecret::Legacy::PatternText);
    }
    // An earlier version's form: the centres of the dots on the grid as it is drawn now.
    const ProtectedSecret::Verification old = ProtectedSecret::verify(
        PatternGeometry::patternText(dots, side), stored, ProtectedSecret::Legacy::PatternText);
    return {old.matches, old.matches};
}

} // namespace tivra::ui::lock
