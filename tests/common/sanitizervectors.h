// The HTML sanitizer's shared vectors (tests/common/sanitizervectors.json) as a QtTest data table:
// the program's sanitizer and the editor page's run the same rows.
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtTest>

namespace sanitizervectors {

/// Adds the columns "input", "present" and "absent" and one row per vector of `path`.
inline void addRows(const QString& path) {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray vectors = QJsonDocument::fromJson(file.readAll()).array();
    QVERIFY(!vectors.isEmpty());
    for (const QJsonValue& value : vectors) {
        const QJsonObject vector = value.toObject();
        QStringList present, absent;
        for (const QJsonValue& text : vector.value("present").toArray())
            present << text.toString();
        for (const QJsonValue& text : vector.value("absent").toArray())
            absent << text.toString();
        QTest::newRow(qPrintable(vector.value("name").toString()))
            << vector.value("input").toString() << present << absent;
    }
}

} // namespace sanitizervectors
