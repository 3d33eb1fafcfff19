/*
 * Runs the built command-line tool as a child process on a throwaway profile and checks its exit
 * code, its JSON lines and what it left on disk. init() makes a new profile for each test and data
 * row, and cli() and cliIn() start the tool and parse its output into a Run. Where a test needs a
 * store that the tool would not write itself, such as a damaged, older or newer one, it edits the
 * SQLite file directly between two runs. Those connections are mostly closed before the next run,
 * since closing the last one moves the write-ahead log into the store file.
 */
#include "common/damagedpages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one run left behind. A default Run, with status -1 and nothing else, stands for a tool that
// did not start or finish in time, and a crash gives -1 too.
struct Run {
    int status = -1;
    // One entry for each non-empty output line. A line that is not a JSON object becomes an empty
    // object, so the size is still the number of lines printed.
    QList<QJsonObject> lines;
    QString standardError;
    QByteArray standardOutput;
};

/// Keys of a printed object, in the order they were printed.
QStringList keysInOrder(const QByteArray& line) {
    QStringList keys;
    // QJsonObject hands its keys back sorted by name, so the printed order is lost on parsing and
    // has to be recovered from the text.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    QList<std::pair<qsizetype, QString>> found;
    // Pairs each key with the place of its quoted form and colon, then sorts by place. For
    // {"name":"x","id":"1"} keys() gives id, name, found at 12 and 1, and sorting by place gives
    // name, id.
    for (const QString& key : object.keys())
        found.append({line.indexOf('"' + key.toUtf8() + "\":"), key});
    std::sort(found.begin(), found.end());
    for (const auto& entry : found)
        keys << entry.second;
    return keys;
}

} // namespace

// The slots are independent of one another: what a test needs it puts in the profile itself,
// through the tool or by SQL. The helpers below either run the tool or look at the profile from
// outside, without any code of the store itself.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void roundTripThroughTheStore();
    void badInputFailsWithoutWriting_data();
    void badInputFailsWithoutWriting();
    void hostileNamesAreCutOrCleaned();
    void deleteFolderLeavesNoNoteOutOfSight();
    void notesOfMissingFoldersShowInQuickNotes();
    void exportNamesEveryNote_data();
    void exportNamesEveryNote();
    void exportKeepsHostileTitlesInside();
    void exportRefusesSymbolicLinks();
    void argumentsAndInput_data();
    void argumentsAndInput();
    void contentFileIsOneWrite();
    void noteHtmlIsSanitizedOnTheWayInAndOut();
    void markupPastTheBoundsIsRefusedWithoutWriting_data();
    void markupPastTheBoundsIsRefusedWithoutWriting();
    void exportOfDeepMarkupKeepsTheText();
    void exportNeverReplacesFiles();
    void exportNamesTenThousandFoldersOfOneName();
    void damagedStoreIsRefusedWithoutWriting_data();
    void damagedStoreIsRefusedWithoutWriting();
    void writingCommandsRefuseDamagedTablePages_data();
    void writingCommandsRefuseDamagedTablePages();
    void readingCommandsWorkOnReadOnlyProfile_data();
    void readingCommandsWorkOnReadOnlyProfile();
    void profileIsPrivate();
    void searchesContents();
    void contentSearchOfAStoreFromAnOlderMake();
    void recentlyDeletedRoundTrip();
    void recentlyDeletedRefusesBadIds_data();
    void recentlyDeletedRefusesBadIds();
    void trashOfAStoreFromBeforeRecentlyDeleted();
    void storeOfAnEarlierLayoutIsBroughtUpToDateByTheFirstWrite();
    void storeOfANewerVersionIsRefusedUntouched_data();
    void storeOfANewerVersionIsRefusedUntouched();
    void syncSecondsMustBeAPlainWholeNumber_data();
    void syncSecondsMustBeAPlainWholeNumber();
    void defaultLocationsArePrivate_data();
    void defaultLocationsArePrivate();
    void leaseOnPendingWritesEndsWithTheRun();
    void runningToolDumpsNoCore();

private:
    // Runs the tool on this test's profile. `runAs` is an optional command with its arguments that
    // is put in front of the tool, such as a shell or setpriv, and `input` is its whole standard
    // input.
    Run cli(const QStringList& arguments, const QStringList& runAs = {}, const QByteArray& input = {});
    /// Runs the tool with `environment` as it is (no profile added).
    Run cliIn(const QProcessEnvironment& environment, const QStringList& arguments,
              const QStringList& runAs = {}, const QByteArray& input = {});
    /// The environment of a run on this test's profile.
    QProcessEnvironment profileEnvironment() const;
    /// Every file of the profile with its bytes.
    QMap<QString, QByteArray> profileFiles() const;
    /// How many changes of note rows the store has logged.
    int storedChanges() const;
    /// Runs SQL straight on the profile's store, as another program would.
    void execOnStore(const char* sql) const;
    /// The store's version (its `user_version`).
    int storeVersion() const;
    /// Writes `html` to the file `name` in the profile, for `--content-file`; its path.
    QString contentFile(const QByteArray& html, const QString& name = QStringLiteral("body.html")) const;
    // The keys of the first line printed by the latest finished run. The next run overwrites them,
    // so a test has to check them before it calls cli() again.
    QStringList m_firstKeys;
    std::unique_ptr<QTemporaryDir> m_home;
};

// Opening truncates, so calling this twice with the same name replaces the earlier text. A test
// that needs two files at once must pass different names.
QString TestCli::contentFile(const QByteArray& html, const QString& name) const {
    QFile content(m_home->filePath(name));
    // QVERIFY returns from the function it stands in without a value, which a function returning
    // QString cannot do. The lambda gives it a void function to return from.
    [&] { QVERIFY(content.open(QIODevice::WriteOnly)); }();
    content.write(html);
    // The file is closed when `content` goes out of scope on return, which flushes the text before
    // the tool gets to read it.
    return content.fileName();
}

// Assigning the new directory deletes the one of the test before, with its store, settings and
// log.
void TestCli::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

// Starts from the surrounding environment as it is at this moment, so a variable set with qputenv
// during a test reaches the tool as well.
QProcessEnvironment TestCli::profileEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", m_home->path());
    return environment;
}

Run TestCli::cli(const QStringList& arguments, const QStringList& runAs, const QByteArray& input) {
    return cliIn(profileEnvironment(), arguments, runAs, input);
}

// Starts the tool, feeds it `input`, waits for it and splits its output into lines. Both waits are
// limited to 20 seconds, and when one runs out the Run is returned unfilled and m_firstKeys keeps
// the keys of an earlier run.
Run TestCli::cliIn(const QProcessEnvironment& environment, const QStringList& arguments,
                   const QStringList& runAs, const QByteArray& input) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (runAs.isEmpty())
        process.start(TIVRA_NOTE_CLI, arguments);
    else
        process.start(runAs.first(), runAs.mid(1) + QStringList{TIVRA_NOTE_CLI} + arguments);
    Run run;
    if (!process.waitForStarted(20000))
        return run;
    process.write(input);
    // Closing the channel is what gives the tool the end of its input. A command that reads
    // standard input would otherwise wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(20000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    run.standardOutput = process.readAllStandardOutput();
    m_firstKeys.clear();
    // The output ends with a line break, so the split leaves an empty last piece, which is skipped
    // below.
    for (const QByteArray& line : run.standardOutput.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // Plain text such as that of --help or --version is expected in some tests, so this warns
        // and goes on instead of failing.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qWarning() << "not a JSON object:" << line;
        if (m_firstKeys.isEmpty())
            m_firstKeys = keysInOrder(line);
        run.lines.append(document.object());
    }
    return run;
}

void TestCli::roundTripThroughTheStore() {
    const Run folder = cli({"add-folder", "Work"});
    QCOMPARE(folder.status, 0);
    QCOMPARE(folder.lines.size(), 1);
    // The order of the keys is part of the output's form. It is checked right after the run,
    // before another call replaces m_firstKeys.
    QCOMPARE(m_firstKeys, (QStringList{"id", "userId", "name", "createdDate"}));
    const QString folderId = folder.lines.first().value("id").toString();
    // The length of a UUID written with dashes: 32 hexadecimal digits and 4 dashes.
    QCOMPARE(folderId.size(), 36);

    const QString content = contentFile("<p>Hello <b>world</b> — ü</p>");
    // Sixty letters of two UTF-8 bytes each. The title comes back with 50 of them, so the limit
    // counts characters: 50 bytes would have left 25 letters.
    const QString longTitle = QString(60, QChar(u'é'));
    const Run note = cli({"add-note", longTitle, "--folder", folderId, "--content-file", content});
    QCOMPARE(note.status, 0);
    QCOMPARE(m_firstKeys, (QStringList{"id", "title", "createdDate", "content", "folderId", "userId"}));
    const QString noteId = note.lines.first().value("id").toString();
    QCOMPARE(note.lines.first().value("title").toString(), QString(50, QChar(u'é')));
    // A note without --folder, so that the two listings by folder below have something to tell
    // apart.
    QVERIFY(cli({"add-note", "Quick one"}).status == 0);

    const Run listed = cli({"notes", "--folder", folderId});
    QCOMPARE(listed.status, 0);
    QCOMPARE(listed.lines.size(), 1);
    QCOMPARE(listed.lines.first().value("content").toString(), QString("<p>Hello <b>world</b> — ü</p>"));
    QCOMPARE(listed.lines.first().value("folderId").toString(), folderId);
    const Run quick = cli({"notes", "--folder", "quick_notes"});
    QCOMPARE(quick.lines.size(), 1);
    QCOMPARE(quick.lines.first().value("title").toString(), QString("Quick one"));
    QCOMPARE(cli({"notes"}).lines.size(), 2);

    // The stored title is "Quick one", so the match ignores case.
    const Run found = cli({"search", "QUICK"});
    QCOMPARE(found.status, 0);
    QCOMPARE(found.lines.size(), 1);
    QCOMPARE(cli({"search", "world"}).lines.size(), 0); // content is not searched

    // The new text goes to the same body.html that add-note read. The note keeps its own copy in
    // the store, and set-content is what changes it.
    QCOMPARE(cli({"set-content", noteId, contentFile("<p>changed</p>")}).status, 0);
    QCOMPARE(cli({"notes", "--folder", folderId}).lines.first().value("content").toString(),
             QString("<p>changed</p>"));

    QCOMPARE(cli({"rename-folder", folderId, "Renamed"}).status, 0);
    const Run folders = cli({"folders"});
    QCOMPARE(folders.lines.size(), 1);
    // A rename keeps the folder's id and creation date, so the notes that refer to it by id stay
    // in it.
    QCOMPARE(folders.lines.first().value("name").toString(), QString("Renamed"));
    QCOMPARE(folders.lines.first().value("id").toString(), folderId);
    QCOMPARE(folders.lines.first().value("createdDate").toString(),
             folder.lines.first().value("createdDate").toString());

    // The note has to go first, because delete-folder refuses a folder that still holds notes
    // unless it is given --with-notes.
    QCOMPARE(cli({"delete-note", noteId}).status, 0);
    QCOMPARE(cli({"delete-folder", folderId}).status, 0);
    QCOMPARE(cli({"folders"}).lines.size(), 0);
    QCOMPARE(cli({"notes"}).lines.size(), 1);
}

