/*
 * Fixes the exact JSON text of notes and folders, the messages for records that cannot be decoded,
 * and the rules for new ids, dates, titles and folder names. No store or asynchronous call is
 * involved: values go in and the returned ones are compared, mostly row by row from a table.
 * Records are written by toOrderedJson, and the round trip decodes the object that Qt parses from
 * that text. The system zone test alone changes process state, the TZ variable, and puts it back
 * after each row.
 */
#include "core/orderedjson.h"
#include "data/foldermodel.h"
#include "data/foldername.h"
#include "data/imoportantfunctions.h"
#include "data/newrecord.h"
#include "data/note.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

using namespace tivra::data;
using tivra::core::Result;

namespace {
/// The description of a failure; empty for a success.
template <typename T> QString failure(const Result<T>& result) {
    return result.isSuccess() ? QString() : result.error().description;
}
} // namespace

// Has no members and no init, so the tests do not depend on their order.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void encodedFormKeepsFieldOrder();
    void decodeRoundTrip();
    void decodeRejects_data();
    void decodeRejects();
    void equalityCoversEveryField();
    void formatDate_data();
    void formatDate();
    void formatDateInTheSystemZone_data();
    void formatDateInTheSystemZone();
    void newIdentifierIsUpperCaseUuidV4();
    void dateForms();
    void cutTitle_data();
    void cutTitle();
    void acceptableTitle_data();
    void acceptableTitle();
    void folderNames_data();
    void folderNames();
};

void TestRecords::encodedFormKeepsFieldOrder() {
    const Note note{"N1", "Title \"q\"", "2024-05-01 09:30:05 +0000", "<b>x</b>", "quick_notes", "U"};
    // Compared as bytes, since a parsed QJsonObject sorts its keys and would hide a wrong order.
    // The quotes in the title check the escaping too.
    QCOMPARE(tivra::core::toOrderedJson(note.encoded()),
             QByteArray(
                 "{\"id\":\"N1\",\"title\":\"Title \\\"q\\\"\",\"createdDate\":\"2024-05-01 09:30:05 +0000\","
                 "\"content\":\"<b>x</b>\",\"folderId\":\"quick_notes\",\"userId\":\"U\"}"));
    // The order is not the note's: here userId comes second, while a note has it last.
    const FolderModel folder{"F1", "U", "Work", "2024-05-01T09:30:05Z"};
    QCOMPARE(
        tivra::core::toOrderedJson(folder.encoded()),
        QByteArray(
            "{\"id\":\"F1\",\"userId\":\"U\",\"name\":\"Work\",\"createdDate\":\"2024-05-01T09:30:05Z\"}"));
}

void TestRecords::decodeRoundTrip() {
    // The title has an accented letter and a character that takes two UTF-16 units, to check the
    // way through UTF-8. The content is empty but must still be written, as decode refuses a
    // record with a missing key.
    const Note note{"N1", "Tïtle 😀", "2024-05-01 09:30:05 +0000", "", "F", "U"};
    const auto json = QJsonDocument::fromJson(tivra::core::toOrderedJson(note.encoded())).object();
    const Result<Note> decodedNote = Note::decode(json);
    QVERIFY2(decodedNote.isSuccess(), qPrintable(failure(decodedNote)));
    QCOMPARE(decodedNote.value(), note);
    const FolderModel folder{"F1", "U", "Wörk", "2024-05-01T09:30:05Z"};
    const auto folderJson = QJsonDocument::fromJson(tivra::core::toOrderedJson(folder.encoded())).object();
    const Result<FolderModel> decodedFolder = FolderModel::decode(folderJson);
    QVERIFY2(decodedFolder.isSuccess(), qPrintable(failure(decodedFolder)));
    QCOMPARE(decodedFolder.value(), folder);
}

