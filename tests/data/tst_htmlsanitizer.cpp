// The HTML sanitizer against hostile and ordinary note HTML. The vectors are shared with the
// editor page's sanitizer test (tests/ui/tst_editorsecurity.cpp): both read one allow-list.
#include "common/sanitizervectors.h"
#include "data/htmlsanitizer.h"

#include <QThread>
#include <QtTest>

#include <optional>

using tivra::data::HtmlSanitizer;

// Each test is driven by a table: whole documents with text that must stay or go, single style
// attributes, and markup whose size or nesting presses on the sanitizer's bounds.
class TestHtmlSanitizer : public QObject {
    Q_OBJECT
private slots:
    void sharedVectors_data();
    void sharedVectors();
    void styleDeclarations_data();
    void styleDeclarations();
    void hostileShapes_data();
    void hostileShapes();
};

// Reads the rows from the path the build passes in as a macro; they must fill the columns input,
// present and absent that sharedVectors fetches.
void TestHtmlSanitizer::sharedVectors_data() {
    sanitizervectors::addRows(QStringLiteral(TIVRA_SANITIZER_VECTORS));
}

void TestHtmlSanitizer::sharedVectors() {
    QFETCH(QString, input);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const tivra::core::Result<QString> sanitized = HtmlSanitizer::sanitize(input);
    // error() is asked for only on failure, since the message can be built even when the check
    // passes.
    QVERIFY2(sanitized.isSuccess(),
             qPrintable(sanitized.isSuccess() ? QString() : sanitized.error().description));
    const QString clean = sanitized.value();
    for (const QString& text : present)
        QVERIFY2(clean.contains(text), qPrintable(QStringLiteral("missing %1 in %2").arg(text, clean)));
    for (const QString& text : absent)
        QVERIFY2(!clean.contains(text), qPrintable(QStringLiteral("kept %1 in %2").arg(text, clean)));
    // Stable: what the sanitizer writes passes through it unchanged.
    QCOMPARE(HtmlSanitizer::sanitize(clean).value(), clean);
}

void TestHtmlSanitizer::styleDeclarations_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("kept");
    // Each kept declaration is written with a closing semicolon, even the last one, which had none
    // in the input.
    QTest::newRow("allowed") << "color: #ff0000; font-weight: bold"
                             << "color: #ff0000; font-weight: bold;";
    // In CSS, \6f is an escaped letter o, so a browser reads this name as color. The sanitizer
    // drops the declaration instead of decoding the name.
    QTest::newRow("property name escaped") << "col\\6fr: red"
                                           << "";
    QTest::newRow("upper case name") << "COLOR: red"
                                     << "color: red;";
    // A refused declaration is dropped alone; the one after it survives.
    QTest::newRow("position") << "position: fixed; color: red"
                              << "color: red;";
    QTest::newRow("unknown function") << "color: attr(x)"
                                      << "";
    QTest::newRow("image-set") << "background-color: image-set(\"a.png\" 1x)"
                               << "";
    QTest::newRow("nested parenthesis") << "color: rgb((1),2,3)"
                                        << "";
    // The whole declaration goes, not just the !important mark.
    QTest::newRow("important") << "color: red !important"
                               << "";
    QTest::newRow("at-rule") << "color: red; @import 'x'"
                             << "color: red;";
    // Splits into two empty pieces, a name without a colon, a colon without a name, and finally
    // one whole declaration, which is the only one kept.
    QTest::newRow("empty and broken") << ";;color;: ;color: blue"
                                      << "color: blue;";
}

void TestHtmlSanitizer::styleDeclarations() {
    QFETCH(QString, style);
    QFETCH(QString, kept);
    QCOMPARE(HtmlSanitizer::sanitizeStyle(style), kept);
}

