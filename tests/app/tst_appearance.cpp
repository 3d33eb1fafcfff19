// The appearance choice and the desktop's colour scheme, read from a freedesktop appearance portal
// that this test serves on a private session bus (the test runs inside its own dbus-run-session).
#include "app/appearancesetting.h"
#include "app/colorschemeportal.h"
#include "app/theme.h"
#include "common/profilefixture.h"
#include "core/settings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QtTest>

using namespace tivra::app;
namespace core = tivra::core;

/// The portal's Settings interface as a desktop serves it, holding one "color-scheme" value.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Read() answers with this value. Assigning it directly sends no signal, so a test that must
    // show a live update goes through change() instead.
    uint scheme = 0;

    // Stores the value before announcing it, so a Read() made in answer to the signal gives the
    // same number.
    void change(uint value) {
        scheme = value;
        emit SettingChanged(ColorSchemePortal::settingsNamespace, ColorSchemePortal::key,
                            QDBusVariant(value));
    }

public slots:
    // Reached over the bus through ExportAllSlots. A group or name other than the colour scheme's
    // gets an empty text, not a D-Bus error.
    QDBusVariant Read(const QString& group, const QString& name) {
        if (group != ColorSchemePortal::settingsNamespace || name != ColorSchemePortal::key)
            return QDBusVariant(QString());
        // The value inside two variants, as the portal answers.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }

signals:
    // Carries the value in one variant, where Read() wraps it in two; ColorSchemePortal::fromValue
    // has to understand both shapes.
    void SettingChanged(const QString& group, const QString& name, const QDBusVariant& value);
};

// Qt Test runs init() before and cleanup() after each test function and each data row. A test that
// needs the portal registers m_portal itself, so the others run with nobody owning the service
// name.
class TestAppearance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void valuesOfTheColorScheme_data();
    void valuesOfTheColorScheme();
    void systemFollowsThePortalLive();
    void choiceWinsOverThePortalAndIsStoredOnlyWhenPicked();
    void withoutPortalSystemLeavesThePalette();

private:
    ProfileFixture m_profile;
    // Connected only by the tests that serve the portal, which is why cleanup() asks isConnected()
    // first.
    QDBusConnection m_desktop{QString()};
    FakePortal m_portal;
    QPalette m_original;
};

void TestAppearance::initTestCase() {
    // When this fails, Qt Test runs none of the test functions, so a missing bus shows as one
    // clear message.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(),
             "no session bus: run through ctest (dbus-run-session)");
    // Saved before Theme::shared() is called here, so the reference palette is the platform's and
    // not one the theme has set.
    m_original = QApplication::palette();
    Theme::shared();
}

void TestAppearance::init() {
    // The settings are shared by the whole process: a choice stored by one test would otherwise
    // decide the appearance in the next.
    core::Settings::shared().removeAll();
    m_portal.scheme = 0;
    QApplication::setPalette(m_original);
}

void TestAppearance::cleanup() {
    if (m_desktop.isConnected()) {
        m_desktop.unregisterService(ColorSchemePortal::service);
        m_desktop.unregisterObject(ColorSchemePortal::path);
        // Qt closes a named connection only when the last QDBusConnection object for it is gone,
        // so the member is replaced on the next line. The next test can then open "desktop" anew.
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        m_desktop = QDBusConnection(QString());
    }
    // Runs after a failed test too, so a theme palette left behind half-way does not stay.
    QApplication::setPalette(m_original);
}

void TestAppearance::valuesOfTheColorScheme_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("appearance"); // -1: none
    // Builds the shape Read() answers with: the value inside a variant inside another variant.
    const auto twice = [](const QVariant& v) {
        return QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(v))));
    };
    QTest::newRow("dark, two variants") << twice(1u) << int(Appearance::Dark);
    QTest::newRow("light, two variants") << twice(2u) << int(Appearance::Light);
    QTest::newRow("dark, one variant") << QVariant::fromValue(QDBusVariant(1u)) << int(Appearance::Dark);
    QTest::newRow("no preference") << twice(0u) << -1;
    // Numbers other than 1 and 2 have to read as no preference, not as the nearest known scheme.
    QTest::newRow("unknown number") << twice(7u) << -1;
    QTest::newRow("text") << twice(QStringLiteral("dark")) << -1;
}

void TestAppearance::valuesOfTheColorScheme() {
    QFETCH(QVariant, value);
    QFETCH(int, appearance);
    const std::optional<Appearance> read = ColorSchemePortal::fromValue(value);
    QCOMPARE(read ? int(*read) : -1, appearance);
}