void TestRecords::decodeRejects_data() {
    QTest::addColumn<bool>("isNote");
    QTest::addColumn<QByteArray>("json");
    // The full message. Each row has a single fault, so the result does not hang on which field is
    // checked first.
    QTest::addColumn<QString>("reason");
    QTest::newRow("note missing userId")
        << true
        << QByteArray("{\"id\":\"a\",\"title\":\"\",\"createdDate\":\"\",\"content\":\"\",\"folderId\":\"\"}")
        << "missing key \"userId\"";
    QTest::newRow("note title a number") << true
                                         << QByteArray("{\"id\":\"a\",\"title\":5,\"createdDate\":\"\","
                                                       "\"content\":\"\",\"folderId\":\"\",\"userId\":\"\"}")
                                         << "key \"title\" is not a string";
    // A null counts as present but of the wrong type, so the message is not the one for a missing
    // key.
    QTest::newRow("note content null") << true
                                       << QByteArray("{\"id\":\"a\",\"title\":\"\",\"createdDate\":\"\","
                                                     "\"content\":null,\"folderId\":\"\",\"userId\":\"\"}")
                                       << "key \"content\" is not a string";
    QTest::newRow("folder missing name")
        << false << QByteArray("{\"id\":\"a\",\"userId\":\"\",\"createdDate\":\"\"}")
        << "missing key \"name\"";
    QTest::newRow("folder id an object")
        << false << QByteArray("{\"id\":{},\"userId\":\"\",\"name\":\"\",\"createdDate\":\"\"}")
        << "key \"id\" is not a string";
}

void TestRecords::decodeRejects() {
    QFETCH(bool, isNote);
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // failure turns both result types into a QString, so one expression serves notes and folders.
    // A record that is wrongly accepted gives an empty text and fails the comparison.
    QCOMPARE(isNote ? failure(Note::decode(object)) : failure(FolderModel::decode(object)), reason);
}

void TestRecords::equalityCoversEveryField() {
    const Note base{"1", "t", "d", "c", "f", "u"};
    // Changes one field of a fresh copy per pass, so an equality that skips a field fails and
    // reports its index, for example 3 for content. A new field in Note has to be added to the
    // array and to the bound of 6.
    for (int field = 0; field < 6; ++field) {
        Note other = base;
        QString* fields[] = {&other.id,      &other.title,    &other.createdDate,
                             &other.content, &other.folderId, &other.userId};
        fields[field]->append(QLatin1Char('x'));
        QVERIFY2(!(other == base), qPrintable(QString::number(field)));
    }
    QVERIFY(Note{}.isEmpty());
    QVERIFY(FolderModel{}.isEmpty());
    // The built-in folder has an id and a name even without a user, so it does not count as empty.
    QVERIFY(!FolderModel::quickNotes("").isEmpty());
    QCOMPARE(FolderModel::quickNotes("U"), (FolderModel{"quick_notes", "U", "Quick Notes", ""}));
}

void TestRecords::formatDate_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    // The zone used is Singapore, eight hours ahead of UTC: 09:30:05 becomes 17:30:05.
    QTest::newRow("note date") << "2024-05-01 09:30:05 +0000"
                               << "01-05-2024 17:30:05";
    // 20:00 plus eight hours is 04:00 on the next day, which moves the day, the month and the year
    // at once.
    QTest::newRow("crosses midnight") << "2024-12-31 20:00:00 +0000"
                                      << "01-01-2025 04:00:00";
    // The offset in the text counts: 09:30:05 at +0200 is 07:30:05 UTC, which is 15:30:05 in
    // Singapore.
    QTest::newRow("other zone") << "2024-05-01 09:30:05 +0200"
                                << "01-05-2024 15:30:05";
    // The form used for folders, with T and Z, is not read by formatDate.
    QTest::newRow("folder date") << "2024-05-01T09:30:05Z"
                                 << "Invalid date";
    QTest::newRow("empty") << ""
                           << "Invalid date";
    QTest::newRow("no zone") << "2024-05-01 09:30:05"
                             << "Invalid date";
    // February 2024 has 29 days. The 30th must be refused and not roll over into March.
    QTest::newRow("impossible day") << "2024-02-30 09:30:05 +0000"
                                    << "Invalid date";
}

void TestRecords::formatDate() {
    QFETCH(QString, input);
    QFETCH(QString, shown);
    // Passing the zone keeps the result independent of the machine's own setting.
    QCOMPARE(ImoportantFunctions::formatDate(input, QTimeZone("Asia/Singapore")), shown);
}