namespace {
QString repeated(const QString& part, int times) {
    return part.repeated(times);
}

/// `open` `times` times, then `inner`, then `close` as many times.
QString nested(const QString& open, const QString& inner, const QString& close, int times) {
    return open.repeated(times) + inner + close.repeated(times);
}

/// One element with `count` attributes.
QString attributed(int count) {
    QString html = QStringLiteral("<span");
    // The names differ (a0, a1 and so on) because an HTML parser keeps only the first of several
    // attributes with one name.
    for (int i = 0; i < count; ++i)
        html += QStringLiteral(" a%1=\"%1\"").arg(i);
    return html + QStringLiteral(">x</span>");
}
} // namespace

void TestHtmlSanitizer::hostileShapes_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("refusal"); // empty: taken, holding `kept`
    QTest::addColumn<QString>("kept");
    // The boundary rows follow this constant, but the expected messages spell out 490, so changing
    // the bound means changing them as well.
    const int depth = HtmlSanitizer::maxDepth;
    const QString deep = QStringLiteral("deep");
    QTest::newRow("span nested 20,000 deep")
        << nested("<span>", deep, "</span>", 20000) << "nests elements more than 490 deep"
        << "";
    // Exactly 490 levels come back unchanged, and the next row, with 491, is refused. Together
    // they pin the bound on both sides.
    QTest::newRow("span nested at the bound")
        << nested("<span>", deep, "</span>", depth) << "" << nested("<span>", deep, "</span>", depth);
    QTest::newRow("span nested one past the bound")
        << nested("<span>", deep, "</span>", depth + 1) << "nests elements more than 490 deep"
        << "";
    // This breaks the depth bound too, yet the tag bound is the one reported. The 100,000 <b> tags
    // below stay under 250,000 and so are refused for their depth.
    QTest::newRow("div nested 300,000 deep, unclosed")
        << repeated("<div>", 300000) << "has more than 250000 tags"
        << "";
    QTest::newRow("<b> 8,000 times") << repeated("<b>", 8000) + deep << "nests elements more than 490 deep"
                                     << "";
    QTest::newRow("<b> 100,000 times")
        << repeated("<b>", 100000) + deep << "nests elements more than 490 deep"
        << "";
    // A </p> with nothing to close makes the parser add an empty paragraph, but it leaves each <b>
    // open, so the nesting still grows by one each time. The 200,000 tags stay under the tag
    // bound.
    QTest::newRow("<b> with </p> between, 100,000 times")
        << repeated("<b></p>", 100000) << "nests elements more than 490 deep"
        << "";
    QTest::newRow("one element with 100,000 attributes") << attributed(100000) << "more than 256 attributes"
                                                         << "";
    // 256 attributes are still accepted, though none of these names is allowed, so the element
    // comes out bare.
    QTest::newRow("one element with 256 attributes") << attributed(256) << ""
                                                     << "<span>x</span>";
    // All of these attributes share one name. They are counted as written, not after duplicates
    // have been dropped.
    QTest::newRow("unquoted attributes, 300,000") << "<p " + repeated("a ", 300000) + ">x"
                                                  << "more than 256 attributes"
                                                  << "";
    QTest::newRow("end tag with 100,000 attributes") << "<p>x</p " + repeated("a ", 100000) + ">"
                                                     << "more than 256 attributes"
                                                     << "";
    // <br> never nests, so only the tag bound can stop this input. Comments count against the same
    // bound in the next row.
    QTest::newRow("elements, 300,000") << repeated("<br>", 300000) << "has more than 250000 tags"
                                       << "";
    QTest::newRow("comments, 300,000") << repeated("<!---->", 300000) << "has more than 250000 tags"
                                       << "";
    // Start and end tags count separately: 200,000 tags, still under 250,000.
    QTest::newRow("paragraphs, 100,000")
        << repeated("<p>x</p>", 100000) << "" << repeated("<p>x</p>", 100000);
    QTest::newRow("huge text, 1 MiB") << repeated("a", 1 << 20) << "" << repeated("a", 1 << 20);
    // A < followed by a digit starts no tag, so it is text. Each piece grows from 10 to 20
    // characters when escaped, one million in and two million out.
    QTest::newRow("huge text to escape")
        << repeated("a<1 & b>2 ", 100000) << "" << repeated("a&lt;1 &amp; b&gt;2 ", 100000);
    // Four elements per table make 400 levels, within the bound.
    QTest::newRow("tables nested 100 deep")
        << nested("<table><tbody><tr><td>", deep, "</td></tr></tbody></table>", 100) << ""
        << nested("<table><tbody><tr><td>", deep, "</td></tr></tbody></table>", 100);
    // Three written elements per table already make 600 levels; the tbody that the parser adds
    // brings them to 800.
    QTest::newRow("tables nested 200 deep, tbody implied")
        << nested("<table><tr><td>", deep, "</td></tr></table>", 200) << "nests elements more than 490 deep"
        << "";
    QTest::newRow("lists nested past the bound")
        << nested("<ul><li>", deep, "</li></ul>", 300) << "nests elements more than 490 deep"
        << "";
    // Markup that will be dropped still counts towards the depth: 2 times 300 is 600. The next row
    // has 400 levels and loses only the svg.
    QTest::newRow("dropped subtree nested past the bound")
        << "<p>kept</p>" + nested("<svg><g>", deep, "</g></svg>", 300) << "nests elements more than 490 deep"
        << "";
    QTest::newRow("dropped subtree nested within the bound")
        << "<p>kept</p>" + nested("<svg><g>", deep, "</g></svg>", 200) << ""
        << "<p>kept</p>";
    // Formatting elements that the parser makes again in every paragraph, once their blocks
    // have closed: what the markup asks for grows with the product of both counts.
    QString formatting;
    // Each <b> gets its own id because the parser remembers at most three identical formatting
    // elements. With 400 different ones, 100,000 paragraphs would ask for 40 million elements from
    // only about 201,000 tags.
    for (int i = 0; i < 400; ++i)
        formatting += QStringLiteral("<div><b id=%1></div>").arg(i);
    QTest::newRow("formatting made again, 400 in each of 100,000 paragraphs")
        << formatting + repeated("<p>x</p>", 100000) << "needs more than"
        << "";
    // 480 div elements with 50 open <i> inside make 530 levels, before any paragraph is counted.
    QTest::newRow("mixed") << nested("<div style=\"color: red\">",
                                     repeated("<i>", 50) + repeated("<p " + repeated("a ", 20) + ">t", 2000),
                                     "</div>", 480)
                           << "nests elements more than 490 deep"
                           << "";
}

