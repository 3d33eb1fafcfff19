/*
 * Checks sealing text with a password and opening it again, through round trips, deliberate damage
 * and JSON fixtures. SealedText exchanges text for Base64, while SealedBytes works on raw bytes
 * and takes its salts and IV from the caller, which makes its output comparable with fixed bytes.
 * A message holds two leading bytes, two 8-byte salts, a 16-byte IV, ciphertext in 16-byte blocks
 * and a 32-byte tag, and the tests cut and alter it at these offsets. When several things are
 * wrong, length is reported before the second byte, and the second byte before authentication.
 */
#include "sync/sealedbytes.h"
#include "sync/sealedtext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace tivra::sync;

Q_DECLARE_METATYPE(std::optional<tivra::sync::OpenError>)

namespace {

// Must contain upper-case letters: the "different case" row lowers them to obtain a wrong
// password.
const QString kPassword = QStringLiteral("3fK9qLmZ0uYv7TsW2pXa8bNc1dE4");

QJsonArray fixtureCases() {
    QFile file(QStringLiteral(TIVRA_SEAL_FIXTURES));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the sealed-text fixtures");
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("cases")).toArray();
}

// A field missing from the case gives empty bytes, not an error.
QByteArray hexField(const QJsonObject& object, const char* key) {
    return QByteArray::fromHex(object.value(QLatin1String(key)).toString().toLatin1());
}

// Finds an error by its description, the reverse of SealedText::describe, because the fixtures
// store reasons as text. A new OpenError value must be added to this list, or a fixture that
// expects it gets nullopt and fails.
std::optional<OpenError> errorNamed(const QString& name) {
    for (OpenError error :
         {OpenError::UnknownFormat, OpenError::MessageTooShort, OpenError::NotSealedWithPassword,
          OpenError::AuthenticationFailure, OpenError::DecryptionFailure, OpenError::InvalidUtf8,
          OpenError::KeyDerivationFailure}) {
        if (SealedText::describe(error) == name)
            return error;
    }
    return std::nullopt;
}

// For tests that need a sealed text as their starting point. QVERIFY returns without a value and
// so cannot be used in a function that returns one; qFatal ends the whole program instead.
QString sealOrFail(const QString& text, const QString& password = kPassword) {
    const SealedText::Sealed sealed = SealedText::seal(text, password);
    if (!sealed.ok())
        qFatal("sealing failed: %s", qPrintable(SealedText::describe(*sealed.error)));
    return sealed.text;
}

// Encodes with the standard alphabet and padding, the form decodeBase64 accepts, so altered
// messages fail for their content and not for their encoding.
QString base64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class TestSealedText : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void sealedLength_data();
    void sealedLength();
    void sealingTwiceDiffers();
    void sealingNeedsPassword();
    void wrongPasswordFails_data();
    void wrongPasswordFails();
    void everyChangedByteFails();
    void changedLengthFails_data();
    void changedLengthFails();
    void malformedInputFails_data();
    void malformedInputFails();
    void strictBase64_data();
    void strictBase64();
    void independentFixturesOpen_data();
    void independentFixturesOpen();
    void sealingMatchesIndependentBytes_data();
    void sealingMatchesIndependentBytes();
    void reasonsAreNamed();
    void concurrentCallsAgree();
};

void TestSealedText::roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");
    QTest::newRow("ASCII") << QStringLiteral("Buy milk and bread") << kPassword;
    QTest::newRow("accents") << QStringLiteral("Crème brûlée, señor Müller, Øresund") << kPassword;
    QTest::newRow("emoji") << QStringLiteral("Trip 🏔️ with 👨‍👩‍👧 and 🐱") << kPassword;
    // Empty text is valid and must open as a success with empty text, so ok() has to be checked,
    // not the text alone.
    QTest::newRow("empty") << QString() << kPassword;
    QTest::newRow("line breaks and tabs") << QStringLiteral("first\nsecond\r\n\tthird\n") << kPassword;
    // The mark belongs to the text; a UTF-8 conversion that drops a leading mark would lose it.
    QTest::newRow("leading byte order mark") << QStringLiteral("\uFEFFtext") << kPassword;
    // The explicit length of 3 keeps the text from ending at the NUL.
    QTest::newRow("embedded NUL") << QString::fromUtf16(u"a\0b", 3) << kPassword;
    // The fragment has 27 bytes in UTF-8, as é takes two, so the text is 108,000 bytes long.
    QTest::newRow("100 KB of HTML") << QStringLiteral("<p>Notes <b>bold</b> é</p>").repeated(4000)
                                    << kPassword;
    QTest::newRow("non-ASCII password") << QStringLiteral("text") << QStringLiteral("ünïcødé ☃ 🔑");
    QTest::newRow("one-character password") << QStringLiteral("text") << QStringLiteral("x");
}

