/*
 * Checks the lock's calculations without a window: secrets are protected and verified again, typed
 * text is filtered, touch points are resolved to dots, and PAM status codes are turned into
 * errors. Nearly all the tests are table-driven, with a data function filling rows and the
 * function of the same name checking one row at a time. The tests share no fields, so each builds
 * its own input. The pattern tests build on one another's ground: the dot centres give the
 * coordinate text, and that text is the older stored form which the pattern secret tests still
 * expect to be accepted.
 */
#include "ui/lock/pamrequest.h"
#include "ui/lock/patterngeometry.h"
#include "ui/lock/patternsecret.h"
#include "ui/lock/pinfield.h"
#include "ui/lock/protectedsecret.h"

#include <QtTest>

#include <openssl/evp.h>
#include <security/pam_appl.h>

using namespace tivra::ui::lock;
using Legacy = ProtectedSecret::Legacy;
using Case = AuthenticationError::Case;

// Table columns pass through Qt's meta-type system, so the list types used as columns are declared
// here. The macro specialises a template of the global namespace and therefore has to stand
// outside any namespace.
Q_DECLARE_METATYPE(QList<QPointF>)
Q_DECLARE_METATYPE(QList<int>)

/// The rules of the lock that need no window: the stored form of a secret, the pattern grid and
/// its text, the PIN field's filter and how PAM's answers become errors.
class TestLockRules : public QObject {
    Q_OBJECT
private slots:
    void protectedFormDescribesItselfAndVerifies();
    void weakerFormVerifiesAndAsksForUpgrade();
    // Qt Test pairs a test with its table by name: verification_data() runs first, then
    // verification() once for each row. Rename the two together, or the test runs without its rows
    // and QFETCH finds no data.
    void verification_data();
    void verification();
    void pinFilter_data();
    void pinFilter();
    void dotCentres_data();
    void dotCentres();
    void hitTest_data();
    void hitTest();
    void patternText_data();
    void patternText();
    void lengthRule_data();
    void lengthRule();
    void patternSecret_data();
    void patternSecret();
    void patternSecretNamesItself();
    void pamStatusMapping_data();
    void pamStatusMapping();
};

// Protects the same PIN twice and compares the two stored strings, then verifies against both.
// Verification has to work from the stored string alone, since nothing else carries the salt from
// one call to the other.
void TestLockRules::protectedFormDescribesItselfAndVerifies() {
    const QString first = ProtectedSecret::protect(QStringLiteral("123456"));
    const QString second = ProtectedSecret::protect(QStringLiteral("123456"));
    // Algorithm and parameters are named; a fresh salt makes every stored form different.
    QVERIFY2(first.startsWith(QStringLiteral("$scrypt$ln=15,r=8,p=1$")), qPrintable(first));
    QVERIFY(first != second);
    QVERIFY(!first.contains(QStringLiteral("123456")));
    QVERIFY(ProtectedSecret::isProtected(first));
    for (const QString& stored : {first, second}) {
        const auto right = ProtectedSecret::verify(QStringLiteral("123456"), stored, Legacy::SixDigits);
        QVERIFY(right.matches);
        // The string was made with today's parameters, so a match must not ask for it to be stored
        // again. Raising the cost in ProtectedSecret means changing the prefix expected above as
        // well.
        QVERIFY(!right.needsUpgrade);
        QVERIFY(!ProtectedSecret::verify(QStringLiteral("123457"), stored, Legacy::SixDigits).matches);
        // An empty entry is refused like a wrong one, even though the stored form is well formed.
        QVERIFY(!ProtectedSecret::verify(QString(), stored, Legacy::SixDigits).matches);
    }
}

