/*
 * Counts and cuts text at the grapheme boundaries Qt's finder reports, so an accented letter or a
 * joined emoji stays whole. Each function walks the boundaries from the start of the text, and the
 * limited ones stop as soon as the answer is known.
 */
#include "data/textclusters.h"

#include <QTextBoundaryFinder>

#include <algorithm>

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

QString TextClusters::left(const QString& text, int limit, qsizetype maxCodeUnits) {
    if (limit <= 0 || maxCodeUnits <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    qsizetype end = 0; // the end of the last whole character kept
    qsizetype position = 0;
    // Boundaries are code unit offsets. With clusters ending at 2, 4 and 7 and a maximum of 5,
    // `end` stops at 4.
    while ((position = finder.toNextBoundary()) != -1 && position <= maxCodeUnits) {
        end = position;
        if (++clusters == limit)
            break;
    }
    if (end == 0 && !text.isEmpty()) {
        // Not one whole character fits: as many code points of the first as do.
        end = std::min(maxCodeUnits, text.size());
        // Cutting between the halves of a surrogate pair would leave invalid UTF-16. For a single
        // emoji of two code units and a maximum of 1, `end` drops to 0 and the result is empty.
        if (end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
            --end;
    }
    return text.left(end);
}

} // namespace tivra::data