// Each row is a command that must fail, with a part of the message it must print. The rows start
// from an empty profile, so an id such as "nope" is certain to be unknown.
void TestCli::badInputFailsWithoutWriting_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
    QTest::newRow("delete unknown note") << QStringList{"delete-note", "nope"} << "NotesLSManager";
    QTest::newRow("delete unknown folder") << QStringList{"delete-folder", "nope"} << "FolderLSManager";
    QTest::newRow("rename unknown folder")
        << QStringList{"rename-folder", "nope", "x"} << "no folder with id nope";
    QTest::newRow("note into unknown folder")
        << QStringList{"add-note", "t", "--folder", "nope"} << "no folder with id nope";
    QTest::newRow("missing content file")
        << QStringList{"add-note", "t", "--content-file", "/nonexistent/x"} << "cannot read";
    QTest::newRow("set content of unknown note")
        << QStringList{"set-content", "nope", "/dev/null"} << "no note with id nope";
    QTest::newRow("empty folder name") << QStringList{"add-folder", ""} << "needs a name";
    QTest::newRow("folder name of spaces") << QStringList{"add-folder", "    "} << "needs a name";
    QTest::newRow("folder name of control characters")
        << QStringList{"add-folder", "\t\n\r\x01"} << "needs a name";
    // A line separator, a zero-width space and a direction mark, with a plain space among them.
    // None of these can be seen, so the name counts as missing.
    QTest::newRow("folder name of separators and marks")
        << QStringList{"add-folder", QString::fromUtf8("\u2028 \u200B\u200E")} << "needs a name";
    QTest::newRow("rename to spaces") << QStringList{"rename-folder", "nope", "  "} << "needs a name";
    QTest::newRow("rename to a line break") << QStringList{"rename-folder", "nope", "\n"} << "needs a name";
    QTest::newRow("empty note title") << QStringList{"add-note", ""} << "Please enter the note name";
    QTest::newRow("note title of spaces") << QStringList{"add-note", "   "} << "Please enter the note name";
    // A leading space is enough to refuse a title even though text follows, unlike a folder name,
    // from which a leading tab is simply taken out in hostileNamesAreCutOrCleaned.
    QTest::newRow("note title starting with a space")
        << QStringList{"add-note", " Plan"} << "Please enter the note name";
    QTest::newRow("note title starting with a line break")
        << QStringList{"add-note", "\nPlan"} << "Please enter the note name";
    QTest::newRow("delete folder with an unknown flag")
        << QStringList{"delete-folder", "x", "--with-note"} << "usage";
    QTest::newRow("option without value") << QStringList{"notes", "--folder"} << "usage";
    QTest::newRow("content search without query") << QStringList{"search", "--content"} << "usage";
    QTest::newRow("content search with two queries")
        << QStringList{"search", "--content", "a", "b"} << "usage";
}

void TestCli::badInputFailsWithoutWriting() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = cli(arguments);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
    QVERIFY(run.lines.isEmpty());
    // Both listings are checked for each row, since a refused command might have written a note or
    // a folder before it failed. They also make the tool open the profile again after the failure.
    QCOMPARE(cli({"notes"}).lines.size(), 0);
    QCOMPARE(cli({"folders"}).lines.size(), 0);
}

void TestCli::hostileNamesAreCutOrCleaned() {
    // Control characters inside a folder name are taken out; a title's code units are bounded
    // as its characters are, whatever the command.
    const Run folder = cli({"add-folder", "Work\nNotes\x07"});
    QCOMPARE(folder.status, 0);
    QCOMPARE(folder.lines.first().value("name").toString(), QStringLiteral("WorkNotes"));
    const QString folderId = folder.lines.first().value("id").toString();
    // The tab in front and the carriage return behind are dropped and "Plans" is left, so a rename
    // cleans names as add-folder does.
    QCOMPARE(cli({"rename-folder", folderId, "\tPlans\r"}).status, 0);
    QCOMPARE(cli({"folders"}).lines.first().value("name").toString(), QStringLiteral("Plans"));

    // A combining accent joins the letter before it, so the letter and its 60,000 accents count as
    // one character. A limit of 50 characters would let it all through, and the second limit on
    // code units is what cuts it.
    const QString accents(60000, QChar(0x0301));
    const Run note = cli({"add-note", "a" + accents});
    QCOMPARE(note.status, 0);
    const QString title = cli({"notes"}).lines.first().value("title").toString();
    // The limit is 800 code units: the letter and the first 799 accents.
    QCOMPARE(title.size(), 800);
    QCOMPARE(title, "a" + accents.left(799));
}

void TestCli::deleteFolderLeavesNoNoteOutOfSight() {
    // Two folders, one with two notes and one empty, and a third note outside both. This way the
    // refusal, the plain delete and the delete with notes can each be seen to touch just what they
    // should.
    const QString folderId = cli({"add-folder", "Work"}).lines.first().value("id").toString();
    const QString empty = cli({"add-folder", "Empty"}).lines.first().value("id").toString();
    const QString noteId =
        cli({"add-note", "Plan", "--folder", folderId}).lines.first().value("id").toString();
    QCOMPARE(cli({"add-note", "Other", "--folder", folderId}).status, 0);
    QCOMPARE(cli({"add-note", "Quick"}).status, 0);
    const QMap<QString, QByteArray> before = profileFiles();

    // Refused as the window refuses it: exit 1, a message, nothing changed.
    const Run refused = cli({"delete-folder", folderId});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.standardError.contains("holds 2 note(s)"), qPrintable(refused.standardError));
    QVERIFY2(refused.standardError.contains("First delete all notes in this folder"),
             qPrintable(refused.standardError));
    QVERIFY2(refused.standardError.contains("--with-notes"), qPrintable(refused.standardError));
    // Just the store file is compared byte for byte. A write could still be waiting in the log
    // file beside it, so the listings that follow check the contents as well.
    QCOMPARE(profileFiles().value("tivra_notes_cd.sqlite"), before.value("tivra_notes_cd.sqlite"));
    QCOMPARE(cli({"folders"}).lines.size(), 2);
    QCOMPARE(cli({"notes", "--folder", folderId}).lines.size(), 2);
    QCOMPARE(cli({"trash"}).lines.size(), 0);

    // An empty folder goes as before.
    QCOMPARE(cli({"delete-folder", empty}).status, 0);
    QCOMPARE(cli({"folders"}).lines.size(), 1);

    // Told to, its notes go to Recently Deleted with it.
    const Run deleted = cli({"delete-folder", folderId, "--with-notes"});
    QCOMPARE(deleted.status, 0);
    // The folder is gone and the note outside it is untouched. Its own two notes are in the trash
    // and still carry the id of the deleted folder, which is what restore looks at.
    QCOMPARE(cli({"folders"}).lines.size(), 0);
    const Run left = cli({"notes"});
    QCOMPARE(left.lines.size(), 1);
    QCOMPARE(left.lines.first().value("title").toString(), QStringLiteral("Quick"));
    const Run trash = cli({"trash"});
    QCOMPARE(trash.lines.size(), 2);
    for (const QJsonObject& line : trash.lines)
        QCOMPARE(line.value("folderId").toString(), folderId);
    // Brought back, a note of the gone folder lands in Quick Notes.
    QCOMPARE(cli({"restore", noteId}).lines.first().value("folderId").toString(),
             QStringLiteral("quick_notes"));
    // The flag is accepted before the id too. The failure comes from the unknown folder, whose id
    // here is "nope".
    QCOMPARE(cli({"delete-folder", "--with-notes", "nope"}).status, 1);
}

void TestCli::notesOfMissingFoldersShowInQuickNotes() {
    // Notes whose folder is not stored (written by an older make, or whose folder is still on
    // its way from the cloud) are listed under Quick Notes, their folderId unchanged.
    const QString folderId = cli({"add-folder", "Work"}).lines.first().value("id").toString();
    QCOMPARE(cli({"add-note", "In work", "--folder", folderId}).status, 0);
    QCOMPARE(cli({"add-note", "Quick"}).status, 0);
    sqlite3* db = nullptr;
    // This connection stays open while the tool runs in other processes. It must not be inside a
    // transaction at that time, and exec() runs each statement as a transaction of its own.
    QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    const auto exec = [&](const char* sql) {
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    };
    // A temporary table belongs to its connection and disappears when that is closed. The folder
    // row can therefore be put back further down only because `db` is still the same connection.
    exec("CREATE TEMP TABLE kept AS SELECT * FROM FolderListCD");
    exec("DELETE FROM FolderListCD");
    // The second way for a note to have no stored folder: no folder id at all, instead of an id
    // that leads nowhere.
    exec("UPDATE NoteListCD SET folderId = NULL WHERE title = 'Quick'");

    // Writes each note as title@folderId and sorts the list, so the result does not depend on the
    // order of the listing. A note with a NULL folder id comes out as "Quick@", with nothing after
    // the sign.
    auto titles = [&](const QStringList& arguments) {
        QStringList found;
        for (const QJsonObject& line : cli(arguments).lines)
            found << line.value("title").toString() + "@" + line.value("folderId").toString();
        found.sort();
        return found;
    };
    // The note of the missing folder is listed twice over: under Quick Notes, where a user can
    // find it, and still under its own folder id when that is asked for.
    QCOMPARE(titles({"notes", "--folder", "quick_notes"}), (QStringList{"In work@" + folderId, "Quick@"}));
    QCOMPARE(titles({"notes", "--folder", folderId}), QStringList{"In work@" + folderId});
    // Exported, they are filed where they show.
    QTemporaryDir target;
    QStringList files;
    for (const QJsonObject& line : cli({"export", target.path()}).lines)
        files << line.value("file").toString();
    files.sort();
    QCOMPARE(files, (QStringList{"Quick Notes/In work.html", "Quick Notes/Quick.html"}));

    // The folder comes back: the note is in it again.
    exec("INSERT INTO FolderListCD SELECT * FROM kept");
    // Closed only after the folder row is back. From here on the note is listed in its own folder
    // again and has left Quick Notes.
    sqlite3_close(db);
    QCOMPARE(titles({"notes", "--folder", "quick_notes"}), QStringList{"Quick@"});
    QCOMPARE(titles({"notes", "--folder", folderId}), QStringList{"In work@" + folderId});
}

