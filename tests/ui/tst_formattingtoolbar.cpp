/*
 * Clicks the buttons and popovers of a FormattingToolbar and checks the toolbarTapped messages
 * that come out, along with the selection, icon and popover state left behind. Each test builds
 * its own toolbar, but all of them share the one StateValue, so its selected array is emptied
 * before every run. Where a popover has to be opened first, the spy is attached after that, so
 * only the click under test is counted. sentMessages turns the recorded signals into plain pairs,
 * and comparing these with a literal list checks number, order and data together.
 */
#include "app/statevalue.h"
#include "common/profilefixture.h"
#include "ui/editor/createaddlinkmac.h"
#include "ui/formatting/alignmentpopover.h"
#include "ui/formatting/customheaderbuttonwithselected.h"
#include "ui/formatting/formattingtoolbar.h"
#include "ui/formatting/tablepopover.h"
#include "ui/formatting/textstylepopover.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace tivra;
using namespace tivra::ui::home;

namespace {

using Sent = QList<QPair<QString, QVariantMap>>; // action, moreData

// Keeps the order of emission. The first signal argument is unpacked from its QVariant as a
// ToolbarMessage, and its extra data is copied key by key into a QVariantMap so that it compares
// with the literals in the tests.
Sent sentMessages(const QSignalSpy& spy) {
    Sent sent;
    for (const auto& call : spy) {
        const auto message = call.at(0).value<ui::editor::ToolbarMessage>();
        QVariantMap moreData;
        for (auto it = message.moreData.cbegin(); it != message.moreData.cend(); ++it)
            moreData.insert(it.key(), it.value());
        sent.append({message.action, moreData});
    }
    return sent;
}

} // namespace

// A slot ending in _data supplies the rows for the slot it is named after, which then runs once
// for each row.
class TestFormattingToolbar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void buttonsSendTheirCommands_data();
    void buttonsSendTheirCommands();
    void textStylesSendInOrderAndClose_data();
    void textStylesSendInOrderAndClose();
    void toggleFlipsSelectionAtOnce_data();
    void toggleFlipsSelectionAtOnce();
    void alignmentChangesTheButtonsIcon();
    void tableCountsStayBetweenZeroAndTwenty();
    void linkDialogIsMadeAfreshEachTime();

private:
    // As a member it exists before the first test touches StateValue::shared() and lasts until the
    // test object goes.
    ProfileFixture m_profile;
};

// Qt Test calls this before each test function and each data row. Without it a row that ends with
// "boldimage" in the shared array would hand the next toolbar a bold button already selected.
void TestFormattingToolbar::init() {
    app::StateValue::shared().setSelectedArray({});
}

void TestFormattingToolbar::buttonsSendTheirCommands_data() {
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("action");
    QTest::newRow("highlighter") << "highlighter-H"
                                 << "setBackgroundColor";
    QTest::newRow("bold") << "IconBold"
                          << "bold";
    QTest::newRow("italic") << "IconItalic"
                            << "italic";
    QTest::newRow("underline") << "IconUnderline"
                               << "underline";
    QTest::newRow("strike-through") << "IconS"
                                    << "strikethrough";
}

void TestFormattingToolbar::buttonsSendTheirCommands() {
    QFETCH(QString, icon);
    QFETCH(QString, action);
    FormattingToolbar toolbar(app::StateValue::shared(), 900);
    QSignalSpy posts(&toolbar, &FormattingToolbar::toolbarTapped);
    QVERIFY(toolbar.button(icon));
    QCOMPARE(toolbar.button(icon)->iconSize(), QSize(18, 18));
    toolbar.button(icon)->click();
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    QCOMPARE(sentMessages(posts), (Sent{{action, QVariantMap{}}}));
}

// The label is the key by which the popover's button is found, so it has to match exactly, as in
// ". Bullet". Title and Heading send two messages, bold before the size, and sizes travel as
// strings.
void TestFormattingToolbar::textStylesSendInOrderAndClose_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<Sent>("expected");
    const QVariantMap none;
    auto size = [](const char* value) { return QVariantMap{{"fontsize", QString::fromLatin1(value)}}; };
    QTest::newRow("Title") << "Title" << Sent{{"bold", none}, {"setFontSize", size("24")}};
    QTest::newRow("Heading") << "Heading" << Sent{{"bold", none}, {"setFontSize", size("6")}};
    QTest::newRow("Subheading") << "Subheading" << Sent{{"setFontSize", size("4")}};
    QTest::newRow("Body") << "Body" << Sent{{"setFontSize", size("1")}};
    QTest::newRow("Monostyled") << "Monostyled" << Sent{{"setFontSize", size("3")}};
    QTest::newRow("Bullet") << ". Bullet" << Sent{{"unorderedList", none}};
    QTest::newRow("Number List") << "1. Number List" << Sent{{"orderedList", none}};
    QTest::newRow("Remove format") << "Remove format" << Sent{{"removeFormat", none}};
}

void TestFormattingToolbar::textStylesSendInOrderAndClose() {
    QFETCH(QString, label);
    QFETCH(Sent, expected);
    FormattingToolbar toolbar(app::StateValue::shared(), 900);
    toolbar.show();
    // Opened through its button first; otherwise the closing checks below would pass on a popover
    // that never opened.
    toolbar.button("IconAa")->click();
    QVERIFY(toolbar.showAa());
    QVERIFY(toolbar.textStylePopover()->isVisible());
    QSignalSpy posts(&toolbar, &FormattingToolbar::toolbarTapped);
    toolbar.textStylePopover()->button(label)->click();
    QCOMPARE(sentMessages(posts), expected);
    QVERIFY(!toolbar.showAa());
    QVERIFY(!toolbar.textStylePopover()->isVisible());
}