// Builds a stored string by hand with OpenSSL instead of calling protect(), which writes ln=15.
// This also ties the format to standard scrypt: verify() must reach the same hash from the salt
// and parameters in the text.
void TestLockRules::weakerFormVerifiesAndAsksForUpgrade() {
    // A stored form made at a lower cost than today's, as an earlier release might have written.
    const QByteArray salt("saltsaltsaltsalt");
    // The buffer can start uninitialised because scrypt fills all 32 bytes, and the QCOMPARE ends
    // the test if the derivation does not report success with 1.
    QByteArray hash(32, Qt::Uninitialized);
    QCOMPARE(EVP_PBE_scrypt("123456", 6, reinterpret_cast<const unsigned char*>(salt.constData()),
                            size_t(salt.size()), 1 << 10, 8, 1, 0,
                            reinterpret_cast<unsigned char*>(hash.data()), size_t(hash.size())),
             1);
    // The stored form carries base64 without padding: the 16 salt bytes become 22 characters
    // instead of 24 ending in two equals signs.
    const auto base64 = [](const QByteArray& bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    };
    // ln is the base-2 logarithm of scrypt's cost, so ln=10 here must agree with the 1 << 10
    // (1024) passed above. If the two differ, verify() derives another hash and the right PIN
    // fails.
    const QString stored =
        QStringLiteral("$scrypt$ln=10,r=8,p=1$") + base64(salt) + QLatin1Char('$') + base64(hash);
    const auto right = ProtectedSecret::verify(QStringLiteral("123456"), stored, Legacy::SixDigits);
    QVERIFY(right.matches);
    // The match succeeds at the old cost, and the flag tells the caller that the secret should be
    // protected anew while its readable text is at hand.
    QVERIFY(right.needsUpgrade);
    QVERIFY(!ProtectedSecret::verify(QStringLiteral("123455"), stored, Legacy::SixDigits).matches);
}

// Covers stored values that are readable text or malformed. In this table a match always asks for
// an upgrade, because only readable values match, and a mismatch never does.
void TestLockRules::verification_data() {
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("legacy");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("needsUpgrade");
    // The enum travels as an int column, since it is not declared as a meta-type here;
    // verification() casts it back.
    const int pin = int(Legacy::SixDigits);
    const int pattern = int(Legacy::PatternText);
    QTest::newRow("readable PIN, right") << "123456"
                                         << "123456" << pin << true << true;
    QTest::newRow("readable PIN, wrong") << "654321"
                                         << "123456" << pin << false << false;
    QTest::newRow("readable PIN, prefix") << "12345"
                                          << "123456" << pin << false << false;
    // Secret and stored text are equal in this row, so a plain comparison would accept it. It has
    // to fail because five digits are not a valid readable PIN; the rows for pattern text, garbage
    // and empty text rest on the same idea.
    QTest::newRow("five digits are no readable PIN") << "12345"
                                                     << "12345" << pin << false << false;
    QTest::newRow("readable pattern, right") << "50.0,50.0-150.0,50.0"
                                             << "50.0,50.0-150.0,50.0" << pattern << true << true;
    QTest::newRow("readable pattern, wrong") << "50.0,50.0"
                                             << "50.0,50.0-150.0,50.0" << pattern << false << false;
    QTest::newRow("pattern text is no PIN") << "50.0,50.0"
                                            << "50.0,50.0" << pin << false << false;
    QTest::newRow("garbage never matches") << "abc"
                                           << "abc" << pin << false << false;
    QTest::newRow("empty never matches") << ""
                                         << "" << pattern << false << false;
    QTest::newRow("unknown algorithm") << "123456"
                                       << "$md5$ln=1,r=1,p=1$c2FsdA$c2FsdA" << pin << false << false;
    // ln=40 asks for 2^40 rounds, and with r=8 scrypt would need 128 * 8 * 2^40 bytes, about a
    // pebibyte. The parameters come from the stored text, so they have to be bounded before any
    // derivation starts.
    QTest::newRow("absurd cost refused")
        << "123456"
        << "$scrypt$ln=40,r=8,p=1$c2FsdHNhbHRzYWx0c2FsdA$c2FsdHNhbHRzYWx0c2FsdA" << pin << false << false;
    // The algorithm and cost are ones that verify elsewhere in these tests, but the salt field
    // holds characters outside the base64 alphabet. Such a value must give a plain mismatch.
    QTest::newRow("bad base64") << "123456"
                                << "$scrypt$ln=10,r=8,p=1$!!!$c2FsdHNhbHRzYWx0c2FsdA" << pin << false
                                << false;
}

void TestLockRules::verification() {
    QFETCH(QString, secret);
    QFETCH(QString, stored);
    QFETCH(int, legacy);
    QFETCH(bool, matches);
    QFETCH(bool, needsUpgrade);
    const auto result = ProtectedSecret::verify(secret, stored, Legacy(legacy));
    QCOMPARE(result.matches, matches);
    QCOMPARE(result.needsUpgrade, needsUpgrade);
}

void TestLockRules::pinFilter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits") << "123456"
                            << "123456";
    QTest::newRow("letters between digits") << "1a2b3c"
                                            << "123";
    // Only the first six digits are kept; the rest of a longer paste is dropped.
    QTest::newRow("ten digits pasted") << "0123456789"
                                       << "012345";
    // Other characters must not use up the limit of six. Cutting this text to six characters
    // before filtering would leave only 1234.
    QTest::newRow("spaces and signs") << " 12-34 +56 "
                                      << "123456";
    // Only ASCII digits count. A Unicode-wide digit test such as QChar::isDigit would let the
    // first three characters through.
    QTest::newRow("other scripts' digits") << QStringLiteral("١٢٣456") << "456";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestLockRules::pinFilter() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(PinField::filter(typed), kept);
}

