/*
 * Uses one compiled-in id for both the desktop file name and the themed icon, so the two always
 * match.
 */
#include "app/desktopidentity.h"

#include <QGuiApplication>
#include <QIcon>

namespace tivra::app {

QString DesktopIdentity::applicationId() {
    return QStringLiteral(TIVRA_APPLICATION_ID);
}

void DesktopIdentity::apply() {
    QGuiApplication::setDesktopFileName(applicationId());
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(applicationId(), QIcon(QStringLiteral(":/icons/iconappwithmodespng.svg"))));
}

} // namespace tivra::app