void TestFormattingToolbar::toggleFlipsSelectionAtOnce_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("selected") << QStringList{"boldimage", "italicimage"} << QStringList{"italicimage"};
    // Switching off has to remove every copy of the entry, not just the first, while switching on
    // appends at the end: {"x"} becomes {"x", "boldimage"}.
    QTest::newRow("twice") << QStringList{"boldimage", "x", "boldimage"} << QStringList{"x"};
    QTest::newRow("not selected") << QStringList{"x"} << QStringList{"x", "boldimage"};
}

void TestFormattingToolbar::toggleFlipsSelectionAtOnce() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    auto& state = app::StateValue::shared();
    // Set before the toolbar is built, so the first isSelected() check covers the state a new
    // button picks up from the array.
    state.setSelectedArray(before);
    FormattingToolbar toolbar(state, 900);
    auto* bold = qobject_cast<CustomHeaderButtonWithSelected*>(toolbar.button("IconBold"));
    QVERIFY(bold);
    QCOMPARE(bold->isSelected(), before.contains("boldimage"));
    QSignalSpy posts(&toolbar, &FormattingToolbar::toolbarTapped);
    bold->click();
    QCOMPARE(sentMessages(posts), (Sent{{"bold", QVariantMap{}}}));
    // Compared straight after click() with no waiting, so the array and the button must change
    // synchronously, without an answer from an editor.
    QCOMPARE(state.selectedArray(), after);
    QCOMPARE(bold->isSelected(), after.contains("boldimage"));
}

void TestFormattingToolbar::alignmentChangesTheButtonsIcon() {
    FormattingToolbar toolbar(app::StateValue::shared(), 900);
    toolbar.show();
    QCOMPARE(toolbar.selectedAlignmentImage(), QStringLiteral("align_left"));
    toolbar.button("align_left")->click();
    QVERIFY(toolbar.showAlignment());
    QSignalSpy posts(&toolbar, &FormattingToolbar::toolbarTapped);
    toolbar.alignmentPopover()->button("align_right")->click();
    QCOMPARE(sentMessages(posts), (Sent{{"justifyRight", QVariantMap{}}}));
    QCOMPARE(toolbar.selectedAlignmentImage(), QStringLiteral("align_right"));
    // The button is looked up by the icon it now shows, so after the choice it must be found as
    // "align_right".
    QVERIFY(toolbar.button("align_right"));
    QVERIFY(!toolbar.showAlignment());
}

// Both counts start at 2. Five clicks down would pass zero by three and 25 clicks up would reach
// 27, so the results 0 and 20 show that surplus clicks are ignored.
void TestFormattingToolbar::tableCountsStayBetweenZeroAndTwenty() {
    FormattingToolbar toolbar(app::StateValue::shared(), 900);
    toolbar.show();
    TablePopover* table = toolbar.tablePopover();
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    for (int i = 0; i < 5; ++i)
        table->rowsMinus()->click();
    QCOMPARE(table->rows(), 0);
    for (int i = 0; i < 25; ++i)
        table->columnsPlus()->click();
    QCOMPARE(table->columns(), 20);
    // Opened only after the counts were changed: if opening reset them, the message would carry 2
    // and 2 instead of "0" and "20".
    toolbar.button("IconTable")->click();
    QVERIFY(toolbar.showTable());
    QSignalSpy posts(&toolbar, &FormattingToolbar::toolbarTapped);
    table->addTable()->click();
    QCOMPARE(sentMessages(posts), (Sent{{"insertTable", QVariantMap{{"rows", "0"}, {"columns", "20"}}}}));
    QVERIFY(!toolbar.showTable());
    QCOMPARE(table->rows(), 0); // kept for the next opening
}

void TestFormattingToolbar::linkDialogIsMadeAfreshEachTime() {
    FormattingToolbar toolbar(app::StateValue::shared(), 900);
    toolbar.show();
    toolbar.button("IconLink")->click();
    QVERIFY(toolbar.showAlert());
    auto* dialog = toolbar.linkPopover()->findChild<ui::editor::CreateAddLinkMac*>();
    QVERIFY(dialog);
    dialog->urlField()->setText("https://example.com");
    dialog->cancelButton()->click();
    QTRY_VERIFY(!toolbar.showAlert());
    toolbar.button("IconLink")->click();
    QVERIFY(toolbar.showAlert());
    // Searched for again because the first dialog's pointer may no longer be valid. If the old
    // dialog were found here, its typed address would fail the check for an empty field.
    auto* fresh = toolbar.linkPopover()->findChild<ui::editor::CreateAddLinkMac*>();
    QVERIFY(fresh);
    QVERIFY(fresh->urlField()->text().isEmpty());
    // What the fresh dialog sends reaches the editor through the toolbar, once.
    QSignalSpy posts(&toolbar, &FormattingToolbar::toolbarTapped);
    fresh->labelField()->setText("Docs");
    fresh->urlField()->setText("https://example.com");
    fresh->addButton()->click();
    QCOMPARE(sentMessages(posts),
             (Sent{{"addLink", QVariantMap{{"label", "Docs"}, {"linkUrl", "https://example.com"}}}}));
}

// The class is declared in this source file, so the moc output has to be included after it for its
// slots to be known.
QTEST_MAIN(TestFormattingToolbar)
#include "tst_formattingtoolbar.moc"