void TestRecords::formatDateInTheSystemZone_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    // A note made at 18:48:40 UTC on 16 December 2026.
    const QString made = QStringLiteral("2026-12-16 18:48:40 +0000");
    QTest::newRow("UTC") << QByteArray("UTC") << made << "16-12-2026 18:48:40";
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << made << "16-12-2026 19:48:40";
    QTest::newRow("New York") << QByteArray("America/New_York") << made << "16-12-2026 13:48:40";
    QTest::newRow("Singapore") << QByteArray("Asia/Singapore") << made << "17-12-2026 02:48:40";
    // The offset is 5:30, so 18:48:40 becomes 00:18:40 on the next day. The leading colon is a
    // form that POSIX allows in TZ and must be understood as well.
    QTest::newRow("Kolkata, half hours") << QByteArray(":Asia/Kolkata") << made << "17-12-2026 00:18:40";
    // Summer time follows the date shown, not the day it is shown on.
    QTest::newRow("Berlin in summer") << QByteArray("Europe/Berlin") << "2026-07-01 10:00:00 +0000"
                                      << "01-07-2026 12:00:00";
    // 02:30 does not exist in Berlin that night; the date is still read in its own offset.
    QTest::newRow("skipped hour") << QByteArray("Europe/Berlin") << "2026-03-29 02:30:00 +0000"
                                  << "29-03-2026 04:30:00";
    QTest::newRow("invalid") << QByteArray("Europe/Berlin") << "2026-12-16T18:48:40Z"
                             << "Invalid date";
}

void TestRecords::formatDateInTheSystemZone() {
    QFETCH(QByteArray, tz);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    // qgetenv gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing. The guard needs that difference to put back the right state.
    const QByteArray before = qgetenv("TZ");
    // The rows change the zone inside one running process, so formatDate has to follow the value
    // TZ has at the time of the call.
    qputenv("TZ", tz);
    // The guard also runs when QCOMPARE leaves early on a failure, so one row's zone cannot reach
    // the next.
    auto restore = qScopeGuard([&] { before.isNull() ? qunsetenv("TZ") : qputenv("TZ", before); });
    QCOMPARE(ImoportantFunctions::formatDate(input), shown);
}

void TestRecords::newIdentifierIsUpperCaseUuidV4() {
    // The 4 that opens the third group is the UUID version, and 8, 9, A or B at the start of the
    // fourth marks the standard variant.
    static const QRegularExpression form(
        "^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    const QString a = NewRecord::identifier();
    QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != NewRecord::identifier());
}

void TestRecords::dateForms() {
    // 7200 seconds is two hours ahead of UTC, so 11:30:05 here is 09:30:05 UTC. Both written forms
    // must convert, not just copy the local time.
    const QDateTime instant(QDate(2024, 5, 1), QTime(11, 30, 5), QTimeZone(7200));
    QCOMPARE(NewRecord::noteDate(instant), QString("2024-05-01 09:30:05 +0000"));
    QCOMPARE(NewRecord::folderDate(instant), QString("2024-05-01T09:30:05Z"));
    // What noteDate writes must be readable by formatDate; the folder form is not, as the
    // formatDate rows show.
    QCOMPARE(ImoportantFunctions::formatDate(NewRecord::noteDate(instant), QTimeZone("Asia/Singapore")),
             QString("01-05-2024 17:30:05"));
}