void TestHtmlSanitizer::hostileShapes() {
    QFETCH(QString, input);
    QFETCH(QString, refusal);
    QFETCH(QString, kept);
    // On a thread with a small stack: no walk may recurse per level of the markup.
    std::optional<tivra::core::Result<QString>> result;
    // Stays empty when the first pass refuses the input, so the second pass is checked only for
    // accepted markup.
    std::optional<tivra::core::Result<QString>> again;
    QThread* thread = QThread::create([&] {
        result = HtmlSanitizer::sanitize(input);
        if (result->isSuccess())
            again = HtmlSanitizer::sanitize(result->value());
    });
    thread->setStackSize(256 * 1024);
    thread->start();
    // Both results are written by the thread, so they may be read only after it has ended.
    QVERIFY(thread->wait());
    delete thread;
    QVERIFY(result);
    if (!refusal.isEmpty()) {
        QVERIFY(!result->isSuccess());
        QCOMPARE(result->error().domain, QStringLiteral("HtmlSanitizer"));
        QVERIFY2(result->error().description.contains(refusal), qPrintable(result->error().description));
        return;
    }
    QVERIFY2(result->isSuccess(), qPrintable(result->isSuccess() ? QString() : result->error().description));
    // The sizes are compared first, and the content with QVERIFY, so a mismatch does not print
    // strings of up to two million characters.
    QCOMPARE(result->value().size(), kept.size());
    QVERIFY(result->value() == kept);
    QVERIFY(again && again->isSuccess());
    QVERIFY(again->value() == kept);
}

QTEST_GUILESS_MAIN(TestHtmlSanitizer)
#include "tst_htmlsanitizer.moc"