void TestSealedText::roundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, password);
    const SealedText::Sealed sealed = SealedText::seal(text, password);
    QVERIFY(sealed.ok());
    const SealedText::Opened opened = SealedText::open(sealed.text, password);
    // value_or gives the message something to describe even when opening succeeded and there is no
    // error.
    QVERIFY2(opened.ok(), qPrintable(SealedText::describe(opened.error.value_or(OpenError::UnknownFormat))));
    QCOMPARE(opened.text, text);
    QCOMPARE(opened.text.toUtf8(), text.toUtf8());
}

// For n bytes of UTF-8 the message has 34 + 16 * (n / 16 + 1) + 32 bytes, with whole-number
// division, and Base64 turns each started group of 3 bytes into 4 characters. For n = 15 that is
// 34 + 16 + 32 = 82 bytes and 28 * 4 = 112 characters.
void TestSealedText::sealedLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("characters");
    QTest::newRow("empty") << QString() << 82 << 112;
    QTest::newRow("1 byte") << QStringLiteral("a") << 82 << 112;
    QTest::newRow("15 bytes") << QStringLiteral("a").repeated(15) << 82 << 112;
    // Padding adds at least one byte, so a full block brings another: 34 + 32 + 32 = 98.
    QTest::newRow("16 bytes") << QStringLiteral("a").repeated(16) << 98 << 132;
    // The length follows the UTF-8 bytes, not the characters: 8 letters of 2 bytes each give the
    // same result as 16 plain ones.
    QTest::newRow("16 bytes of 8 accented letters") << QStringLiteral("é").repeated(8) << 98 << 132;
    QTest::newRow("31 bytes") << QStringLiteral("a").repeated(31) << 98 << 132;
    QTest::newRow("32 bytes") << QStringLiteral("a").repeated(32) << 114 << 152;
    // 1024 bytes are 64 full blocks plus one of padding: 34 + 1040 + 32 = 1106 bytes, then 369
    // groups of 4 characters.
    QTest::newRow("1 KB") << QStringLiteral("a").repeated(1024) << 1106 << 1476;
}

void TestSealedText::sealedLength() {
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(int, characters);
    const QString sealed = sealOrFail(text);
    QCOMPARE(sealed.size(), characters);
    QVERIFY(!sealed.contains(QLatin1Char('\n')) && !sealed.contains(QLatin1Char('\r')));
    const QByteArray raw = SealedText::decodeBase64(sealed);
    QCOMPARE(raw.size(), bytes);
    // The length computed in advance must agree with the real one; it takes the UTF-8 size, not
    // the number of characters.
    QCOMPARE(SealedBytes::sealedLength(text.toUtf8().size()), bytes);
    // Opening expects these two leading bytes: another first byte is an unknown format, another
    // second byte means not sealed with a password.
    QCOMPARE(raw.at(0), char(0x03));
    QCOMPARE(raw.at(1), char(0x01));
}

void TestSealedText::sealingTwiceDiffers() {
    const QString text = QStringLiteral("same text");
    const QString first = sealOrFail(text);
    const QString second = sealOrFail(text);
    QVERIFY(first != second);
    // Salts and IV are fresh, each of them.
    const QByteArray a = SealedText::decodeBase64(first);
    const QByteArray b = SealedText::decodeBase64(second);
    // Bytes 2 to 9 and 10 to 17 are the salts, 18 to 33 the IV. Each is compared separately, since
    // one fresh value would be enough to make the whole texts differ.
    QVERIFY(a.mid(2, 8) != b.mid(2, 8));
    QVERIFY(a.mid(10, 8) != b.mid(10, 8));
    QVERIFY(a.mid(18, 16) != b.mid(18, 16));
    // Within one message the two salts must differ too, which would fail if one drawn value served
    // for both.
    QVERIFY(a.mid(2, 8) != a.mid(10, 8));
    QCOMPARE(SealedText::open(first, kPassword).text, text);
    QCOMPARE(SealedText::open(second, kPassword).text, text);
}