// The grid's side is a third of the screen height and the centres lie at 1/6, 3/6 and 5/6 of it. A
// height of 900 gives a side of 300 and centres at 50, 150 and 250.
void TestLockRules::dotCentres_data() {
    QTest::addColumn<double>("screenHeight");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("900: top-leading") << 900.0 << 0 << 0 << "50.0"
                                      << "50.0";
    QTest::newRow("900: middle") << 900.0 << 1 << 1 << "150.0"
                                 << "150.0";
    QTest::newRow("900: bottom-trailing") << 900.0 << 2 << 2 << "250.0"
                                          << "250.0";
    // An off-diagonal dot shows which axis is which: the column sets x and the row sets y. The
    // diagonal rows would pass even with the two swapped.
    QTest::newRow("900: row 0, column 2") << 900.0 << 0 << 2 << "250.0"
                                          << "50.0";
    QTest::newRow("1000: top-leading") << 1000.0 << 0 << 0 << "55.55555555555555"
                                       << "55.55555555555555";
    QTest::newRow("1000: middle") << 1000.0 << 1 << 1 << "166.66666666666666"
                                  << "166.66666666666666";
}

void TestLockRules::dotCentres() {
    QFETCH(double, screenHeight);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, x);
    QFETCH(QString, y);
    const QPointF centre = PatternGeometry::center(row, column, PatternGeometry::side(screenHeight));
    // The coordinates are compared as text because older stored patterns consist of this text. A
    // change in the last decimal, or 50 in place of 50.0, would stop those patterns from matching.
    QCOMPARE(PatternGeometry::coordinateText(centre.x()), x);
    QCOMPARE(PatternGeometry::coordinateText(centre.y()), y);
    // The text reads back as exactly the same number.
    QCOMPARE(x.toDouble(), centre.x());
}

// A dot is hit when the distance to its centre is strictly less than 20, measured in a straight
// line.
void TestLockRules::hitTest_data() {
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<QPointF>("centre");
    // Screen height 900: side 300, centres at 50, 150 and 250.
    QTest::newRow("on a centre") << QPointF(150, 50) << true << QPointF(150, 50);
    QTest::newRow("19.9 away") << QPointF(50 + 19.9, 250) << true << QPointF(50, 250);
    QTest::newRow("exactly 20 away misses") << QPointF(50 + 20, 250) << false << QPointF();
    // 14 points off on both axes is a distance of about 19.8, a hit; 15 on both is about 21.2, a
    // miss. A test of each axis on its own would wrongly accept the second.
    QTest::newRow("diagonal inside") << QPointF(250 + 14, 250 + 14) << true << QPointF(250, 250);
    QTest::newRow("diagonal outside") << QPointF(250 + 15, 250 + 15) << false << QPointF();
    QTest::newRow("between dots") << QPointF(100, 100) << false << QPointF();
    QTest::newRow("outside the area") << QPointF(-5, -5) << false << QPointF();
}

void TestLockRules::hitTest() {
    QFETCH(QPointF, location);
    QFETCH(bool, hit);
    QFETCH(QPointF, centre);
    const auto result = PatternGeometry::hitTest(location, PatternGeometry::side(900));
    // A failing QCOMPARE returns from the function, so in the block below the result is known to
    // hold a value.
    QCOMPARE(result.has_value(), hit);
    if (hit) {
        QCOMPARE(result->x(), centre.x());
        QCOMPARE(result->y(), centre.y());
    }
}

namespace {
/// The centres of the dots numbered 0..8 (row by row) on a screen of `height`.
QList<QPointF> dots(std::initializer_list<int> numbers, double height) {
    // Division gives the row and the remainder the column: dot 7 is row 2, column 1, which is
    // (150, 250) at height 900. The order of the numbers is kept, as it is part of the pattern.
    QList<QPointF> points;
    for (int n : numbers)
        points << PatternGeometry::center(n / 3, n % 3, PatternGeometry::side(height));
    return points;
}
} // namespace

void TestLockRules::patternText_data() {
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QString>("text");
    QTest::newRow("no dots") << QList<QPointF>{} << "";
    QTest::newRow("one dot") << dots({0}, 900) << "50.0,50.0";
    // The text follows the order in which the dots were hit, not their position in the grid, so
    // the same dots drawn another way give another secret.
    QTest::newRow("three dots in hit order") << dots({4, 0, 8}, 900) << "150.0,150.0-50.0,50.0-250.0,250.0";
    QTest::newRow("many digits kept") << dots({0, 1}, 1000)
                                      << "55.55555555555555,55.55555555555555-"
                                         "166.66666666666666,55.55555555555555";
}