void TestCli::exportNamesEveryNote_data() {
    // Each note is "FOLDER/TITLE" (no folder: Quick Notes); each existing entry under the target
    // is "file:PATH", "link:PATH" (a dangling symbolic link) or "linked:PATH" (a link to a file
    // outside).
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("status");
    // Titles that look like QString placeholders must come through unchanged. The two notes named
    // %1 get "%1" and "%1 (2)", so the note really titled "%1 (2)" finds its name taken and
    // becomes "%1 (2) (2)".
    QTest::newRow("format placeholders")
        << QStringList{"/%1", "/%1", "/%3", "/%2 (%1)%3", "/%1 (2)"} << QStringList{}
        << QStringList{"Quick Notes/%1 (2) (2).html", "Quick Notes/%1 (2).html", "Quick Notes/%1.html",
                       "Quick Notes/%2 (%1)%3.html", "Quick Notes/%3.html"}
        << 0;
    // Files already on disk take names just as exported notes do. With "%1" and "%1 (2)" present,
    // the two notes move on to (3) and (4).
    QTest::newRow("placeholders beside files already there")
        << QStringList{"/%1", "/%1"}
        << QStringList{"file:Quick Notes/%1.html", "file:Quick Notes/%1 (2).html"}
        << QStringList{"Quick Notes/%1 (3).html", "Quick Notes/%1 (4).html"} << 0;
    // A link whose target is missing counts as a taken name. Testing just whether the file exists
    // would report it as free, because that test follows the link.
    QTest::newRow("dangling link with a note's name")
        << QStringList{"/Plan", "/Other"} << QStringList{"link:Quick Notes/Plan.html"}
        << QStringList{"Quick Notes/Other.html", "Quick Notes/Plan (2).html"} << 0;
    // On a file system that tells upper from lower case, plan.html and Plan.html are two names, so
    // the note keeps its own without a number.
    QTest::newRow("dangling link differing in case")
        << QStringList{"/Plan"} << QStringList{"link:Quick Notes/plan.html"}
        << QStringList{"Quick Notes/Plan.html"} << 0;
    QTest::newRow("link to a file outside")
        << QStringList{"/Plan"} << QStringList{"linked:Quick Notes/Plan.html"}
        << QStringList{"Quick Notes/Plan (2).html"} << 0;
    const QString accents(60000, QChar(0x0301));
    const QString cut = "a" + accents.left(99); // 199 bytes of UTF-8
    // The cut leaves room for the number and the ending, so that three equal long titles still
    // give three different file names and none of them exceeds what a file system takes.
    QTest::newRow("long names") << QStringList{"/a" + accents, "/a" + accents, "/a" + accents}
                                << QStringList{}
                                << QStringList{"Quick Notes/" + cut + " (2).html",
                                               "Quick Notes/" + cut + " (3).html",
                                               "Quick Notes/" + cut + ".html"}
                                << 0;
    // A plain file named Work stands where the folder should go, so both notes in it fail. The
    // notes in Home and Quick Notes are still written, and the exit code is 1 because something
    // was left out.
    QTest::newRow("a folder that cannot be made is reported, the others written")
        << QStringList{"Work/Plan", "/Quick", "Work/Other", "Home/Plan"} << QStringList{"file:Work"}
        << QStringList{"Home/Plan.html", "Quick Notes/Quick.html"} << 1;
    QTest::newRow("a folder that is a link is reported, the others written")
        << QStringList{"/Quick", "Home/Plan"} << QStringList{"link:Quick Notes"}
        << QStringList{"Home/Plan.html"} << 1;
}

// Builds the notes and the files already present from the row's short notation, exports once, and
// then checks the names given, the account of each note and that nothing already there has
// changed.
void TestCli::exportNamesEveryNote() {
    QFETCH(QStringList, notes);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, files);
    QFETCH(int, status);
    QTemporaryDir target;
    QTemporaryDir outside;
    QHash<QString, QString> folderIds;
    QStringList noteIds;
    for (const QString& entry : notes) {
        // The part before the first slash is the folder and the rest is the title: "Work/Plan"
        // gives Work and Plan, and "/%1" gives an empty folder, which means Quick Notes.
        const QString folder = entry.section('/', 0, 0);
        const QString title = entry.section('/', 1);
        QStringList arguments{"add-note"};
        if (!folder.isEmpty()) {
            // A folder is made the first time its name turns up and then reused. Adding it again
            // would make a second folder of the same name, which the export would number.
            if (!folderIds.contains(folder))
                folderIds.insert(folder, cli({"add-folder", folder}).lines.first().value("id").toString());
            arguments << "--folder" << folderIds.value(folder);
        }
        arguments << "--" << title;
        const Run added = cli(arguments);
        QCOMPARE(added.status, 0);
        noteIds << added.lines.first().value("id").toString();
    }
    // What is there before: every entry with what it holds or points to.
    QMap<QString, QString> before;
    for (const QString& entry : existing) {
        const QString kind = entry.section(':', 0, 0);
        const QString path = target.filePath(entry.section(':', 1));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (kind == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine");
            before.insert(path, "mine");
        } else {
            // For a dangling link the path is left without a file, so an export that wrote through
            // the link would create it, and the check for "missing" further down would see that.
            const QString pointee = outside.filePath(kind == "link" ? "missing" : "theirs.html");
            if (kind == "linked") {
                QFile theirs(pointee);
                QVERIFY(theirs.open(QIODevice::WriteOnly));
                theirs.write("theirs");
            }
            QVERIFY(QFile::link(pointee, path));
            // The arrow marks an entry as a link, so that the comparison at the end knows whether
            // to check the target or the contents.
            before.insert(path, "->" + pointee);
        }
    }

    const Run run = cli({"export", target.path()});
    QCOMPARE(run.status, status);
    QStringList written;
    QSet<QString> exportedIds;
    for (const QJsonObject& line : run.lines) {
        written << line.value("file").toString();
        exportedIds.insert(line.value("id").toString());
    }
    // The export's order is not part of this check. The expected lists in the rows are written in
    // sorted order to match.
    written.sort();
    QCOMPARE(written, files);
    // Every note is exported or named as not exported.
    for (const QString& id : std::as_const(noteIds))
        QVERIFY2(exportedIds.contains(id) || run.standardError.contains("note " + id + " not exported"),
                 qPrintable(id + ": " + run.standardError));
    if (status != 0)
        QVERIFY2(run.standardError.contains("not exported"), qPrintable(run.standardError));
    // Nothing there before was replaced or followed; no link's pointee was made.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QFileInfo info(it.key());
        // For a link the test compares where it points, without opening it. For a file it compares
        // the contents, which must still be "mine".
        if (it.value().startsWith("->")) {
            QVERIFY(info.isSymLink());
            QCOMPARE("->" + info.symLinkTarget(), it.value());
        } else {
            QFile file(it.key());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(file.readAll()), it.value());
        }
    }
    QVERIFY(!QFileInfo::exists(outside.filePath("missing")));
    // This file exists just for the rows with a "linked" entry. In the others it cannot be opened
    // and there is nothing to compare.
    QFile theirs(outside.filePath("theirs.html"));
    if (theirs.open(QIODevice::ReadOnly))
        QCOMPARE(theirs.readAll(), QByteArray("theirs"));
    // No spare file is left behind.
    QDirIterator it(target.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Files with .tivra-export- in their name are temporary ones. Hidden files are included in the
    // search, as a name starting with a dot would otherwise be missed.
    while (it.hasNext())
        QVERIFY2(!it.next().contains(".tivra-export-"), qPrintable(it.filePath()));
}