void TestSealedText::sealingNeedsPassword() {
    // Empty text gets no exception: the password is required whatever is sealed.
    for (const QString& text : {QString(), QStringLiteral("secret")}) {
        const SealedText::Sealed sealed = SealedText::seal(text, QString());
        QVERIFY(!sealed.ok());
        QCOMPARE(sealed.error, std::optional(SealError::EmptyPassword));
        QVERIFY(sealed.text.isEmpty());
    }
    // The byte-level call has to refuse an empty password itself, even when given valid
    // parameters.
    const SealedBytes::Sealing bytes =
        SealedBytes::seal("secret", QByteArray(), *SealedBytes::drawParameters());
    QCOMPARE(bytes.error, std::optional(SealError::EmptyPassword));
    QVERIFY(bytes.bytes.isEmpty());
}

void TestSealedText::wrongPasswordFails_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("another user") << QStringLiteral("another-user-id");
    QTest::newRow("different case") << kPassword.toLower();
    QTest::newRow("one character more") << kPassword + QLatin1Char('x');
    QTest::newRow("one character less") << kPassword.chopped(1);
    // Sealing refuses an empty password by name, but opening reports it like any other wrong one.
    QTest::newRow("empty") << QString();
}

void TestSealedText::wrongPasswordFails() {
    QFETCH(QString, password);
    const SealedText::Opened opened = SealedText::open(sealOrFail(QStringLiteral("private")), password);
    QCOMPARE(opened.error, std::optional(OpenError::AuthenticationFailure));
    QVERIFY(opened.text.isEmpty());
}

void TestSealedText::everyChangedByteFails() {
    const QByteArray sealed = SealedText::decodeBase64(sealOrFail(QStringLiteral("Twenty bytes of text")));
    // 20 bytes of text need two blocks: 34 + 32 + 32 = 98.
    QCOMPARE(sealed.size(), 98);
    // Flips the lowest bit, the highest bit and then the whole byte, at each position in turn.
    for (const char mask : {char(0x01), char(0x80), char(0xFF)}) {
        for (qsizetype i = 0; i < sealed.size(); ++i) {
            QByteArray changed = sealed;
            changed[i] = char(changed.at(i) ^ mask);
            // The first two bytes have errors of their own. From byte 2 on, salts, IV, ciphertext
            // and tag must all lead to the same answer, so the error does not tell which part was
            // changed.
            const OpenError expected = i == 0   ? OpenError::UnknownFormat
                                       : i == 1 ? OpenError::NotSealedWithPassword
                                                : OpenError::AuthenticationFailure;
            const SealedText::Opened opened = SealedText::open(base64(changed), kPassword);
            // The message names the position and mask, as the loops run many cases within one
            // test. If opening wrongly succeeds there is no error to dereference, hence the ok()
            // branch.
            QVERIFY2(opened.error == expected,
                     qPrintable(QStringLiteral("byte %1 mask %2: %3")
                                    .arg(i)
                                    .arg(int(uchar(mask)))
                                    .arg(opened.ok() ? QStringLiteral("opened")
                                                     : SealedText::describe(*opened.error))));
            QVERIFY(opened.text.isEmpty());
        }
    }
}

void TestSealedText::changedLengthFails_data() {
    // Zero or negative: the number of bytes to cut from the end. The message for "abc" has 82
    // bytes, so the cuts leave 81, 66, 50 and 34, and the additions make 83 and 98.
    QTest::addColumn<int>("keep");
    QTest::addColumn<QByteArray>("append");
    QTest::newRow("last byte removed") << -1 << QByteArray();
    QTest::newRow("last block removed") << -16 << QByteArray();
    QTest::newRow("tag removed") << -32 << QByteArray();
    // Leaves the bare 34-byte header, the shortest message that is not reported as too short.
    QTest::newRow("tag and ciphertext removed") << -48 << QByteArray();
    QTest::newRow("one byte appended") << 0 << QByteArray(1, '\0');
    QTest::newRow("one block appended") << 0 << QByteArray(16, 'x');
}

void TestSealedText::changedLengthFails() {
    QFETCH(int, keep);
    QFETCH(QByteArray, append);
    QByteArray sealed = SealedText::decodeBase64(sealOrFail(QStringLiteral("abc")));
    // chop takes a positive count, so -16 becomes 16; with 0 nothing is cut.
    sealed.chop(-keep);
    sealed.append(append);
    const SealedText::Opened opened = SealedText::open(base64(sealed), kPassword);
    QCOMPARE(opened.error, std::optional(OpenError::AuthenticationFailure));
    QVERIFY(opened.text.isEmpty());
}

