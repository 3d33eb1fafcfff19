// The HTML sanitizer against hostile and ordinary note HTML. The vectors are shared with the
// editor page's sanitizer test (tests/ui/tst_editorsecurity.cpp): both read one allow-list.
#include "common/sanitizervectors.h"
#include "data/htmlsanitizer.h"

#include <QtTest>

using tivra::data::HtmlSanitizer;

class TestHtmlSanitizer : public QObject {
    Q_OBJECT
private slots:
    void sharedVectors_data();
    void sharedVectors();
    void styleDeclarations_data();
    void styleDeclarations();
};

void TestHtmlSanitizer::sharedVectors_data() {
    sanitizervectors::addRows(QStringLiteral(TIVRA_SANITIZER_VECTORS));
}

void TestHtmlSanitizer::sharedVectors() {
    QFETCH(QString, input);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString clean = HtmlSanitizer::sanitize(input);
    for (const QString& text : present)
        QVERIFY2(clean.contains(text), qPrintable(QStringLiteral("missing %1 in %2").arg(text, clean)));
    for (const QString& text : absent)
        QVERIFY2(!clean.contains(text), qPrintable(QStringLiteral("kept %1 in %2").arg(text, clean)));
    // Stable: what the sanitizer writes passes through it unchanged.
    QCOMPARE(HtmlSanitizer::sanitize(clean), clean);
}

void TestHtmlSanitizer::styleDeclarations_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("kept");
    QTest::newRow("allowed") << "color: #ff0000; font-weight: bold"
                             << "color: #ff0000; font-weight: bold;";
    QTest::newRow("property name escaped") << "col\\6fr: red"
                                           << "";
    QTest::newRow("upper case name") << "COLOR: red"
                                     << "color: red;";
    QTest::newRow("position") << "position: fixed; color: red"
                              << "color: red;";
    QTest::newRow("unknown function") << "color: attr(x)"
                                      << "";
    QTest::newRow("image-set") << "background-color: image-set(\"a.png\" 1x)"
                               << "";
    QTest::newRow("nested parenthesis") << "color: rgb((1),2,3)"
                                        << "";
    QTest::newRow("important") << "color: red !important"
                               << "";
    QTest::newRow("at-rule") << "color: red; @import 'x'"
                             << "color: red;";
    QTest::newRow("empty and broken") << ";;color;: ;color: blue"
                                      << "color: blue;";
}

void TestHtmlSanitizer::styleDeclarations() {
    QFETCH(QString, style);
    QFETCH(QString, kept);
    QCOMPARE(HtmlSanitizer::sanitizeStyle(style), kept);
}

QTEST_GUILESS_MAIN(TestHtmlSanitizer)
#include "tst_htmlsanitizer.moc"