void TestCli::exportKeepsHostileTitlesInside() {
    QTemporaryDir outside;
    // The target lies two levels down on purpose. A title or folder name that got out through ".."
    // would land in `outside`, where the full listing below shows it. From export/inner/Quick
    // Notes, the path ../../x would be export/x.
    const QString target = outside.filePath("export/inner");
    QCOMPARE(cli({"add-note", "../../x"}).status, 0);
    QCOMPARE(cli({"add-note", "../../x"}).status, 0);
    QCOMPARE(cli({"add-note", "<script>alert(1)</script>"}).status, 0);
    const Run folder = cli({"add-folder", "../.."});
    const QString folderId = folder.lines.first().value("id").toString();
    const QString content = contentFile("<p>hi</p><script>alert(1)</script>", QStringLiteral("evil.html"));
    QCOMPARE(cli({"add-note", "..", "--folder", folderId, "--content-file", content}).status, 0);

    const Run run = cli({"export", target});
    QCOMPARE(run.status, 0);
    QStringList files;
    for (const QJsonObject& line : run.lines)
        files << line.value("file").toString();
    files.sort();
    // The mapping from names to files: "../../x" becomes "_.._x", numbered the second time, the
    // folder "../.." becomes "_", and the title "..", of which nothing usable is left, becomes
    // "Untitled".
    QCOMPARE(files, (QStringList{"Quick Notes/_.._x (2).html", "Quick Notes/_.._x.html",
                                 "Quick Notes/_script_alert(1)__script_.html", "_/Untitled.html"}));

    // Everything lies inside the target, and nothing else was created beside it.
    QDirIterator it(outside.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QStringList all;
    while (it.hasNext())
        all << QDir(outside.path()).relativeFilePath(it.next());
    all.sort();
    // Lists folders and files alike, so an empty directory made outside the target would be
    // noticed too.
    QCOMPARE(all,
             (QStringList{"export", "export/inner", "export/inner/Quick Notes",
                          "export/inner/Quick Notes/_.._x (2).html", "export/inner/Quick Notes/_.._x.html",
                          "export/inner/Quick Notes/_script_alert(1)__script_.html", "export/inner/_",
                          "export/inner/_/Untitled.html"}));

    QFile page(QDir(target).filePath("_/Untitled.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QVERIFY(html.contains("<p>hi</p>"));
    QVERIFY(html.contains("Content-Security-Policy"));
    // The file name is changed but the page's title keeps the note's real one, escaped where HTML
    // needs it, as the script title below shows.
    QVERIFY(html.contains("<title>..</title>"));
    QFile scripted(QDir(target).filePath("Quick Notes/_script_alert(1)__script_.html"));
    QVERIFY(scripted.open(QIODevice::ReadOnly));
    QVERIFY(scripted.readAll().contains("<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"));
}

void TestCli::exportRefusesSymbolicLinks() {
    QTemporaryDir target;
    QTemporaryDir elsewhere;
    QCOMPARE(cli({"add-note", "x"}).status, 0);
    // The link leads to a real directory that can be written to, so an export that followed it
    // would succeed. The refusal can only come from the link itself.
    QVERIFY(QFile::link(elsewhere.path(), target.filePath("Quick Notes")));
    const Run run = cli({"export", target.path()});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.contains("symbolic link"), qPrintable(run.standardError));
    // Shows that the refusal came before anything was written, not after a first file had gone
    // through the link.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

void TestCli::argumentsAndInput_data() {
    QTest::addColumn<QStringList>("arguments");
    // When the arguments contain the word FILE, these bytes go into a file and its path takes the
    // word's place. Otherwise they are sent to standard input.
    QTest::addColumn<QByteArray>("input"); // standard input, or the file FILE names
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QByteArray>("outputText");
    // One byte more than 16 MiB: 16 x 1,048,576 + 1 = 16,777,217.
    const QByteArray overCap((16 << 20) + 1, 'a');
    QTest::newRow("-h") << QStringList{"-h"} << QByteArray() << 0 << QString()
                        << QByteArray("usage: tivra-note-cli");
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray() << 0 << QString()
                            << QByteArray("tivra-note-cli add-note TITLE");
    QTest::newRow("--help names --with-notes")
        << QStringList{"--help"} << QByteArray() << 0 << QString()
        << QByteArray("tivra-note-cli delete-folder ID [--with-notes]");
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray() << 0 << QString()
                               << QByteArray("tivra-note-cli 0.");
    // RAW: the last argument is given as the bytes printf makes of it (here Latin-1 "café").
    QTest::newRow("argument not UTF-8") << QStringList{"add-note", "RAW", "caf\\351"} << QByteArray() << 1
                                        << "argument 2 is not UTF-8 text" << QByteArray();
    // 0xC3 announces a character of two bytes, but the file ends after the first. The text must be
    // refused, not stored with a replacement character.
    QTest::newRow("content file ending inside a character")
        << QStringList{"add-note", "t", "--content-file", "FILE"} << QByteArray("caf\xC3") << 1
        << "is not UTF-8 text" << QByteArray();
    // After the two dashes even a word that is an option elsewhere is a plain argument, so the
    // note is titled "--folder".
    QTest::newRow("-- ends the options") << QStringList{"add-note", "--", "--folder"} << QByteArray() << 0
                                         << QString() << QByteArray(R"("title":"--folder")");
    QTest::newRow("-- before a dash title") << QStringList{"add-folder", "--", "-x"} << QByteArray() << 0
                                            << QString() << QByteArray(R"("name":"-x")");
    QTest::newRow("content file over the cap") << QStringList{"add-note", "t", "--content-file", "FILE"}
                                               << overCap << 1 << "larger than 16 MiB" << QByteArray();
    QTest::newRow("set-content file over the cap")
        << QStringList{"set-content", "x", "FILE"} << overCap << 1 << "larger than 16 MiB" << QByteArray();
    QTest::newRow("seal input over the cap")
        << QStringList{"seal"} << overCap << 1 << "larger than 16 MiB" << QByteArray();
    // The expected text is a raw string, so it contains the backslashes themselves. The characters
    // must be printed as escapes, because sent raw they could move the cursor or reorder the text
    // in a terminal.
    QTest::newRow("C1, bidi and separators escaped")
        << QStringList{"add-note", QString::fromUtf8("a\u0085b\u202Ec\u2028d\u2066e\u007F")} << QByteArray()
        << 0 << QString() << QByteArray(R"("title":"a\u0085b\u202ec\u2028d\u2066e\u007f")");
}

void TestCli::argumentsAndInput() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, errorText);
    QFETCH(QByteArray, outputText);
    // Set for this process, and cli() passes it on to the tool, because the seal row needs a
    // password. Without it that row could fail for another reason than the size of its input.
    qputenv("TIVRA_NOTE_PASSWORD", "uid");
    QByteArray standardInput = input;
    const qsizetype fileAt = arguments.indexOf("FILE");
    if (fileAt >= 0) {
        QFile file(m_home->filePath("input"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(input);
        // The tool is given the file's path, and its standard input is left empty, so it can only
        // have read the bytes from the file.
        arguments[fileAt] = file.fileName();
        standardInput.clear();
    }
    QStringList runAs;
    const qsizetype rawAt = arguments.indexOf("RAW");
    if (rawAt >= 0) {
        // The shell hands the program bytes no QString can carry: the last argument as printf
        // makes it. cli() runs: sh -c SCRIPT sh PROGRAM RAW ARGUMENTS...
        arguments.removeAt(rawAt);
        // Brings the raw argument to the front, where the script expects it. {add-note, RAW,
        // caf\351} becomes {add-note, caf\351} and then {caf\351, add-note}. The script puts the
        // bytes printf makes of it back at the end, so the tool sees it as its second argument.
        arguments.prepend(arguments.takeLast());
        runAs =
            QStringList{"/bin/sh", "-c",
                        "program=$1; raw=$(printf \"$2\"); shift 2; exec \"$program\" \"$@\" \"$raw\"", "sh"};
    }
    const Run run = cli(arguments, runAs, standardInput);
    QCOMPARE(run.status, status);
    // A row without an expected error demands silence on the error channel, so a warning printed
    // by a successful command fails the test as well.
    QVERIFY2(errorText.isEmpty() ? run.standardError.isEmpty() : run.standardError.contains(errorText),
             qPrintable(run.standardError));
    QVERIFY2(run.standardOutput.contains(outputText), run.standardOutput.left(500).constData());
    // A failed command must not have stored a note, which matters most for the rows that were
    // refused only after their arguments had been accepted.
    if (status != 0)
        QCOMPARE(cli({"notes"}).lines.size(), 0);
}

void TestCli::contentFileIsOneWrite() {
    const QString content = contentFile("<p>all at once</p>");
    QCOMPARE(cli({"add-note", "t", "--content-file", content}).status, 0);
    // Every stored change of a note row is logged: one insert, no update after it.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // The inner query has no condition because the profile holds a single note. Reading the count
    // and the content in one statement takes both from the same state of the store.
    sqlite3_prepare_v2(db, "SELECT count(*), (SELECT content FROM NoteListCD) FROM NoteListChangeLog", -1,
                       &statement, nullptr);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    // Adding the note first and setting its content afterwards would log two changes. One means
    // that no reader can ever find the note without its content.
    QCOMPARE(sqlite3_column_int(statement, 0), 1);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))),
             QByteArray("<p>all at once</p>"));
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void TestCli::noteHtmlIsSanitizedOnTheWayInAndOut() {
    // Elements that would redirect the page, change its base address or send data, and a style
    // that would lift text out of its place. Only the paragraph and its bold text should be left.
    const QByteArray hostile = "<meta http-equiv=\"refresh\" content=\"0;url=https://evil.example/\">"
                               "<base href=\"https://evil.example/\"><form action=\"https://evil.example/\">"
                               "<input name=\"q\"></form><p style=\"position:fixed\">kept <b>text</b></p>";
    const QString content = contentFile(hostile, QStringLiteral("hostile.html"));
    const Run added = cli({"add-note", "in", "--content-file", content});
    QCOMPARE(added.status, 0);
    const QString noteId = added.lines.first().value("id").toString();
    // The same file goes in by the second way too, so the listing that follows shows the result of
    // set-content and not just that of add-note.
    QCOMPARE(cli({"set-content", noteId, content}).status, 0);
    QCOMPARE(cli({"notes"}).lines.first().value("content").toString(), QString("<p>kept <b>text</b></p>"));

    // A note stored before the sanitizer existed is cleaned when exported.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "UPDATE NoteListCD SET content = ?1", -1, &statement, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes. Writing by SQL goes round the
    // tool, so the markup is stored uncleaned, as the export has to meet it.
    sqlite3_bind_text(statement, 1, hostile.constData(), int(hostile.size()), SQLITE_TRANSIENT);
    QCOMPARE(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    QTemporaryDir target;
    QCOMPARE(cli({"export", target.path()}).status, 0);
    QFile page(target.filePath("Quick Notes/in.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QVERIFY2(html.contains("<p>kept <b>text</b></p>"), html.constData());
    // "evil" stands for the addresses in the markup and "position" for the style, so this covers
    // attributes as well as elements.
    for (const char* absent : {"evil", "refresh", "<base", "<form", "<input", "position"})
        QVERIFY2(!html.contains(absent), html.constData());
    // These are in the page the export wraps around the note. They would limit what the page can
    // load or send even if something got through the cleaning.
    for (const char* present : {"base-uri 'none'", "form-action 'none'", "default-src 'none'",
                                "<meta name=\"referrer\" content=\"no-referrer\">"})
        QVERIFY2(html.contains(present), html.constData());
}

void TestCli::markupPastTheBoundsIsRefusedWithoutWriting_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("message");
    // 20,000 levels against a limit of 490. That is also deep enough to make a parser that calls
    // itself for each level run out of stack, which would show as a crash and not as exit code 1.
    const QByteArray deep =
        QByteArray("<span>").repeated(20000) + "deep" + QByteArray("</span>").repeated(20000);
    // Builds a single tag with the attributes a0 to a99999, all with different names, so that none
    // can be dropped as a repeat before they are counted.
    QByteArray attributes = "<p";
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + QByteArray::number(i);
    attributes += ">x</p>";
    // Both commands that take HTML are run against each kind of markup, which gives six rows.
    for (const QString& command : {QStringLiteral("add-note"), QStringLiteral("set-content")}) {
        QTest::addRow("%s, span nested 20,000 deep", qPrintable(command))
            << command << deep << "nests elements more than 490 deep";
        // None of these tags is closed, so each one opens inside the one before and the depth is
        // the number of tags.
        QTest::addRow("%s, <b> 100,000 times", qPrintable(command))
            << command << QByteArray("<b>").repeated(100000) << "nests elements more than 490 deep";
        QTest::addRow("%s, 100,000 attributes", qPrintable(command))
            << command << attributes << "more than 256 attributes";
    }
}

void TestCli::markupPastTheBoundsIsRefusedWithoutWriting() {
    QFETCH(QString, command);
    QFETCH(QByteArray, html);
    QFETCH(QString, message);
    const Run added = cli({"add-note", "kept", "--content-file", contentFile("<p>as it was</p>")});
    QCOMPARE(added.status, 0);
    const QString noteId = added.lines.first().value("id").toString();
    // A name of its own, so that the message can be checked for this very path and body.html stays
    // as it was.
    const QString content = contentFile(html, QStringLiteral("deep.html"));
    // Taken after the first note is stored. A refused command that wrote and then undid its change
    // would still raise the count, which comparing the contents alone would not show.
    const int changesBefore = storedChanges();
    QVERIFY(changesBefore > 0);

    const Run refused = command == QLatin1String("add-note")
                            ? cli({"add-note", "deep", "--content-file", content})
                            : cli({"set-content", noteId, content});
    QCOMPARE(refused.status, 1);
    // The nesting and the attribute messages start differently, so both openings are tried with
    // the row's ending, and one of them has to match.
    QVERIFY2(refused.standardError.contains(content + " is not stored: the HTML " + message) ||
                 refused.standardError.contains(content + " is not stored: a tag of the HTML has " + message),
             qPrintable(refused.standardError));
    QVERIFY(refused.lines.isEmpty());
    QCOMPARE(storedChanges(), changesBefore);
    const Run notes = cli({"notes"});
    QCOMPARE(notes.lines.size(), 1);
    QCOMPARE(notes.lines.first().value("content").toString(), QString("<p>as it was</p>"));
}

void TestCli::exportOfDeepMarkupKeepsTheText() {
    // Markup nested past the bounds that is in the store already (written by an older make) is
    // exported as its text.
    QCOMPARE(cli({"add-note", "deep"}).status, 0);
    // The text contains an entity and an inner tag, so the result shows that the entity is still
    // one afterwards while the tag is gone.
    const QByteArray deep = QByteArray("<span>").repeated(20000) + "deep &amp; <i>kept</i>" +
                            QByteArray("</span>").repeated(20000);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "UPDATE NoteListCD SET content = ?1", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, deep.constData(), int(deep.size()), SQLITE_TRANSIENT);
    QCOMPARE(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    QTemporaryDir target;
    const Run exported = cli({"export", target.path()});
    QCOMPARE(exported.status, 0);
    QFile page(target.filePath("Quick Notes/deep.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    // The whole body is compared, from its opening to its closing tag: the text is complete and
    // nothing is left of the 20,000 elements.
    QVERIFY2(html.contains("<body>\ndeep &amp; kept\n</body>"), html.right(300).constData());
}

void TestCli::exportNeverReplacesFiles() {
    QTemporaryDir target;
    QCOMPARE(cli({"add-note", "Plan"}).status, 0);
    // The direction mark would make this name read as one ending in exe.jpg. The file name has to
    // come out without it.
    QCOMPARE(cli({"add-note", QString::fromUtf8("invoice\u202Egpj.exe")}).status, 0);
    QVERIFY(QDir(target.path()).mkdir("Quick Notes"));
    QFile mine(target.filePath("Quick Notes/Plan.html"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();

    QStringList files;
    // The first export writes "Plan (2)", because Plan.html is taken, and "invoicegpj.exe". The
    // second finds those as well and writes "Plan (3)" and "invoicegpj.exe (2)".
    for (int round = 0; round < 2; ++round) {
        const Run run = cli({"export", target.path()});
        QCOMPARE(run.status, 0);
        for (const QJsonObject& line : run.lines)
            files << line.value("file").toString();
    }
    files.sort();
    QCOMPARE(files, (QStringList{"Quick Notes/Plan (2).html", "Quick Notes/Plan (3).html",
                                 "Quick Notes/invoicegpj.exe (2).html", "Quick Notes/invoicegpj.exe.html"}));
    // The same QFile is opened again for reading, which works because it was closed before the
    // exports. It must still hold the text written by hand.
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("mine"));
}

// Ten thousand folders of the same name each get a sub-folder name of their own, numbered in
// store order, and the export finishes.
void TestCli::exportNamesTenThousandFoldersOfOneName() {
    // Run through the tool so that the store and its tables exist, which the inserts below rely
    // on. It also makes the first folder, which takes the name without a number.
    QCOMPARE(cli({"add-folder", "Same"}).status, 0);
    sqlite3* store = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &store), SQLITE_OK);
    // One transaction for all the inserts, since otherwise SQLite would commit to disk 9,999
    // times.
    QString sql = "BEGIN;";
    for (int i = 2; i <= 10000; ++i)
        sql += QStringLiteral("INSERT INTO FolderListCD (createdAt, id, name) VALUES "
                              "('2024-01-01T00:00:00Z', 'S%1', 'same');")
                   .arg(i);
    sql += "COMMIT;";
    const int written = sqlite3_exec(store, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(store);
    QCOMPARE(written, SQLITE_OK);
    // Notes go into the second and the last folder only. The others have no note and print no
    // line, but they still count when the names are numbered.
    QCOMPARE(cli({"add-note", "Plan", "--folder", "S2"}).status, 0);
    QCOMPARE(cli({"add-note", "Plan", "--folder", "S10000"}).status, 0);

    QTemporaryDir target;
    const Run run = cli({"export", target.path()});
    QCOMPARE(run.status, 0);
    QStringList files;
    for (const QJsonObject& line : run.lines)
        files << line.value("file").toString();
    files.sort();
    // S2 is the second folder and gets (2), S10000 is the last and gets (10000). "Same" and "same"
    // count as one name, since S2 would need no number otherwise. The list is sorted as text,
    // which puts (10000) before (2).
    QCOMPARE(files, (QStringList{"same (10000)/Plan.html", "same (2)/Plan.html"}));
}

// Opens the store read-only so that counting changes nothing. It gives -1 when the store cannot be
// opened or read, which a caller can tell from a count of 0.
int TestCli::storedChanges() const {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM NoteListChangeLog", -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    // SQLite wants the handle closed even when opening failed, so this stands outside the
    // condition.
    sqlite3_close(db);
    return count;
}

void TestCli::execOnStore(const char* sql) const {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    char* message = nullptr;
    // The result is kept and checked at the end, because QVERIFY2 returns at once on failure and
    // would skip freeing the message and closing the store.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    const QString said = QString::fromUtf8(message);
    sqlite3_free(message);
    // Closing also moves the write-ahead log into the store file when no one else has it open, so
    // that the tests can compare that file's bytes afterwards.
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(said));
}

// Works as storedChanges() does, with -1 for a store that cannot be read. A store that was given
// no version answers 0, which is SQLite's default.
int TestCli::storeVersion() const {
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return version;
}

// A snapshot for comparing before and after. Paths are relative to the profile, hidden files are
// included, and a file that cannot be opened is still listed, with a fixed text as its contents,
// so it cannot drop out unnoticed.
QMap<QString, QByteArray> TestCli::profileFiles() const {
    QMap<QString, QByteArray> files;
    QDirIterator it(m_home->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files.insert(QDir(m_home->path()).relativeFilePath(file.fileName()),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return files;
}

void TestCli::damagedStoreIsRefusedWithoutWriting_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("store");
    // 27 bytes repeated 200 times, 5,400 in total, so the file is refused for what it contains and
    // not for being too short.
    const QByteArray random = QByteArray("not a database, just bytes ").repeated(200);
    // A real store whose pages past the first are gone.
    QByteArray truncated("SQLite format 3");
    // The text of 15 letters and this zero byte make 16 bytes. The next statement adds 16 from the
    // hexadecimal digits and fills up with zeros to 4,096.
    truncated += '\0';
    truncated += QByteArray::fromHex("1000020200402020000000ff000000ff") + QByteArray(4096 - 32, '\0');
    QTest::newRow("notes") << QStringList{"notes"} << random;
    QTest::newRow("folders") << QStringList{"folders"} << random;
    QTest::newRow("search") << QStringList{"search", "a"} << random;
    // The word EXPORT is replaced by a path in a temporary directory when the row runs, since the
    // directory does not exist yet while the rows are built.
    QTest::newRow("export") << QStringList{"export", "EXPORT"} << random;
    QTest::newRow("add-note") << QStringList{"add-note", "t"} << random;
    QTest::newRow("add-folder") << QStringList{"add-folder", "f"} << random;
    QTest::newRow("delete-note") << QStringList{"delete-note", "x"} << random;
    QTest::newRow("notes, truncated") << QStringList{"notes"} << truncated;
    QTest::newRow("add-note, truncated") << QStringList{"add-note", "t"} << truncated;
}

// Writes the damaged store itself, before the tool has run on this profile, so each file that is
// there afterwards and was not before would be the tool's doing.
void TestCli::damagedStoreIsRefusedWithoutWriting() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, store);
    QFile file(m_home->filePath("tivra_notes_cd.sqlite"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(store);
    file.close();
    QTemporaryDir exportDir;
    arguments.replaceInStrings("EXPORT", exportDir.filePath("out"));
    const QMap<QString, QByteArray> before = profileFiles();

    const Run run = cli(arguments);
    QCOMPARE(run.status, 1); // not a crash (-1)
    QVERIFY2(run.standardError.contains("tivra_notes_cd.sqlite is damaged") &&
                 run.standardError.contains("nothing was changed"),
             qPrintable(run.standardError));
    QVERIFY(run.lines.isEmpty());
    // Equality of the whole map means no new file as well as no changed one: no journal, no log
    // and no repaired copy.
    QCOMPARE(profileFiles(), before);
    // The export must read the store before it makes its folder, or an empty one would be left
    // behind.
    QVERIFY(!QFileInfo::exists(exportDir.filePath("out")));
}

void TestCli::writingCommandsRefuseDamagedTablePages_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("add-note") << QStringList{"add-note", "t"};
    QTest::newRow("add-folder") << QStringList{"add-folder", "f"};
    QTest::newRow("delete-note") << QStringList{"delete-note", "note-1"};
}

void TestCli::writingCommandsRefuseDamagedTablePages() {
    QFETCH(QStringList, arguments);
    // A real store with many notes, whose pages far past those an opening reads are overwritten.
    QCOMPARE(cli({"add-note", "seed"}).status, 0);
    // The tool's first run has made a valid store at this path, which is now filled through SQL to
    // spread the notes over many pages.
    const QString path = m_home->filePath("tivra_notes_cd.sqlite");
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QVERIFY(addLargeNotes(db, 400));
    const QList<qint64> damaged = noteLeavesToDamage(db);
    // The tool has exited, so this is the last connection, and closing it moves all pages from the
    // write-ahead log into the store file. Until then the overwriting below could be hidden by
    // intact copies in the log.
    QCOMPARE(sqlite3_close(db), SQLITE_OK);
    QVERIFY(damaged.size() > 10);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    for (const qint64 page : damaged) {
        // Pages are numbered from 1, so page 3 starts at byte 2 x 4096 = 8192.
        file.seek((page - 1) * 4096);
        file.write(QByteArray(4096, char(0xa5)));
    }
    file.close();
    // The opening alone does not see it: a reading command lists notes.
    QCOMPARE(cli({"folders"}).status, 0);
    // Taken after the folders command, so that files which a reading run creates are part of the
    // starting point and do not count as changes of the writing command.
    const QMap<QString, QByteArray> before = profileFiles();

    const Run run = cli(arguments);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.contains("tivra_notes_cd.sqlite is damaged") &&
                 run.standardError.contains("nothing was changed"),
             qPrintable(run.standardError));
    QVERIFY(run.lines.isEmpty());
    // The damage lies in pages that a small write need not touch. The command must therefore look
    // for it before writing, and stop without changing a byte.
    QCOMPARE(profileFiles(), before);
}

void TestCli::readingCommandsWorkOnReadOnlyProfile_data() {
    QTest::addColumn<bool>("checkpointed");
    // Without -wal and -shm, SQLite's read-only mode cannot create them: the file is read as it is.
    QTest::newRow("store closed cleanly") << true;
    // The tool's own runs leave these two files in place, so this row uses the profile just as
    // they left it.
    QTest::newRow("store with its -wal and -shm") << false;
}

void TestCli::readingCommandsWorkOnReadOnlyProfile() {
    QFETCH(bool, checkpointed);
    // Root ignores directory permissions: the commands run as an ordinary user.
    QStringList runAs;
    // A test run as root would write to a read-only directory without trouble and prove nothing,
    // so setpriv starts the tool as nobody. Without setpriv the test is skipped, not passed.
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: a read-only directory cannot be tested");
        runAs = QStringList{setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    const Run folder = cli({"add-folder", "Work"});
    QCOMPARE(folder.status, 0);
    QCOMPARE(cli({"add-note", "Plan", "--folder", folder.lines.first().value("id").toString()}).status, 0);
    QCOMPARE(cli({"add-note", "Quick"}).status, 0);
    if (checkpointed) {
        // The last connection to close moves the WAL into the store and removes -wal and -shm.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
        // Opening alone does not touch the file. The query makes this connection use the
        // write-ahead log, and only then does closing it move the log into the store and remove
        // the two side files.
        QCOMPARE(sqlite3_exec(db, "SELECT count(*) FROM NoteListCD", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Makes sure that the row has produced the state it is named after, before anything is tested
    // on it.
    QCOMPARE(QFileInfo::exists(m_home->filePath("tivra_notes_cd.sqlite-shm")), !checkpointed);

    // The profile inside a directory the user may enter, owned by that user, then made read-only.
    QTemporaryDir outer;
    const QString profile = outer.filePath("profile");
    // The temporary directory is closed to other users, so the profile is moved into one that
    // nobody is allowed to enter.
    QVERIFY(QDir().rename(m_home->path(), profile));
    // Makes the profile writable and moves it back, so that both temporary directories can be
    // cleaned up. It is declared after `outer`, and so runs before that directory is deleted.
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(profile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().rename(profile, m_home->path());
    });
    QVERIFY(QFile::setPermissions(outer.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther));
    const QString exportTarget = outer.filePath("export");
    if (!runAs.isEmpty()) {
        QCOMPARE(QProcess::execute("chown", {"-R", "nobody", profile}), 0);
        // Made beforehand and given to nobody, because that user may enter `outer` but not create
        // anything in it.
        QVERIFY(QDir().mkdir(exportTarget));
        QCOMPARE(QProcess::execute("chown", {"nobody", exportTarget}), 0);
    }
    // Read and enter, but not write: no file can be created or removed in the profile. This comes
    // last, after the owner has been changed.
    QVERIFY(QFile::setPermissions(profile, QFile::ReadOwner | QFile::ExeOwner));
    qputenv("TIVRA_NOTE_HOME", profile.toLocal8Bit());
    auto home = std::exchange(m_home, nullptr);
    // Guards run in reverse order, so m_home is back before `restore` uses its path. In between
    // m_home is null, which is why the commands below go through the local run() and not through
    // cli().
    auto backHome = qScopeGuard([&] { m_home = std::move(home); });
    QDir before(profile);
    const QStringList filesBefore = before.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", profile);
    // Gives the number of lines printed, or -1 when the tool failed or crashed, so one comparison
    // checks success and result together. It uses the same QProcess each time, whose state can be
    // looked at afterwards.
    auto run = [&](const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        if (runAs.isEmpty())
            process.start(TIVRA_NOTE_CLI, arguments);
        else
            process.start(runAs.first(), runAs.mid(1) + QStringList{TIVRA_NOTE_CLI} + arguments);
        process.waitForFinished(20000);
        const QByteArray errors = process.readAllStandardError();
        if (!errors.isEmpty())
            qWarning() << errors;
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
                   ? int(std::count_if(lines.begin(), lines.end(),
                                       [](const QByteArray& l) { return !l.isEmpty(); }))
                   : -1;
    };
    QCOMPARE(run({"notes"}), 2);
    QCOMPARE(run({"folders"}), 1);
    QCOMPARE(run({"search", "plan"}), 1);
    QCOMPARE(run({"notes", "--folder", "quick_notes"}), 1);
    QCOMPARE(run({"export", exportTarget}), 2);
    QCOMPARE(run({"trash"}), 0);
    // The reading commands have created no file in the profile, and a failure to do so has not
    // stopped them.
    QCOMPARE(before.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), filesBefore);
    // A write either succeeds (SQLite needs no new file once -wal and -shm exist) or is refused
    // with a message; it never crashes.
    const int added = run({"add-note", "x"}) == 1 ? 1 : 0;
    // `process` still describes the add-note run here. run() gives -1 for a refusal and a crash
    // alike, so the kind of exit is checked separately, before the next call replaces it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run({"notes"}), 2 + added);
}

void TestCli::profileIsPrivate() {
    // Qt's permission flags have one hexadecimal digit each for owner, current user, group and
    // others. 0x7755 is therefore mode 0755, and 0x6644 below is 0644.
    QVERIFY(QFile::setPermissions(m_home->path(), QFileDevice::Permissions(0x7755)));
    // A store made before, readable by all, and a file of the user's own beside it.
    QFile old(m_home->filePath("tivra-note.log"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(QFile::setPermissions(old.fileName(), QFileDevice::Permissions(0x6644)));
    QFile mine(m_home->filePath("mine.txt"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.close();
    QVERIFY(QFile::setPermissions(mine.fileName(), QFileDevice::Permissions(0x6644)));
    // A directory beside the profile with its name and "-export" added, so it is outside the
    // profile but still unique. It is not a QTemporaryDir, as the export has to create it itself.
    const QString exportTarget = m_home->filePath("../" + QFileInfo(m_home->path()).fileName() + "-export");
    auto cleanup = qScopeGuard([&] { QDir(exportTarget).removeRecursively(); });
    QCOMPARE(cli({"add-folder", "Work"}).status, 0);
    QCOMPARE(cli({"add-note", "Plan"}).status, 0);
    QCOMPARE(cli({"export", exportTarget}).status, 0);

    // lstat looks at the entry itself and does not follow a link. The result has the permission
    // and special bits, or is -1 when there is no such entry, which matches no expected mode.
    const auto mode = [](const QString& path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    QCOMPARE(mode(m_home->path()), 0700);
    const QStringList files = QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(files.contains("tivra_notes_cd.sqlite"));
    QVERIFY(files.contains("settings.ini"));
    for (const QString& file : files) {
        // The tool may tighten its own files, including a log that was there before, but the
        // user's mine.txt has to keep the mode it had.
        const int expected = file == "mine.txt" ? 0644 : 0600;
        QVERIFY2(mode(m_home->filePath(file)) == expected,
                 qPrintable(file + " " + QString::number(mode(m_home->filePath(file)), 8)));
    }

    // An export outside the profile keeps the user's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 the page gets 0666 without 022, which is 0644, and the folder 0755. The
    // mask can only be read by setting it, so it was set to 0 for a moment and then put back.
    QCOMPARE(mode(exportTarget + "/Quick Notes/Plan.html"), int(0666 & ~mask));
    QCOMPARE(mode(exportTarget + "/Quick Notes"), int(0777 & ~mask));
}

void TestCli::syncSecondsMustBeAPlainWholeNumber_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    // The largest count the deadline holds, and one more.
    QTest::newRow("largest") << QStringList{"--seconds", "6061132036"} << true;
    QTest::newRow("zero") << QStringList{"--seconds", "0"} << true;
    QTest::newRow("five") << QStringList{"--seconds", "5"} << true;
    QTest::newRow("leading zeros") << QStringList{"--seconds", "007"} << true;
    QTest::newRow("one more than the largest") << QStringList{"--seconds", "6061132037"} << false;
    // In nanoseconds this is 9.3 x 10^18, more than a signed 64-bit number holds, which is about
    // 9.22 x 10^18. Unchecked, the deadline would lie in the past.
    QTest::newRow("wraps in nanoseconds") << QStringList{"--seconds", "9300000000"} << false;
    // This is 2^64 + 5. A parser that lets the number wrap would read it as 5 and accept it.
    QTest::newRow("wraps 64 bits") << QStringList{"--seconds", "18446744073709551621"} << false;
    QTest::newRow("plus sign") << QStringList{"--seconds", "+5"} << false;
    QTest::newRow("leading space") << QStringList{"--seconds", " 5"} << false;
    QTest::newRow("trailing space") << QStringList{"--seconds", "5 "} << false;
    QTest::newRow("negative") << QStringList{"--seconds", "-1"} << false;
    QTest::newRow("negative zero") << QStringList{"--seconds", "-0"} << false;
    QTest::newRow("exponent") << QStringList{"--seconds", "1e3"} << false;
    QTest::newRow("fraction") << QStringList{"--seconds", "5.0"} << false;
    QTest::newRow("hexadecimal") << QStringList{"--seconds", "0x10"} << false;
    // The Arabic-Indic digit five. It is a digit in Unicode, but only 0 to 9 are taken.
    QTest::newRow("other digits") << QStringList{"--seconds", "\u0665"} << false;
    QTest::newRow("empty") << QStringList{"--seconds", ""} << false;
    QTest::newRow("no value") << QStringList{"--seconds"} << false;
    QTest::newRow("given twice") << QStringList{"--seconds", "5", "--seconds", "6"} << false;
    QTest::newRow("extra argument") << QStringList{"--seconds", "5", "more"} << false;
}

void TestCli::syncSecondsMustBeAPlainWholeNumber() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    // No account here: an accepted count goes on to say so; a refused one stops at the usage.
    const Run run = cli(QStringList{"sync"} + arguments);
    // The exit code is 1 for accepted and refused counts alike, so it cannot tell them apart. The
    // usage line can: it has to be there exactly when the count is refused.
    QCOMPARE(run.status, 1);
    QVERIFY(run.standardOutput.isEmpty());
    QVERIFY2(run.standardError.contains("usage: tivra-note-cli sync [--seconds N]") == !accepted,
             qPrintable(run.standardError));
    // Rows with an option and one value are about the value, so they must name the range too. The
    // rows with a missing, repeated or extra argument get just the usage.
    if (!accepted && arguments.size() == 2)
        QVERIFY2(run.standardError.contains("--seconds takes a whole number of seconds from 0 to 6061132036"),
                 qPrintable(run.standardError));
}

void TestCli::defaultLocationsArePrivate_data() {
    QTest::addColumn<bool>("xdgDirectories");
    QTest::addColumn<bool>("madeBefore");
    QTest::newRow("under HOME, new") << false << false;
    QTest::newRow("under HOME, made before readable by all") << false << true;
    QTest::newRow("XDG directories, made before readable by all") << true << true;
}

void TestCli::defaultLocationsArePrivate() {
    QFETCH(bool, xdgDirectories);
    QFETCH(bool, madeBefore);
    // No TIVRA_NOTE_HOME: the standard locations of a user whose home is this test's directory.
    const QString home = m_home->filePath("home");
    // The home directory is made here, but nothing below it, so that in the row named "new" the
    // tool has to create the whole path itself.
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable the tool would use the given profile and not the standard locations that
    // are tested here.
    environment.remove("TIVRA_NOTE_HOME");
    environment.insert("HOME", home);
    QString config = home + "/.config";
    QString data = home + "/.local/share";
    // Taken out first, because the XDG variables of the person running the test would lead the
    // tool to their real folders. The last row sets them to folders of the test.
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("XDG_DATA_HOME");
    if (xdgDirectories) {
        config = m_home->filePath("xdg-config");
        data = m_home->filePath("xdg-data");
        environment.insert("XDG_CONFIG_HOME", config);
        environment.insert("XDG_DATA_HOME", data);
    }
    const QString settingsFolder = config + "/Tivra";
    const QString dataFolder = data + "/Tivra/Tivra Note";
    const QString settingsFile = settingsFolder + "/Tivra Note.conf";
    const auto mode = [](const QString& path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    if (madeBefore) {
        // As an earlier make left them: folders 0755, the settings 0644.
        QVERIFY(QDir().mkpath(settingsFolder));
        QVERIFY(QDir().mkpath(dataFolder));
        for (const QString& folder : {config, settingsFolder, data + "/Tivra", dataFolder})
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        QFile settings(settingsFile);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The settings file gets real contents, so the tool meets one in use, which it must keep
        // working with while narrowing its mode.
        settings.write("[General]\nlockScreenType=0\n");
        settings.close();
        QVERIFY(QFile::setPermissions(settingsFile, QFileDevice::Permissions(0x6644)));
    }

    QCOMPARE(cliIn(environment, {"add-folder", "Work"}).status, 0);
    // The second run finds the folder that the first one stored, so both used the same locations
    // and the narrowed modes did not lock the tool out.
    QCOMPARE(cliIn(environment, {"folders"}).lines.size(), 1);

    QCOMPARE(mode(settingsFolder), 0700);
    QCOMPARE(mode(settingsFile), 0600);
    QCOMPARE(mode(data + "/Tivra"), 0700);
    QCOMPARE(mode(dataFolder), 0700);
    const QStringList files = QDir(dataFolder).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(files.contains("tivra_notes_cd.sqlite"));
    // Each file in the data folder is checked, so files that SQLite creates beside the store are
    // covered as well as the store.
    for (const QString& file : files)
        QVERIFY2(mode(dataFolder + "/" + file) == 0600,
                 qPrintable(file + " " + QString::number(mode(dataFolder + "/" + file), 8)));
    // The folders above ours are the user's: left as they were.
    if (madeBefore)
        QCOMPARE(mode(config), 0755);
}

void TestCli::leaseOnPendingWritesEndsWithTheRun() {
    // A profile with cloud sync configured (the emulator's address; nothing listens there).
    QProcessEnvironment environment = profileEnvironment();
    // The write cannot be delivered, so it has to be kept in cloud_pending.sqlite. The command
    // still succeeds, as the change is in the local store.
    environment.insert("FIRESTORE_EMULATOR_HOST", "127.0.0.1:9");
    environment.insert("GCLOUD_PROJECT", "demo-tivra-note");
    // The files by which a running process marks its pending writes as its own. There must be none
    // once the tool has exited.
    const auto leases = [&] {
        return QDir(m_home->path())
            .entryList({"cloud_pending.sqlite.writer-*.lock"}, QDir::Files | QDir::Hidden);
    };
    QCOMPARE(cliIn(environment, {"add-folder", "Work"}).status, 0);
    QVERIFY(QFileInfo::exists(m_home->filePath("cloud_pending.sqlite")));
    QCOMPARE(leases(), QStringList());

    // What a run that crashed leaves: the lease of a process that has ended (the system's lock on
    // the file went with it).
    QProcess ended;
    ended.start("true");
    QVERIFY(ended.waitForStarted());
    // The id has to be read while the process is known, since processId() gives 0 after it has
    // ended. Waiting for the end then makes it the id of a process that no longer runs.
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString stale =
        m_home->filePath("cloud_pending.sqlite.writer-0123456789abcdef0123456789abcdef.lock");
    QFile file(stale);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Process id, program name and host name, one to a line. The host has to be this machine's
    // own, because the id of a process on another machine would say nothing about whether it still
    // runs.
    file.write(QByteArray::number(endedPid) + "\nTivra Note\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    file.close();
    // This run has to clear away the stale lease as well as its own, so the list is empty again
    // and not just one shorter.
    QCOMPARE(cliIn(environment, {"add-folder", "Home"}).status, 0);
    QCOMPARE(leases(), QStringList());
}

void TestCli::runningToolDumpsNoCore() {
    // `seal` waits for its text on standard input: the process is looked at meanwhile.
    QProcess process;
    QProcessEnvironment environment = profileEnvironment();
    environment.insert("TIVRA_NOTE_PASSWORD", "pw");
    process.setProcessEnvironment(environment);
    process.start(TIVRA_NOTE_CLI, {"seal"});
    QVERIFY(process.waitForStarted());
    QFile limits(QStringLiteral("/proc/%1/limits").arg(process.processId()));
    QByteArray coreLine;
    // The program sets its limit shortly after it has started, so the file is read again until the
    // line is right. Each try opens it anew to get the current values.
    QTRY_VERIFY([&] {
        if (!limits.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = limits.readAll().split('\n');
        limits.close();
        for (const QByteArray& line : lines)
            if (line.startsWith("Max core file size"))
                coreLine = line.simplified();
        return coreLine == "Max core file size 0 0 bytes";
    }());
    // Now the tool gets its text and can finish, which shows that it was waiting normally and that
    // the limit does not keep it from its work.
    process.write("text");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
}

void TestCli::storeOfAnEarlierLayoutIsBroughtUpToDateByTheFirstWrite() {
    // A layout from before Recently Deleted and the content index, without a version. (Reading
    // commands never brought a store up to date: one older still, without previews, is read only
    // once the app or a writing command has opened it.)
    QFile dump(TIVRA_STORE_FIXTURES "/unversioned-4-previews.sql");
    QVERIFY(dump.open(QIODevice::ReadOnly));
    // Set before the tables are loaded. The mode is stored in the file itself, so it stays after
    // this connection is closed.
    execOnStore("PRAGMA journal_mode=WAL");
    execOnStore(dump.readAll().constData());
    // Both SQL calls have closed their connections, so the store file is complete and its bytes
    // can be compared after the reading commands.
    const QByteArray unchanged = profileFiles().value("tivra_notes_cd.sqlite");

    // Reading leaves it as it is.
    const Run notes = cli({"notes"});
    QCOMPARE(notes.status, 0);
    QCOMPARE(notes.lines.size(), 3);
    QCOMPARE(cli({"trash"}).lines.size(), 0);
    // Reading has neither raised the version nor added the missing table. The empty trash above is
    // how a store without that table is answered.
    QCOMPARE(storeVersion(), 0);
    QCOMPARE(profileFiles().value("tivra_notes_cd.sqlite"), unchanged);

    // The first write brings it up to date, and every record is still there.
    const Run added = cli({"add-folder", "Home"});
    QCOMPARE(added.status, 0);
    // Checks just that there is a version now, not which one, so the test does not need changing
    // when the layout does.
    QVERIFY(storeVersion() > 0);
    QStringList folders;
    for (const QJsonObject& folder : cli({"folders"}).lines)
        folders << folder.value("name").toString();
    folders.sort();
    QCOMPARE(folders, (QStringList{"Home", "Trips", "Work"}));
    // A note from the loaded file. Deleting it needs the trash table, and the content search below
    // needs the index, neither of which the old layout had.
    QCOMPARE(cli({"delete-note", "F5FE8319-3BD7-4AE5-85C6-9664F442C5B1"}).status, 0);
    const Run trash = cli({"trash"});
    QCOMPARE(trash.lines.size(), 1);
    QCOMPARE(trash.lines.first().value("title").toString(), QString("Plumber"));
    const Run found = cli({"search", "--content", "lisbon"});
    QCOMPARE(found.lines.size(), 1);
    QCOMPARE(found.lines.first().value("title").toString(), QString("Budget"));
    // A failed update would leave a copy with this in its name, so an empty list shows that it
    // went through the first time.
    QVERIFY(QDir(m_home->path()).entryList({"*.update-failed-*"}).isEmpty());
}

void TestCli::storeOfANewerVersionIsRefusedUntouched_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("notes") << QStringList{"notes"};
    QTest::newRow("trash") << QStringList{"trash"};
    QTest::newRow("search --content") << QStringList{"search", "--content", "plan"};
    QTest::newRow("add-note") << QStringList{"add-note", "t"};
    QTest::newRow("delete-folder") << QStringList{"delete-folder", "x"};
}

void TestCli::storeOfANewerVersionIsRefusedUntouched() {
    QFETCH(QStringList, arguments);
    // Run first so that the profile has a complete, valid store. The version number is then the
    // one thing that can be the reason for the refusal.
    QCOMPARE(cli({"add-note", "Plan"}).status, 0);
    // As a later version of the program would leave it.
    execOnStore("PRAGMA user_version = 1000");
    // The reading rows have to be refused as well: a newer layout might be misread, not just
    // damaged by writing.
    const QMap<QString, QByteArray> before = profileFiles();

    const Run run = cli(arguments);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.startsWith("tivra-note-cli: The store at " +
                                          m_home->filePath("tivra_notes_cd.sqlite") +
                                          " could not be opened: ") &&
                 run.standardError.contains("it was written by a newer version of Tivra Note (its layout is "
                                            "version 1000;") &&
                 run.standardError.contains("is left as it is"),
             qPrintable(run.standardError));
    QVERIFY(run.lines.isEmpty());
    // The store and its log as they were (the shared-memory index aside, which readers write to),
    // and nothing kept beside them.
    QMap<QString, QByteArray> after = profileFiles();
    after.remove("tivra-note.log");
    after.remove("tivra_notes_cd.sqlite-shm");
    // Goes through the files found afterwards, so a backup copy or other file with contents that
    // was not there before fails, as its old contents come back empty.
    for (auto file = after.cbegin(); file != after.cend(); ++file)
        QVERIFY2(before.value(file.key()) == file.value(), qPrintable(file.key()));
    QCOMPARE(storeVersion(), 1000);
}

// The macro writes main(), which needs just the class declaration. Slots defined after it still
// run, because Qt finds them through the class and not by their place in the text.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

void TestCli::searchesContents() {
    // A word inside a tag (a link's address, which the sanitizer keeps) is not part of the text.
    const QString content =
        contentFile("<p>Grandma's <a href=\"https://example.com/secret\">rhubarb</a> crumble</p>");
    QCOMPARE(cli({"add-note", "Desserts", "--content-file", content}).status, 0);
    // This note has the word in its title and the other has it in its text, so the search finds
    // both in different ways and their order can be checked.
    QCOMPARE(cli({"add-note", "Rhubarb list"}).status, 0);

    const Run found = cli({"search", "--content", "RHUBARB"});
    QCOMPARE(found.status, 0);
    // The keys of a plain listing with `snippet` added at the end, so a script that reads notes
    // can read these lines too.
    QCOMPARE(m_firstKeys,
             (QStringList{"id", "title", "createdDate", "content", "folderId", "userId", "snippet"}));
    QCOMPARE(found.lines.size(), 2);
    // The title match first, then the note whose words hold it.
    QCOMPARE(found.lines.at(0).value("title").toString(), QString("Rhubarb list"));
    QCOMPARE(found.lines.at(1).value("title").toString(), QString("Desserts"));
    // The snippet is the note's text with the tags left out, while `content` on the same line
    // keeps the markup as stored.
    QCOMPARE(found.lines.at(1).value("snippet").toString(), QString("Grandma's rhubarb crumble"));
    QCOMPARE(found.lines.at(1).value("content").toString(),
             QString("<p>Grandma's <a href=\"https://example.com/secret\">rhubarb</a> crumble</p>"));

    QCOMPARE(cli({"search", "--content", "secret"}).lines.size(), 0); // inside a tag
    QCOMPARE(cli({"search", "rhubarb"}).lines.size(), 1);             // titles only without --content

    // One or two characters answer with the title match.
    const Run shortQuery = cli({"search", "--content", "De"});
    // The shorter query takes another way than the one above, but the line has the same form and
    // its snippet is filled from the note's text.
    QCOMPARE(shortQuery.status, 0);
    QCOMPARE(shortQuery.lines.size(), 1);
    QCOMPARE(shortQuery.lines.first().value("title").toString(), QString("Desserts"));
    QCOMPARE(shortQuery.lines.first().value("snippet").toString(), QString("Grandma's rhubarb crumble"));
}

void TestCli::contentSearchOfAStoreFromAnOlderMake() {
    // A store whose search index was built before the index kept its word pairs and list of
    // words: the reading command builds the index anew and finds the note.
    const QString content = contentFile("<p>a day trip to Lisbon</p>");
    QCOMPARE(cli({"add-note", "Holidays", "--content-file", content}).status, 0);
    // Shows that the search works before the tables are dropped, so a failure afterwards is down
    // to the rebuilding. "lis" also finds Lisbon, so the last word may be incomplete.
    QCOMPARE(cli({"search", "--content", "trip to lis"}).lines.size(), 1);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "DROP TABLE NoteTextPairs; DROP TABLE NoteTextWords; DROP TABLE NoteTextFormat;"
                          // as that make left it: without a version
                          " PRAGMA user_version = 0;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // The tool has to find a closed store, with the dropped tables and version 0 in the file. The
    // search below is its first run on it.
    sqlite3_close(db);
    const Run found = cli({"search", "--content", "trip to lis"});
    QCOMPARE(found.status, 0);
    QCOMPARE(found.lines.size(), 1);
    QCOMPARE(found.lines.first().value("title").toString(), QString("Holidays"));
}

void TestCli::recentlyDeletedRoundTrip() {
    const Run folder = cli({"add-folder", "Work"});
    const QString folderId = folder.lines.first().value("id").toString();
    const QString content = contentFile("<p>Keep <i>this</i></p>");
    const Run added = cli({"add-note", "Plan", "--folder", folderId, "--content-file", content});
    QCOMPARE(added.status, 0);
    // Kept as it was printed when added. The trash, the restored note and the listing are all
    // compared with it, so a field lost on the way would be noticed.
    const QJsonObject note = added.lines.first();
    const QString noteId = note.value("id").toString();
    QCOMPARE(cli({"add-note", "Other"}).status, 0);
    QCOMPARE(cli({"trash"}).lines.size(), 0);

    QCOMPARE(cli({"delete-note", noteId}).status, 0);
    const Run trash = cli({"trash"});
    QCOMPARE(trash.status, 0);
    QCOMPARE(m_firstKeys,
             (QStringList{"id", "title", "createdDate", "content", "folderId", "userId", "deletedDate"}));
    QCOMPARE(trash.lines.size(), 1);
    // take() reads the date and removes it from the object, so what is left can be compared with
    // the note as a whole.
    QJsonObject kept = trash.lines.first();
    QVERIFY(
        QDateTime::fromString(kept.take("deletedDate").toString(), "yyyy-MM-dd HH:mm:ss +0000").isValid());
    QJsonObject stored = note;
    // A stored note is listed with an empty userId, so the expected object gets that whatever
    // add-note printed. The other fields have to agree.
    stored.insert("userId", "");
    QCOMPARE(kept, stored);
    QCOMPARE(cli({"notes"}).lines.size(), 1);

    // Back with everything it had, in its folder.
    const Run restored = cli({"restore", noteId});
    QCOMPARE(restored.status, 0);
    QCOMPARE(restored.lines.first(), stored);
    QCOMPARE(cli({"notes", "--folder", folderId}).lines, QList<QJsonObject>{stored});
    QCOMPARE(cli({"trash"}).lines.size(), 0);

    // Its folder gone, it comes back into Quick Notes.
    QCOMPARE(cli({"delete-note", noteId}).status, 0);
    // No --with-notes is needed: the folder's only note is in the trash, and notes there do not
    // count as being in the folder.
    QCOMPARE(cli({"delete-folder", folderId}).status, 0);
    QCOMPARE(cli({"restore", noteId}).lines.first().value("folderId").toString(), QString("quick_notes"));
    // The restored note and "Other", which has been in Quick Notes from the start.
    QCOMPARE(cli({"notes", "--folder", "quick_notes"}).lines.size(), 2);

    // purge ID removes one note for good, purge alone all of them.
    for (const QJsonObject& line : cli({"notes"}).lines)
        QCOMPARE(cli({"delete-note", line.value("id").toString()}).status, 0);
    QCOMPARE(cli({"trash"}).lines.size(), 2);
    const Run one = cli({"purge", noteId});
    QCOMPARE(one.status, 0);
    QVERIFY(one.standardOutput.isEmpty());
    // One of the two is left, so purge with an id does not empty the trash. The restore that
    // follows fails, because the purged note is gone for good.
    QCOMPARE(cli({"trash"}).lines.size(), 1);
    QCOMPARE(cli({"restore", noteId}).status, 1);
    QCOMPARE(cli({"purge"}).status, 0);
    QCOMPARE(cli({"trash"}).lines.size(), 0);
    QCOMPARE(cli({"notes"}).lines.size(), 0);
}

void TestCli::recentlyDeletedRefusesBadIds_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("restore unknown") << QStringList{"restore", "nope"}
                                     << "No note with id nope in Recently Deleted";
    // STORED is a placeholder in both the arguments and the message. The id is made up when the
    // note is added, so it can be filled in only when the test runs.
    QTest::newRow("restore a stored note")
        << QStringList{"restore", "STORED"} << "No note with id STORED in Recently Deleted";
    QTest::newRow("purge unknown") << QStringList{"purge", "nope"}
                                   << "No note with id nope in Recently Deleted";
    QTest::newRow("restore without id") << QStringList{"restore"} << "usage: tivra-note-cli restore ID";
    QTest::newRow("purge two ids") << QStringList{"purge", "a", "b"} << "usage: tivra-note-cli purge [ID]";
    QTest::newRow("trash with an id") << QStringList{"trash", "a"} << "usage: tivra-note-cli trash";
}

void TestCli::recentlyDeletedRefusesBadIds() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Gives the profile one deleted and one stored note, so that a refused command has something
    // in each list that it could wrongly touch.
    const Run deleted = cli({"add-note", "Deleted"});
    QCOMPARE(cli({"delete-note", deleted.lines.first().value("id").toString()}).status, 0);
    // A note in the notes is not in Recently Deleted.
    const QString storedId = cli({"add-note", "Stays"}).lines.first().value("id").toString();
    arguments.replaceInStrings("STORED", storedId);
    message.replace("STORED", storedId);

    const Run run = cli(arguments);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
    QVERIFY(run.standardOutput.isEmpty());
    // One note in each list, as before: a failed purge has not emptied the trash, and a failed
    // restore has not doubled the stored note.
    QCOMPARE(cli({"trash"}).lines.size(), 1);
    QCOMPARE(cli({"notes"}).lines.size(), 1);
}

void TestCli::trashOfAStoreFromBeforeRecentlyDeleted() {
    QCOMPARE(cli({"add-note", "Old"}).status, 0);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_home->filePath("tivra_notes_cd.sqlite")), &db), SQLITE_OK);
    // As that make left it: without a version.
    QCOMPARE(sqlite3_exec(db, "DROP TABLE RecentlyDeletedNote; PRAGMA user_version = 0;", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    // Closed before the tool runs, so that it finds the store without the table and without a
    // version and no other connection is open on it.
    sqlite3_close(db);
    // Read-only, the store stays as it is and has nothing in Recently Deleted.
    const Run trash = cli({"trash"});
    QCOMPARE(trash.status, 0);
    QVERIFY(trash.lines.isEmpty());
    // The first write brings the table.
    const QString id = cli({"notes"}).lines.first().value("id").toString();
    // delete-note has to put the note into the table that was dropped, so it can succeed only
    // after the store has been brought up to date. The next line finds the note there.
    QCOMPARE(cli({"delete-note", id}).status, 0);
    QCOMPARE(cli({"trash"}).lines.size(), 1);
}