void TestSealedText::malformedInputFails_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<OpenError>("error");

    const QString sealed = sealOrFail(QStringLiteral("hello"));
    QByteArray raw = SealedText::decodeBase64(sealed);
    // The leading two bytes, both salts and the IV: 2 + 8 + 8 + 16 = 34.
    const QByteArray header = raw.left(34);

    QTest::newRow("empty") << QString() << OpenError::UnknownFormat;
    QTest::newRow("not Base64") << QStringLiteral("this is not sealed!") << OpenError::UnknownFormat;
    // Unlike the command-line program, this call does not tolerate a final line break.
    QTest::newRow("trailing line break") << sealed + QLatin1Char('\n') << OpenError::UnknownFormat;
    // Position 56 is a multiple of 4, so the Base64 groups around the break stay whole and just
    // the break itself is wrong.
    QTest::newRow("line break inside")
        << sealed.left(56) + QStringLiteral("\r\n") + sealed.mid(56) << OpenError::UnknownFormat;
    QTest::newRow("leading space") << QLatin1Char(' ') + sealed << OpenError::UnknownFormat;
    QTest::newRow("space inside") << sealed.left(4) + QLatin1Char(' ') + sealed.mid(4)
                                  << OpenError::UnknownFormat;
    // 82 bytes leave one over after 27 groups of 3, so the text ends in two padding characters,
    // and these are cut.
    QTest::newRow("padding removed") << sealed.chopped(2) << OpenError::UnknownFormat;
    // A sealed text is random and may contain neither + nor /, in which case replacing changes
    // nothing. The added group guarantees that URL-safe characters are present.
    QTest::newRow("URL-safe alphabet") << QString(sealed)
                                                  .replace(QLatin1Char('+'), QLatin1Char('-'))
                                                  .replace(QLatin1Char('/'), QLatin1Char('_')) +
                                              QStringLiteral("-_==")
                                       << OpenError::UnknownFormat;
    // Replaces one character, so the length stays a multiple of 4 and the letter itself has to be
    // noticed.
    QTest::newRow("non-Latin character")
        << sealed.left(8) + QStringLiteral("é") + sealed.mid(9) << OpenError::UnknownFormat;
    QTest::newRow("version 2") << base64(QByteArray(1, 0x02) + raw.mid(1)) << OpenError::UnknownFormat;
    QTest::newRow("first byte zero") << base64(QByteArray(40, '\0')) << OpenError::UnknownFormat;
    // A correct first byte gets past the format check, so the missing rest is reported as a length
    // problem.
    QTest::newRow("version byte alone") << base64(QByteArray(1, 0x03)) << OpenError::MessageTooShort;
    QTest::newRow("33 bytes") << base64(header.left(33)) << OpenError::MessageTooShort;
    // Too short and with a wrong second byte: the length must be reported first. The explicit size
    // of 2 keeps the zero byte, at which a plain C string would end.
    QTest::newRow("33 bytes, second byte 0x00")
        << base64(QByteArray("\x03\x00", 2) + header.mid(2, 31)) << OpenError::MessageTooShort;
    // 34 bytes satisfy the length check although there is no room for a tag, so the failure counts
    // as authentication.
    QTest::newRow("header only") << base64(header) << OpenError::AuthenticationFailure;
    // 34 + 31 = 65 bytes, one fewer than header and tag need; this too is an authentication
    // failure, not a short message.
    QTest::newRow("header and 31 bytes")
        << base64(header + raw.right(31)) << OpenError::AuthenticationFailure;
    QTest::newRow("second byte 0x00")
        << base64(raw.left(1) + QByteArray(1, '\0') + raw.mid(2)) << OpenError::NotSealedWithPassword;
    // Has neither ciphertext nor tag, which shows that the second byte is checked before
    // authentication.
    QTest::newRow("second byte 0x00, header only")
        << base64(QByteArray("\x03\x00", 2) + header.mid(2)) << OpenError::NotSealedWithPassword;
    // Any value other than 0x01 is refused here, not just zero.
    QTest::newRow("second byte 0x02")
        << base64(raw.left(1) + QByteArray(1, 0x02) + raw.mid(2)) << OpenError::NotSealedWithPassword;
    // Refused on its length alone, before it is decoded or any key is derived.
    QTest::newRow("longer than a document holds")
        << base64(raw + QByteArray(SealedText::maxSealedLength, 'x')) << OpenError::UnknownFormat;
}

