/*
 * Checks the colours, fonts and images that Theme hands out by name. Most checks run one row per
 * name or size from a _data slot, so a failure names the asset at fault. The live test swaps the
 * application palette and waits for the shared Theme to follow, then puts the old palette back
 * because later slots use the same application. The last two slots cover tinting and what comes
 * back for a name that does not exist.
 */
#include "app/theme.h"
#include "common/profilefixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace tivra::app;

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void everyColourHasTwoAppearances_data();
    void everyColourHasTwoAppearances();
    void coloursFollowSystemAppearanceLive();
    void interFacesAtFixedSizes_data();
    void interFacesAtFixedSizes();
    void everyImageNameIsDrawn_data();
    void everyImageNameIsDrawn();
    void templatesTakeTheTint();
    void unknownNamesAreVisible();

private:
    // Built with the test object, after QTEST_MAIN has made the application and before the first
    // slot runs, and it lives until the last slot is done.
    ProfileFixture m_profile;
};

void TestTheme::everyColourHasTwoAppearances_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name :
         {ColorAsset::darkbgcolor, ColorAsset::darkbgcolormain, ColorAsset::textColorBlack, ColorAsset::gray,
          ColorAsset::isHighlightedBG, ColorAsset::gradientLightBlue, ColorAsset::gradientDarkBlue,
          ColorAsset::systemBlue})
        QTest::newRow(qPrintable(name)) << name;
}

void TestTheme::everyColourHasTwoAppearances() {
    QFETCH(QString, name);
    QVERIFY(Theme::colorNames().contains(name));
    const QColor light = Theme::color(name, Appearance::Light);
    const QColor dark = Theme::color(name, Appearance::Dark);
    QVERIFY(light.isValid() && dark.isValid());
    // Magenta is what Theme::color returns for an unknown name, as unknownNamesAreVisible checks,
    // so this catches a listed name that has no colour of its own.
    QVERIFY(light != QColor(Qt::magenta));
    // The canvas and the text swap sides between the appearances.
    if (name == ColorAsset::darkbgcolor)
        QVERIFY(light.lightness() > 200 && dark.lightness() < 60);
    if (name == ColorAsset::textColorBlack)
        QVERIFY(light.lightness() < 60 && dark.lightness() > 200);
}

void TestTheme::coloursFollowSystemAppearanceLive() {
    const QPalette original = QApplication::palette();
    Theme& theme = Theme::shared();
    // The spy has to exist before the first setPalette, or the change to dark would go uncounted
    // and the count of 1 below would fail.
    QSignalSpy changed(&theme, &Theme::appearanceChanged);

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    QApplication::setPalette(dark);
    // The theme may follow the palette only once events are handled, so this runs the event loop
    // until the appearance matches or the time runs out. Both roles were set on a copy and applied
    // in one call, hence one signal.
    QTRY_COMPARE(theme.appearance(), Appearance::Dark);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Theme::color(ColorAsset::darkbgcolor), Theme::color(ColorAsset::darkbgcolor, Appearance::Dark));
    QCOMPARE(Theme::color(ColorAsset::textColorBlack),
             Theme::color(ColorAsset::textColorBlack, Appearance::Dark));

    QPalette light = original;
    light.setColor(QPalette::Window, QColor(245, 245, 245));
    light.setColor(QPalette::WindowText, QColor(10, 10, 10));
    QApplication::setPalette(light);
    QTRY_COMPARE(theme.appearance(), Appearance::Light);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(Theme::color(ColorAsset::darkbgcolor), Theme::color(ColorAsset::darkbgcolor, Appearance::Light));
    QApplication::setPalette(original);
}

void TestTheme::interFacesAtFixedSizes_data() {
    QTest::addColumn<FontFace>("face");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("weight");
    for (int size : {12, 14, 15, 16, 17})
        QTest::addRow("Inter-Regular %d", size) << FontFace::Regular << size << int(QFont::Normal);
    for (int size : {12, 13, 14, 16, 17, 20, 24, 28, 40})
        QTest::addRow("Inter-Medium %d", size) << FontFace::Medium << size << int(QFont::Medium);
    for (int size : {16, 24, 30, 40})
        QTest::addRow("Inter-Bold %d", size) << FontFace::Bold << size << int(QFont::Bold);
}

void TestTheme::interFacesAtFixedSizes() {
    QFETCH(FontFace, face);
    QFETCH(int, points);
    QFETCH(int, weight);
    const QFont font = Theme::font(face, points);
    // QFontInfo describes the font that was really picked. A missing Inter file would show here as
    // a substitute family, while QFont itself would just repeat the request.
    const QFontInfo info(font);
    QCOMPARE(info.family(), QStringLiteral("Inter"));
    // The number passed as points is expected as the pixel size: a request for 16 must give 16
    // pixels whatever the screen's resolution.
    QCOMPARE(info.pixelSize(), points);
    QCOMPARE(info.weight(), weight);
}

void TestTheme::everyImageNameIsDrawn_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isTemplate");
    const QStringList templates{
        "IconAllNotes",   "IconFolder",      "iconPlusBlack", "editButton",  "hamburgerIcon", "IconAa",
        "IconBold",       "IconItalic",      "IconUnderline", "IconS",       "highlighter-H", "IconLink",
        "IconTable",      "IconGallery",     "IconDelete",    "addNote",     "internet",      "noInternet",
        "gearshape.fill", "magnifyingglass", "align_left",    "align_right", "align_center",  "align_justify",
        "setUpLockIcon",  "thumbIcon",       "patternIcon",   "pinIcon"};
    for (const QString& name : templates)
        QTest::newRow(qPrintable(name)) << name << true;
    for (const char* name :
         {"IconEmptyNote", "iconappwithmodespng", "IconTivraWhiteLogo", "ActivationScreenBg"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void TestTheme::everyImageNameIsDrawn() {
    QFETCH(QString, name);
    QFETCH(bool, isTemplate);
    QVERIFY2(Theme::hasImage(name), qPrintable(name));
    QCOMPARE(Theme::isTemplate(name), isTemplate);
    const QImage image = Theme::pixmap(name, QSize(48, 48)).toImage();
    QCOMPARE(image.size(), QSize(48, 48));
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    // A blank pixmap of the right size would pass the checks above. Of the 48 x 48 = 2304 pixels,
    // more than 20 must have some opacity.
    QVERIFY2(painted > 20, qPrintable(name));
}

void TestTheme::templatesTakeTheTint() {
    const QColor tint(200, 20, 40);
    const QImage image = Theme::pixmap(QStringLiteral("IconBold"), QSize(36, 36), 1.0, tint).toImage();
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels at the edge of a shape are partly transparent and their stored colour can be
            // rounded, so just the fully opaque ones are compared with the tint.
            if (pixel.alpha() < 255)
                continue;
            ++opaque;
            QCOMPARE(pixel.rgb(), tint.rgb());
        }
    }
    // Without this an empty image would pass, since the loop would have compared nothing.
    QVERIFY(opaque > 0);
}

void TestTheme::unknownNamesAreVisible() {
    QCOMPARE(Theme::color(QStringLiteral("noSuchColour")), QColor(Qt::magenta));
    QVERIFY(!Theme::hasImage(QStringLiteral("noSuchImage")));
    QVERIFY(Theme::pixmap(QStringLiteral("noSuchImage"), QSize(18, 18)).isNull());
    // IconBold is a drawn image, so this shows that a name with path parts in it does not reach an
    // image by another route.
    QVERIFY(!Theme::hasImage(QStringLiteral("../icons/IconBold")));
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
