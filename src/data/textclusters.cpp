#include "data/textclusters.h"

#include <QTextBoundaryFinder>

namespace tivra::data {

int TextClusters::count(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

bool TextClusters::longerThan(const QString& text, int limit) {
    if (text.size() <= limit)
        return false; // a cluster is at least one code unit
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++clusters > limit)
            return true;
    }
    return false;
}

QString TextClusters::left(const QString& text, int limit) {
    if (limit <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++clusters == limit)
            return text.left(finder.position());
    }
    return text;
}

} // namespace tivra::data