void TestSealedText::malformedInputFails() {
    QFETCH(QString, input);
    QFETCH(OpenError, error);
    const SealedText::Opened opened = SealedText::open(input, kPassword);
    // Without an error there is nothing to describe, so a text that wrongly opens is reported as
    // "opened".
    QVERIFY2(opened.error == error,
             qPrintable(opened.ok() ? QStringLiteral("opened") : SealedText::describe(*opened.error)));
    QVERIFY(opened.text.isEmpty());
}

void TestSealedText::strictBase64_data() {
    QTest::addColumn<QString>("input");
    // Malformed input is expected to decode to empty bytes, the same result as for empty input.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("no padding needed") << QStringLiteral("Zm9v") << QByteArray("foo");
    QTest::newRow("one padding") << QStringLiteral("Zm8=") << QByteArray("fo");
    QTest::newRow("two padding") << QStringLiteral("Zg==") << QByteArray("f");
    // The characters + and / have the values 62 and 63, so the bits 111110 111111 111110 111111
    // regroup into the bytes FB FF BF.
    QTest::newRow("whole alphabet") << QStringLiteral("+/+/") << QByteArray("\xfb\xff\xbf");
    // Four characters long, so the length is fine; one character carries 6 bits, too few for a
    // byte, and no valid text has three padding characters.
    QTest::newRow("three padding") << QStringLiteral("Z===") << QByteArray();
    QTest::newRow("padding only") << QStringLiteral("====") << QByteArray();
    QTest::newRow("missing padding") << QStringLiteral("Zg") << QByteArray();
    QTest::newRow("short group") << QStringLiteral("Zm9vY") << QByteArray();
    // Both groups are valid alone, but padding may stand just at the very end.
    QTest::newRow("padding in the middle") << QStringLiteral("Zg==Zm9v") << QByteArray();
    QTest::newRow("space") << QStringLiteral("Zm9v ") << QByteArray();
    QTest::newRow("tab") << QStringLiteral("Zm\t9v") << QByteArray();
    QTest::newRow("line feed") << QStringLiteral("Zm9v\nZm9v") << QByteArray();
    // This row and the next keep a valid length, so the character itself must cause the refusal.
    QTest::newRow("URL-safe minus") << QStringLiteral("-m9v") << QByteArray();
    QTest::newRow("URL-safe underscore") << QStringLiteral("_m9v") << QByteArray();
    // The explicit length of 4 makes the NUL part of the input; without it the text would be the
    // three characters "Zm9".
    QTest::newRow("NUL character") << QString::fromUtf16(u"Zm9\0", 4) << QByteArray();
    // This letter lies outside Latin-1, so a decoder that narrows characters to bytes first must
    // not mistake it for a valid one.
    QTest::newRow("wide character") << QStringLiteral("Zm9Ā") << QByteArray();
}

void TestSealedText::strictBase64() {
    QFETCH(QString, input);
    QFETCH(QByteArray, bytes);
    QCOMPARE(SealedText::decodeBase64(input), bytes);
}