void TestLockRules::patternText() {
    QFETCH(QList<QPointF>, points);
    QFETCH(QString, text);
    QCOMPARE(PatternGeometry::patternText(points), text);
}

// Four dots is the least that is accepted; the rows with three and four dots hold that boundary.
void TestLockRules::lengthRule_data() {
    QTest::addColumn<QList<int>>("dots");
    QTest::addColumn<bool>("accepted");
    // Dots are counted, wherever they are: the size of the screen plays no part.
    QTest::newRow("no dots") << QList<int>{} << false;
    QTest::newRow("one dot") << QList<int>{0} << false;
    QTest::newRow("three dots") << QList<int>{0, 1, 2} << false;
    QTest::newRow("four dots in the first column") << QList<int>{0, 3, 6, 7} << true;
    QTest::newRow("four dots in the last column") << QList<int>{2, 5, 8, 7} << true;
    QTest::newRow("every dot") << QList<int>{0, 1, 2, 5, 4, 3, 6, 7, 8} << true;
}

void TestLockRules::lengthRule() {
    // This local list hides the dots() helper above for the rest of the function.
    QFETCH(QList<int>, dots);
    QFETCH(bool, accepted);
    QCOMPARE(PatternGeometry::isLongEnough(dots), accepted);
}

// Verifies three stored forms: today's protected dot numbers, protected centre coordinates and
// readable centre coordinates. Only the first is independent of the screen, and a match on either
// of the others asks for an upgrade.
void TestLockRules::patternSecret_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("drawn");
    QTest::addColumn<double>("screenHeight"); // of the screen the pattern is drawn on now
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("needsUpgrade");
    const QList<int> path{6, 3, 0, 4, 8};
    // Protected once and shared by the rows below, since every protect() call runs a costly
    // derivation. The variable hides the dots() helper within this function.
    const QString dots = PatternSecret::protect(path);
    // What earlier versions stored: the dots' centres on a screen 900 points high.
    const QString centres = PatternGeometry::patternText(path, PatternGeometry::side(900));
    const QString protectedCentres = ProtectedSecret::protect(centres);
    QTest::newRow("dots: same screen") << dots << path << 900.0 << true << false;
    QTest::newRow("dots: lower screen") << dots << path << 700.0 << true << false;
    QTest::newRow("dots: taller screen, many decimals") << dots << path << 1000.0 << true << false;
    // The same five dots in reverse: the direction of drawing counts.
    QTest::newRow("dots: other order") << dots << QList<int>{8, 4, 0, 3, 6} << 900.0 << false << false;
    QTest::newRow("dots: one dot more") << dots << QList<int>{6, 3, 0, 4, 8, 5} << 900.0 << false << false;
    QTest::newRow("dots: nothing drawn") << dots << QList<int>{} << 900.0 << false << false;
    QTest::newRow("protected centres: same screen") << protectedCentres << path << 900.0 << true << true;
    QTest::newRow("protected centres: wrong dots")
        << protectedCentres << QList<int>{0, 1, 2, 5} << 900.0 << false << false;
    // The old form cannot be read on another screen: it is the reason for today's form.
    QTest::newRow("protected centres: another screen") << protectedCentres << path << 700.0 << false << false;
    QTest::newRow("readable centres: same screen") << centres << path << 900.0 << true << true;
    QTest::newRow("readable centres: wrong dots")
        << centres << QList<int>{0, 1, 2} << 900.0 << false << false;
    // The marker promises a protected value after it. Readable coordinates behind it must not be
    // accepted by falling back to the older comparison.
    QTest::newRow("marker before a readable text")
        << QStringLiteral("dots") + centres << path << 900.0 << false << false;
    // With nothing stored after the marker and nothing drawn, two empty values must not count as
    // equal.
    QTest::newRow("marker alone") << QStringLiteral("dots") << QList<int>{} << 900.0 << false << false;
    // The stored text lists exactly the dots drawn, yet readable dot numbers are not an accepted
    // form; only readable centres are.
    QTest::newRow("garbage") << QStringLiteral("0-1-2-3") << QList<int>{0, 1, 2, 3} << 900.0 << false
                             << false;
}

