/*
 * Passes a link to the desktop's handler only if its scheme is on a fixed list. open() makes the
 * check itself, so callers need not.
 */
#include "ui/editor/linkopener.h"

#include <QDesktopServices>

namespace tivra::ui::editor {

bool LinkOpener::isOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

bool LinkOpener::open(const QUrl& url) {
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace tivra::ui::editor