void TestSealedText::independentFixturesOpen_data() {
    QTest::addColumn<QString>("sealed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QString>("expect");
    for (const QJsonValue& value : fixtureCases()) {
        const QJsonObject fixture = value.toObject();
        QTest::newRow(qPrintable(fixture.value(QStringLiteral("name")).toString()))
            << fixture.value(QStringLiteral("sealed")).toString()
            << fixture.value(QStringLiteral("password")).toString() << hexField(fixture, "plaintextHex")
            << fixture.value(QStringLiteral("expect")).toString();
    }
}

void TestSealedText::independentFixturesOpen() {
    QFETCH(QString, sealed);
    QFETCH(QString, password);
    QFETCH(QByteArray, plaintext);
    QFETCH(QString, expect);
    const SealedText::Opened opened = SealedText::open(sealed, password);
    // The fixture holds either "ok" or the description of the error that opening must report.
    if (expect == QLatin1String("ok")) {
        QVERIFY(opened.ok());
        QCOMPARE(opened.text.toUtf8(), plaintext);
    } else {
        const std::optional<OpenError> error = errorNamed(expect);
        // Fails with the fixture's own wording if it matches no known description, before
        // comparing against an empty optional.
        QVERIFY2(error.has_value(), qPrintable(expect));
        QCOMPARE(opened.error, error);
        QVERIFY(opened.text.isEmpty());
        // Even so, the bytes are authentic: a wrong password is told apart from them.
        QCOMPARE(SealedText::open(sealed, password + QLatin1Char('!')).error,
                 std::optional(OpenError::AuthenticationFailure));
    }
}

void TestSealedText::sealingMatchesIndependentBytes_data() {
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("encryptionSalt");
    QTest::addColumn<QByteArray>("hmacSalt");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QString>("sealed");
    for (const QJsonValue& value : fixtureCases()) {
        const QJsonObject fixture = value.toObject();
        if (fixture.value(QStringLiteral("expect")).toString() != QLatin1String("ok"))
            continue; // made by hand to be malformed; a sealing never produces them
        QTest::newRow(qPrintable(fixture.value(QStringLiteral("name")).toString()))
            << hexField(fixture, "plaintextHex") << fixture.value(QStringLiteral("password")).toString()
            << hexField(fixture, "encryptionSalt") << hexField(fixture, "hmacSalt") << hexField(fixture, "iv")
            << fixture.value(QStringLiteral("sealed")).toString();
    }
}

// Sealing normally draws random salts and IV, so its output cannot be predicted. Passing in the
// fixture's values makes it repeatable, and the result must match the stored text byte for byte.
void TestSealedText::sealingMatchesIndependentBytes() {
    QFETCH(QByteArray, plaintext);
    QFETCH(QString, password);
    QFETCH(QByteArray, encryptionSalt);
    QFETCH(QByteArray, hmacSalt);
    QFETCH(QByteArray, iv);
    QFETCH(QString, sealed);
    // The three parameters are all byte arrays, so the compiler would accept them in a wrong
    // order; they must stay encryption salt, HMAC salt, IV.
    const SealedBytes::Sealing sealing =
        SealedBytes::seal(plaintext, password.toUtf8(), SealParameters{encryptionSalt, hmacSalt, iv});
    QVERIFY(!sealing.error);
    QCOMPARE(base64(sealing.bytes), sealed);
}

// These texts are relied on elsewhere: the command-line program prints them as its reasons, and
// errorNamed matches fixtures against them. A changed wording has to be changed there as well.
void TestSealedText::reasonsAreNamed() {
    QCOMPARE(SealedText::describe(OpenError::UnknownFormat), QStringLiteral("unknown format"));
    QCOMPARE(SealedText::describe(OpenError::MessageTooShort), QStringLiteral("message too short"));
    QCOMPARE(SealedText::describe(OpenError::NotSealedWithPassword),
             QStringLiteral("not sealed with a password"));
    QCOMPARE(SealedText::describe(OpenError::AuthenticationFailure),
             QStringLiteral("authentication failure"));
    QCOMPARE(SealedText::describe(OpenError::InvalidUtf8), QStringLiteral("invalid UTF-8"));
    QCOMPARE(SealedText::describe(SealError::EmptyPassword), QStringLiteral("empty password"));
}

// Four threads seal and open at the same time, six rounds each, so 24 texts are checked. Each
// thread has its own password and texts, so data mixed up between threads shows as a mismatch.
void TestSealedText::concurrentCallsAgree() {
    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    // The threads count failures instead of using QCOMPARE, whose early return would just leave
    // the lambda; the main thread checks the total.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop variable changes while the thread runs; the
        // counter is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &mismatches] {
            const QString password = QStringLiteral("user-%1").arg(t);
            for (int round = 0; round < kRounds; ++round) {
                const QString text = QStringLiteral("thread %1 round %2 ✓").arg(t).arg(round);
                const SealedText::Sealed sealed = SealedText::seal(text, password);
                const SealedText::Opened opened = SealedText::open(sealed.text, password);
                // Also opens with a wrong password, so a key left over from the successful opening
                // just before would be noticed.
                const SealedText::Opened foreign = SealedText::open(sealed.text, password + QLatin1Char('x'));
                if (!sealed.ok() || opened.text != text ||
                    foreign.error != std::optional(OpenError::AuthenticationFailure))
                    ++mismatches;
            }
        });
    }
    // The total is complete once every thread has ended, and destroying a std::thread that was not
    // joined would terminate the program.
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(mismatches.load(), 0);
}

QTEST_GUILESS_MAIN(TestSealedText)
#include "tst_sealedtext.moc"