void TestLockRules::patternSecret() {
    QFETCH(QString, stored);
    QFETCH(QList<int>, drawn);
    QFETCH(double, screenHeight);
    QFETCH(bool, matches);
    QFETCH(bool, needsUpgrade);
    // The side comes from the screen in use now, not the one the pattern was set on. It matters
    // only for the forms that store centres.
    const auto result = PatternSecret::verify(drawn, PatternGeometry::side(screenHeight), stored);
    QCOMPARE(result.matches, matches);
    QCOMPARE(result.needsUpgrade, needsUpgrade);
}

void TestLockRules::patternSecretNamesItself() {
    const QList<int> path{2, 4, 6, 7};
    const QString stored = PatternSecret::protect(path);
    // The stored form is the marker followed directly by the usual protected string, so a change
    // of scrypt cost shows up here too.
    QVERIFY2(stored.startsWith(QStringLiteral("dots$scrypt$ln=15,r=8,p=1$")), qPrintable(stored));
    QVERIFY(PatternSecret::isCurrent(stored));
    QVERIFY(stored != PatternSecret::protect(path)); // a fresh salt each time
    // Neither the positions nor the centres can be read in it.
    QVERIFY(!stored.contains(QStringLiteral("2-4-6-7")));
    QVERIFY(!stored.contains(PatternGeometry::patternText(path, PatternGeometry::side(900))));
    // Without the marker a protected string is not current, even if it protects dot numbers: from
    // outside, it looks the same as protected centres.
    QVERIFY(!PatternSecret::isCurrent(ProtectedSecret::protect(QStringLiteral("2-4-6-7"))));
    QVERIFY(!PatternSecret::isCurrent(QStringLiteral("50.0,50.0-150.0,50.0")));
}

// Each row gives a PAM status and the error expected from it. On success there is no error, so
// that row's kind, description and refusal are placeholders that are not compared.
void TestLockRules::pamStatusMapping_data() {
    using Refusal = AuthenticationError::Refusal;
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("description");
    // Only a wrong password lets the password dialog ask again.
    QTest::addColumn<int>("refusal");
    QTest::newRow("success") << PAM_SUCCESS << true << 0 << QString() << int(Refusal::other);
    QTest::newRow("wrong password") << PAM_AUTH_ERR << false << int(Case::biometryFailed)
                                    << QStringLiteral("Authentication failure")
                                    << int(Refusal::wrongPassword);
    // The fixed wording expected here differs from the PAM text handed to map(), so this status
    // must bring its own description. The unavailable cases do the same.
    QTest::newRow("too many tries") << PAM_MAXTRIES << false << int(Case::biometryLockout)
                                    << QStringLiteral(
                                           "Biometry is locked out due to too many failed attempts. "
                                           "Enter passcode to unlock.")
                                    << int(Refusal::other);
    QTest::newRow("unknown user") << PAM_USER_UNKNOWN << false << int(Case::biometryNotAvailable)
                                  << QStringLiteral(
                                         "Biometric authentication is not available for this device.")
                                  << int(Refusal::other);
    QTest::newRow("no password database")
        << PAM_AUTHINFO_UNAVAIL << false << int(Case::biometryNotAvailable)
        << QStringLiteral("Biometric authentication is not available for this device.")
        << int(Refusal::other);
    QTest::newRow("broken service") << PAM_ABORT << false << int(Case::biometryNotAvailable)
                                    << QStringLiteral(
                                           "Biometric authentication is not available for this device.")
                                    << int(Refusal::other);
    // Kind and text equal those of a wrong password; only the refusal differs. Code that decides
    // whether to ask again must therefore look at the refusal and not at the kind.
    QTest::newRow("refused conversation") << PAM_CONV_ERR << false << int(Case::biometryFailed)
                                          << QStringLiteral("Authentication failure") << int(Refusal::other);
}

void TestLockRules::pamStatusMapping() {
    QFETCH(int, status);
    QFETCH(bool, success);
    QFETCH(int, kind);
    QFETCH(QString, description);
    QFETCH(int, refusal);
    const PamRequest::Outcome outcome = PamRequest::map(status, QStringLiteral("Authentication failure"));
    // An empty outcome means success, hence the negation; the error is read only when there is
    // one.
    QCOMPARE(!outcome.has_value(), success);
    if (outcome) {
        QCOMPARE(int(outcome->kind()), kind);
        QCOMPARE(outcome->localizedDescription(), description);
        QCOMPARE(int(outcome->refusal()), refusal);
    }
}

// Starts a QCoreApplication, so the tests run without a display. No widget may be created here;
// PinField is used only through its static filter.
QTEST_GUILESS_MAIN(TestLockRules)
#include "tst_lockrules.moc"
