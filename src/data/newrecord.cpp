#include "data/newrecord.h"

#include <QTextBoundaryFinder>
#include <QUuid>

namespace tivra::data {

QString NewRecord::identifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString NewRecord::noteDate(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString NewRecord::folderDate(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString NewRecord::cutTitle(const QString& typed) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, typed);
    int clusters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++clusters == maxTitleLength)
            return typed.left(finder.position());
    }
    return typed;
}

} // namespace tivra::data