void TestAppearance::systemFollowsThePortalLive() {
    // connectToBus opens a connection apart from the default session one, so the fake portal is a
    // bus peer of its own, as a desktop's would be.
    m_desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    QVERIFY(m_desktop.registerObject(ColorSchemePortal::path, &m_portal,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    // The name is claimed after the object is in place, so whoever sees the service appear can
    // already call it.
    QVERIFY(m_desktop.registerService(ColorSchemePortal::service));
    // Set without a signal and before the reader exists, so the first Dark can only come from
    // asking the portal.
    m_portal.scheme = 1;

    // `setting` is handed the address of `portal`, so `portal` is declared first and destroyed
    // last.
    ColorSchemePortal portal;
    AppearanceSetting setting(&portal);
    // The answer needs the event loop, so this polls. The theme and palette checks after it do not
    // wait: they have to be up to date as soon as the preference is.
    QTRY_COMPARE(portal.preferred(), std::optional<Appearance>(Appearance::Dark));
    QCOMPARE(Theme::shared().appearance(), Appearance::Dark);
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             Theme::color(ColorAsset::darkbgcolormain, Appearance::Dark));

    m_portal.change(2);
    QTRY_COMPARE(Theme::shared().appearance(), Appearance::Light);
    m_portal.change(1);
    QTRY_COMPARE(Theme::shared().appearance(), Appearance::Dark);
    // No preference any more: the platform's palette is back.
    m_portal.change(0);
    QTRY_VERIFY(!portal.preferred());
    QCOMPARE(QApplication::palette().color(QPalette::Window), m_original.color(QPalette::Window));
    // Following the desktop must not write a choice into the settings.
    QVERIFY(!core::Settings::shared().contains(core::SettingsKey::appearance));
}

void TestAppearance::choiceWinsOverThePortalAndIsStoredOnlyWhenPicked() {
    m_desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    QVERIFY(m_desktop.registerObject(ColorSchemePortal::path, &m_portal,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(m_desktop.registerService(ColorSchemePortal::service));
    m_portal.scheme = 1;

    ColorSchemePortal portal;
    AppearanceSetting setting(&portal);
    QTRY_COMPARE(Theme::shared().appearance(), Appearance::Dark);
    QCOMPARE(setting.choice(), AppearanceChoice::System);
    QVERIFY(!core::Settings::shared().contains(core::SettingsKey::appearance));

    // Attached after the start-up has settled, so the count of 1 below belongs to the pick of
    // Light alone.
    QSignalSpy changed(&setting, &AppearanceSetting::choiceChanged);
    setting.choose(AppearanceChoice::Light);
    QCOMPARE(core::Settings::shared().textValue(core::SettingsKey::appearance), QStringLiteral("light"));
    QCOMPARE(Theme::shared().appearance(), Appearance::Light);
    QCOMPARE(changed.count(), 1);
    // The desktop changing its mind does not override the user's pick.
    m_portal.change(1);
    // A polling check would pass at once, since the theme is Light already. The fixed wait lets
    // the signal arrive before the theme is looked at.
    QTest::qWait(300);
    QCOMPARE(Theme::shared().appearance(), Appearance::Light);

    // Going back to System stores the word "system" and does not remove the key. The theme is Dark
    // again at once, from the portal's scheme 1.
    setting.choose(AppearanceChoice::System);
    QCOMPARE(core::Settings::shared().textValue(core::SettingsKey::appearance), QStringLiteral("system"));
    QCOMPARE(Theme::shared().appearance(), Appearance::Dark);
}

void TestAppearance::withoutPortalSystemLeavesThePalette() {
    ColorSchemePortal portal; // nobody serves the portal
    AppearanceSetting setting(&portal);
    setting.choose(AppearanceChoice::Dark);
    QCOMPARE(Theme::shared().appearance(), Appearance::Dark);
    setting.choose(AppearanceChoice::System);
    QCOMPARE(QApplication::palette().color(QPalette::Window), m_original.color(QPalette::Window));
    // With no preference to follow, the theme still reports an appearance, Light, while the
    // palette is the platform's own.
    QCOMPARE(Theme::shared().appearance(), Appearance::Light);
    // A stored choice the program does not know reads as System.
    core::Settings::shared().setValue(core::SettingsKey::appearance, QStringLiteral("sepia"));
    QCOMPARE(setting.choice(), AppearanceChoice::System);
}

// The tests use QApplication's palette, so they need the application object this macro creates.
// The moc file is included because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
