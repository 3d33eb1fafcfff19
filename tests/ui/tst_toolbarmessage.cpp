/*
 * Exercises the toolbar command path from payload to effect: a variant map is parsed into an
 * action with text parameters, which can then be read as integers, and a handler acts on the
 * command. Link addresses go through two separate checks whose answers can differ, and the
 * add-link dialog is driven through its fields and buttons. Qt Test pairs each function with the
 * one of the same name ending in _data and runs it once per row, so the column names and types
 * there must match the QFETCH calls.
 */
#include "common/profilefixture.h"
#include "ui/editor/createaddlinkmac.h"
#include "ui/editor/linkopener.h"
#include "ui/editor/textattributes.h"
#include "ui/editor/toolbarcommandhandler.h"
#include "ui/editor/toolbarmessage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tivra;
using namespace tivra::ui::editor;

using Parameters = ToolbarMessage::Parameters;

class TestToolbarMessage : public QObject {
    Q_OBJECT
private slots:
    void parseReadsActionAndParameters_data();
    void parseReadsActionAndParameters();
    void integerParameters_data();
    void integerParameters();
    void linkAddresses_data();
    void linkAddresses();
    void highlightFlipsEvenWithoutEditor();
    void linkDialogSendsWhatWasTyped_data();
    void linkDialogSendsWhatWasTyped();

private:
    // Built with the test object, so it exists before the first test function runs and outlives
    // the handlers and dialogs they create.
    ProfileFixture m_profile;
};

void TestToolbarMessage::parseReadsActionAndParameters_data() {
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Parameters>("moreData");
    QTest::newRow("complete") << ToolbarMessage::userInfo("insertTable", {{"rows", "3"}, {"columns", "2"}})
                              << true << "insertTable" << Parameters{{"rows", "3"}, {"columns", "2"}};
    QTest::newRow("no moreData") << QVariantMap{{"action", "bold"}} << true << "bold" << Parameters{};
    // A malformed moreData does not invalidate the message; the action survives with no
    // parameters.
    QTest::newRow("moreData not a dictionary")
        << QVariantMap{{"action", "bold"}, {"moreData", "x"}} << true << "bold" << Parameters{};
    // The integer 24 is dropped rather than converted, while the text entry beside it is kept.
    // Numbers must therefore travel as text, like "3" in the first row.
    QTest::newRow("non-text parameter left out")
        << QVariantMap{{"action", "setFontSize"}, {"moreData", QVariantMap{{"fontsize", 24}, {"other", "a"}}}}
        << true << "setFontSize" << Parameters{{"other", "a"}};
    QTest::newRow("no action") << QVariantMap{{"moreData", QVariantMap{}}} << false << "" << Parameters{};
    // An action is not converted either: 3 makes the message invalid instead of giving the action
    // "3".
    QTest::newRow("action not text") << QVariantMap{{"action", 3}} << false << "" << Parameters{};
    QTest::newRow("empty") << QVariantMap{} << false << "" << Parameters{};
}

void TestToolbarMessage::parseReadsActionAndParameters() {
    QFETCH(QVariantMap, userInfo);
    QFETCH(bool, valid);
    QFETCH(QString, action);
    QFETCH(Parameters, moreData);
    const auto message = ToolbarMessage::parse(userInfo);
    QCOMPARE(message.has_value(), valid);
    // Stops before the empty optional is dereferenced; the action and moreData columns of invalid
    // rows are never compared.
    if (!valid)
        return;
    QCOMPARE(message->action, action);
    QCOMPARE(message->moreData, moreData);
}

void TestToolbarMessage::integerParameters_data() {
    QTest::addColumn<Parameters>("moreData");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << Parameters{{"n", "24"}} << true << 24;
    QTest::newRow("zero") << Parameters{{"n", "0"}} << true << 0;
    QTest::newRow("negative") << Parameters{{"n", "-2"}} << true << -2;
    // An absent key yields the fallback passed to integer(), whereas a key present with empty
    // text, two rows below, is a failure.
    QTest::newRow("missing counts as 0") << Parameters{} << true << 0;
    QTest::newRow("letters") << Parameters{{"n", "x"}} << false << 0;
    QTest::newRow("empty") << Parameters{{"n", ""}} << false << 0;
    QTest::newRow("spaces") << Parameters{{"n", " 3"}} << false << 0;
    QTest::newRow("fraction") << Parameters{{"n", "2.5"}} << false << 0;
    QTest::newRow("hex") << Parameters{{"n", "0x10"}} << false << 0;
    // 99999999999 exceeds the 32-bit int maximum of 2147483647, so no value must come back rather
    // than a wrapped one.
    QTest::newRow("too large") << Parameters{{"n", "99999999999"}} << false << 0;
}