void TestRecords::cutTitle_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const QString fifty(50, QLatin1Char('a'));
    QTest::newRow("short") << "Groceries"
                           << "Groceries";
    QTest::newRow("exactly 50") << fifty << fifty;
    // The b is the 51st character and is the first to go.
    QTest::newRow("51 cut") << fifty + "b" << fifty;
    const QString flag = QString::fromUtf8("\U0001F1F8\U0001F1EC"); // one flag, four UTF-16 units
    // The limit counts characters as a reader sees them: 49 letters and one flag make 50, although
    // they take 53 code units, so "xyz" is dropped.
    QTest::newRow("emoji count once") << QString(49, 'a') + flag + "xyz" << QString(49, 'a') + flag;
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Three emoji joined by zero-width joiners count as one character. The first family is the
    // 50th and stays, and the second is dropped whole, with no joiner left behind.
    QTest::newRow("zwj sequence kept whole")
        << QString(49, 'a') + family + family << QString(49, 'a') + family;
    const QString eAcute = QString::fromUtf8("e\u0301");
    QString combining;
    for (int i = 0; i < 51; ++i)
        combining += eAcute;
    // 51 pairs of letter and accent make 102 code units; the 50 characters kept are the first 100
    // of them.
    QTest::newRow("combining marks") << combining << combining.left(100);
    // One letter with endless accents is one character: the code units are bounded too.
    const QString accents(60000, QChar(0x0301));
    // The letter takes one unit of the bound and the accents get the rest. Here the first
    // character alone is too long, so it is shortened and the title does not end up empty.
    QTest::newRow("one letter, 60,000 accents")
        << "a" + accents << "a" + accents.left(NewRecord::maxTitleCodeUnits - 1);
    // Unlike a first character that is too long, a later one is dropped whole, which leaves just
    // "x".
    QTest::newRow("heavy letter after a light one") << "x" + ("a" + accents) << QString("x");
    QString families;
    for (int i = 0; i < 50; ++i)
        families += family; // 8 code units each: 50 of them fit
    // 50 families take 50 * 8 = 400 code units, so the bound may not be lower than that. The z
    // goes because it is the 51st character.
    QTest::newRow("50 zwj sequences kept") << families + "z" << families;
    // A combining mark outside the BMP (two code units) across the bound is not split.
    const QString tremolo = QString::fromUtf8("\U0001D167");
    // One letter and maxTitleCodeUnits - 2 accents fill all but one unit of the bound. The next
    // mark needs two, so a cut at the bound would keep half a surrogate pair.
    const QString lead = "a" + QString(NewRecord::maxTitleCodeUnits - 2, QChar(0x0301));
    QTest::newRow("no half surrogate pair") << lead + tremolo + tremolo << lead;
}

void TestRecords::cutTitle() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(NewRecord::cutTitle(typed), stored);
}

void TestRecords::acceptableTitle_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a name") << "Plan" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading space") << " Plan" << false;
    QTest::newRow("leading tab") << "\tPlan" << false;
    QTest::newRow("leading line break") << "\nPlan" << false;
    QTest::newRow("only spaces") << "   " << false;
    // White space is refused at the start of a title but accepted at its end.
    QTest::newRow("trailing space kept") << "Plan " << true;
}

void TestRecords::acceptableTitle() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(NewRecord::isAcceptableTitle(typed), accepted);
}

void TestRecords::folderNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "<refused>" when no folder is made
    const QString refused = QStringLiteral("<refused>");
    QTest::newRow("a name") << "Ideas"
                            << "Ideas";
    // Other than in a note title, leading spaces are accepted here and are stored as typed.
    QTest::newRow("spaces around kept") << "  Ideas "
                                        << "  Ideas ";
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("spaces only") << "     " << refused;
    // Blank covers more than the ASCII space: a name made of a no-break space and an ideographic
    // space is refused too.
    QTest::newRow("no-break and ideographic spaces") << QString::fromUtf8("\u00A0\u3000") << refused;
    QTest::newRow("control characters only") << QString::fromUtf8("\t\n\r\x01\x7f") << refused;
    QTest::newRow("spaces and controls") << " \t \n " << refused;
    QTest::newRow("line and paragraph separators") << QString::fromUtf8("\u2028\u2029") << refused;
    // These characters show nothing on screen, so a folder named with them would seem to have no
    // name.
    QTest::newRow("zero-width and direction marks only")
        << QString::fromUtf8("\u200B\u200E\u2067") << refused;
    // Control characters are removed with nothing put in their place, so the two words run
    // together.
    QTest::newRow("controls inside taken out") << "Work\nNotes\x07"
                                               << "WorkNotes";
    QTest::newRow("c1 control inside taken out") << QString::fromUtf8("A\u0085B") << "AB";
    QTest::newRow("emoji name") << QString::fromUtf8("\U0001F4C1") << QString::fromUtf8("\U0001F4C1");
}

void TestRecords::folderNames() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const std::optional<QString> name = FolderName::accepted(typed);
    // A refused name is an empty optional. The marker keeps that apart from an accepted name that
    // is an empty string, which would also have to fail here.
    QCOMPARE(name.value_or(QStringLiteral("<refused>")), stored);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