void TestToolbarMessage::integerParameters() {
    QFETCH(Parameters, moreData);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const ToolbarMessage message{"insertTable", moreData};
    const auto number = message.integer("n", 0);
    QCOMPARE(number.has_value(), valid);
    if (valid)
        QCOMPARE(*number, value);
}

void TestToolbarMessage::linkAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("openable");
    QTest::newRow("https") << "https://example.com/a?b=c" << true << true;
    QTest::newRow("http") << "http://example.com" << true << true;
    QTest::newRow("mailto") << "mailto:me@example.com" << true << true;
    QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true << true;
    // Passing the link check does not imply openable: the padded text is accepted, but the QUrl
    // built from it untrimmed is refused.
    QTest::newRow("surrounding spaces") << "  https://example.com  " << true << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("no scheme") << "example.com" << false << false;
    // The reverse mismatch: with no host here, and no recipient in the next row, the text is
    // refused as a link although its URL still counts as openable.
    QTest::newRow("http without host") << "http:///x" << false << true;
    QTest::newRow("empty mailto") << "mailto:" << false << true;
    QTest::newRow("empty") << "" << false << false;
}

void TestToolbarMessage::linkAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, link);
    QFETCH(bool, openable);
    QCOMPARE(ToolbarCommandHandler::isLinkAddress(address), link);
    QCOMPARE(LinkOpener::isOpenable(QUrl(address)), openable);
}

void TestToolbarMessage::highlightFlipsEvenWithoutEditor() {
    TextAttributes attributes;
    // Confirms the precondition: with no editor attached, the highlight state has to come from the
    // handler itself.
    QVERIFY(!attributes.isAttached());
    ToolbarCommandHandler handler(attributes, "#ffcc00");
    QVERIFY(!handler.isHighlightedSelected());
    handler.handle(ToolbarMessage::userInfo("setBackgroundColor", {}));
    QVERIFY(handler.isHighlightedSelected());
    // An unrelated command must leave the highlight alone. The state goes false, true, stays true
    // through bold, then false; had bold flipped or cleared it, the last command would end on
    // true.
    handler.handle(ToolbarMessage::userInfo("bold", {}));
    handler.handle(ToolbarMessage::userInfo("setBackgroundColor", {}));
    QVERIFY(!handler.isHighlightedSelected());
}

void TestToolbarMessage::linkDialogSendsWhatWasTyped_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("sent");
    QTest::newRow("label and address") << "Docs"
                                       << "https://example.com" << true;
    QTest::newRow("empty label") << ""
                                 << "https://example.com" << true;
    // Nothing is trimmed, so the posted label and linkUrl carry their spaces exactly as typed.
    QTest::newRow("spaces kept") << " a "
                                 << "  https://example.com " << true;
    QTest::newRow("empty address") << "Docs"
                                   << "" << false;
}

void TestToolbarMessage::linkDialogSendsWhatWasTyped() {
    QFETCH(QString, label);
    QFETCH(QString, url);
    QFETCH(bool, sent);
    CreateAddLinkMac dialog(900);
    // The spy must be connected before the click, since it records only later emissions.
    QSignalSpy posts(&dialog, &CreateAddLinkMac::toolbarTapped);
    // The argument 900 gives a width of 300 and a height of 225, a third and a quarter of it.
    QCOMPARE(dialog.size(), QSize(300, 225));
    QVERIFY(dialog.labelField()->text().isEmpty());
    QCOMPARE(dialog.labelField()->placeholderText(), QStringLiteral("Label (Optional)"));
    QCOMPARE(dialog.urlField()->placeholderText(), QStringLiteral("Full URL Required"));
    QSignalSpy closes(&dialog, &CreateAddLinkMac::closeRequested);
    dialog.labelField()->setText(label);
    dialog.urlField()->setText(url);
    dialog.addButton()->click();
    // The add button requests closing even when the address is empty and nothing is posted.
    // click() emits synchronously, so the counts are read without running an event loop.
    QCOMPARE(closes.count(), 1);
    QCOMPARE(posts.count(), sent ? 1 : 0);
    if (sent) {
        // The first index picks the emission, the second its argument; without the guard on sent,
        // the list would be empty here.
        const auto message = posts.at(0).at(0).value<ToolbarMessage>();
        QCOMPARE(message.action, QStringLiteral("addLink"));
        QCOMPARE(message.moreData, (Parameters{{"label", label}, {"linkUrl", url}}));
    }
    dialog.cancelButton()->click();
    // Cancel adds a second close request, taking the count from 1 to 2, but must leave the number
    // of posts unchanged.
    QCOMPARE(closes.count(), 2);
    QCOMPARE(posts.count(), sent ? 1 : 0);
}

// Supplies main() with the application object that the dialog's widgets need. The moc include
// after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestToolbarMessage)
#include "tst_toolbarmessage.moc"
