#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int status = -1;
    QList<QJsonObject> lines;
    QString standardError;
};

/// Keys of a printed object, in the order they were printed.
QStringList keysInOrder(const QByteArray& line) {
    QStringList keys;
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    QList<std::pair<qsizetype, QString>> found;
    for (const QString& key : object.keys())
        found.append({line.indexOf('"' + key.toUtf8() + "\":"), key});
    std::sort(found.begin(), found.end());
    for (const auto& entry : found)
        keys << entry.second;
    return keys;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void roundTripThroughTheStore();
    void badInputFailsWithoutWriting_data();
    void badInputFailsWithoutWriting();
    void exportKeepsHostileTitlesInside();
    void exportRefusesSymbolicLinks();
    void searchesContents();

private:
    Run cli(const QStringList& arguments);
    QStringList m_firstKeys;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestCli::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

Run TestCli::cli(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", m_home->path());
    process.setProcessEnvironment(environment);
    process.start(TIVRA_NOTE_CLI, arguments);
    Run run;
    if (!process.waitForFinished(20000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    m_firstKeys.clear();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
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
    QCOMPARE(m_firstKeys, (QStringList{"id", "userId", "name", "createdDate"}));
    const QString folderId = folder.lines.first().value("id").toString();
    QCOMPARE(folderId.size(), 36);

    QFile content(m_home->filePath("body.html"));
    QVERIFY(content.open(QIODevice::WriteOnly));
    content.write("<p>Hello <b>world</b> — ü</p>");
    content.close();
    const QString longTitle = QString(60, QChar(u'é'));
    const Run note = cli({"add-note", longTitle, "--folder", folderId, "--content-file", content.fileName()});
    QCOMPARE(note.status, 0);
    QCOMPARE(m_firstKeys, (QStringList{"id", "title", "createdDate", "content", "folderId", "userId"}));
    const QString noteId = note.lines.first().value("id").toString();
    QCOMPARE(note.lines.first().value("title").toString(), QString(50, QChar(u'é')));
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

    const Run found = cli({"search", "QUICK"});
    QCOMPARE(found.status, 0);
    QCOMPARE(found.lines.size(), 1);
    QCOMPARE(cli({"search", "world"}).lines.size(), 0); // content is not searched

    QVERIFY(content.open(QIODevice::WriteOnly | QIODevice::Truncate));
    content.write("<p>changed</p>");
    content.close();
    QCOMPARE(cli({"set-content", noteId, content.fileName()}).status, 0);
    QCOMPARE(cli({"notes", "--folder", folderId}).lines.first().value("content").toString(), QString("<p>changed</p>"));

    QCOMPARE(cli({"rename-folder", folderId, "Renamed"}).status, 0);
    const Run folders = cli({"folders"});
    QCOMPARE(folders.lines.size(), 1);
    QCOMPARE(folders.lines.first().value("name").toString(), QString("Renamed"));
    QCOMPARE(folders.lines.first().value("id").toString(), folderId);
    QCOMPARE(folders.lines.first().value("createdDate").toString(), folder.lines.first().value("createdDate").toString());

    QCOMPARE(cli({"delete-note", noteId}).status, 0);
    QCOMPARE(cli({"delete-folder", folderId}).status, 0);
    QCOMPARE(cli({"folders"}).lines.size(), 0);
    QCOMPARE(cli({"notes"}).lines.size(), 1);
}

void TestCli::badInputFailsWithoutWriting_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
    QTest::newRow("delete unknown note") << QStringList{"delete-note", "nope"} << "NotesLSManager";
    QTest::newRow("delete unknown folder") << QStringList{"delete-folder", "nope"} << "FolderLSManager";
    QTest::newRow("rename unknown folder") << QStringList{"rename-folder", "nope", "x"} << "no folder with id nope";
    QTest::newRow("note into unknown folder") << QStringList{"add-note", "t", "--folder", "nope"}
                                              << "no folder with id nope";
    QTest::newRow("missing content file") << QStringList{"add-note", "t", "--content-file", "/nonexistent/x"}
                                          << "cannot read";
    QTest::newRow("set content of unknown note") << QStringList{"set-content", "nope", "/dev/null"}
                                                 << "no note with id nope";
    QTest::newRow("empty folder name") << QStringList{"add-folder", ""} << "needs a name";
    QTest::newRow("option without value") << QStringList{"notes", "--folder"} << "usage";
    QTest::newRow("content search without query") << QStringList{"search", "--content"} << "usage";
    QTest::newRow("content search with two queries") << QStringList{"search", "--content", "a", "b"} << "usage";
}

void TestCli::badInputFailsWithoutWriting() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = cli(arguments);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
    QVERIFY(run.lines.isEmpty());
    QCOMPARE(cli({"notes"}).lines.size(), 0);
    QCOMPARE(cli({"folders"}).lines.size(), 0);
}

void TestCli::exportKeepsHostileTitlesInside() {
    QTemporaryDir outside;
    const QString target = outside.filePath("export/inner");
    QCOMPARE(cli({"add-note", "../../x"}).status, 0);
    QCOMPARE(cli({"add-note", "../../x"}).status, 0);
    QCOMPARE(cli({"add-note", "<script>alert(1)</script>"}).status, 0);
    const Run folder = cli({"add-folder", "../.."});
    const QString folderId = folder.lines.first().value("id").toString();
    QFile content(m_home->filePath("evil.html"));
    QVERIFY(content.open(QIODevice::WriteOnly));
    content.write("<p>hi</p><script>alert(1)</script>");
    content.close();
    QCOMPARE(cli({"add-note", "..", "--folder", folderId, "--content-file", content.fileName()}).status, 0);

    const Run run = cli({"export", target});
    QCOMPARE(run.status, 0);
    QStringList files;
    for (const QJsonObject& line : run.lines)
        files << line.value("file").toString();
    files.sort();
    QCOMPARE(files, (QStringList{"Quick Notes/_.._x (2).html", "Quick Notes/_.._x.html",
                                 "Quick Notes/_script_alert(1)__script_.html", "_/Untitled.html"}));

    // Everything lies inside the target, and nothing else was created beside it.
    QDirIterator it(outside.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QStringList all;
    while (it.hasNext())
        all << QDir(outside.path()).relativeFilePath(it.next());
    all.sort();
    QCOMPARE(all, (QStringList{"export", "export/inner", "export/inner/Quick Notes",
                               "export/inner/Quick Notes/_.._x (2).html", "export/inner/Quick Notes/_.._x.html",
                               "export/inner/Quick Notes/_script_alert(1)__script_.html", "export/inner/_",
                               "export/inner/_/Untitled.html"}));

    QFile page(QDir(target).filePath("_/Untitled.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QVERIFY(html.contains("<p>hi</p>"));
    QVERIFY(html.contains("Content-Security-Policy"));
    QVERIFY(html.contains("<title>..</title>"));
    QFile scripted(QDir(target).filePath("Quick Notes/_script_alert(1)__script_.html"));
    QVERIFY(scripted.open(QIODevice::ReadOnly));
    QVERIFY(scripted.readAll().contains("<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"));
}

void TestCli::exportRefusesSymbolicLinks() {
    QTemporaryDir target;
    QTemporaryDir elsewhere;
    QCOMPARE(cli({"add-note", "x"}).status, 0);
    QVERIFY(QFile::link(elsewhere.path(), target.filePath("Quick Notes")));
    const Run run = cli({"export", target.path()});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.standardError.contains("symbolic link"), qPrintable(run.standardError));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

void TestCli::searchesContents() {
    QFile content(m_home->filePath("body.html"));
    QVERIFY(content.open(QIODevice::WriteOnly));
    content.write("<p>Grandma's <span class=\"secret\">rhubarb</span> crumble</p>");
    content.close();
    QCOMPARE(cli({"add-note", "Desserts", "--content-file", content.fileName()}).status, 0);
    QCOMPARE(cli({"add-note", "Rhubarb list"}).status, 0);

    const Run found = cli({"search", "--content", "RHUBARB"});
    QCOMPARE(found.status, 0);
    QCOMPARE(m_firstKeys, (QStringList{"id", "title", "createdDate", "content", "folderId", "userId", "snippet"}));
    QCOMPARE(found.lines.size(), 2);
    // The title match first, then the note whose words hold it.
    QCOMPARE(found.lines.at(0).value("title").toString(), QString("Rhubarb list"));
    QCOMPARE(found.lines.at(1).value("title").toString(), QString("Desserts"));
    QCOMPARE(found.lines.at(1).value("snippet").toString(), QString("Grandma's rhubarb crumble"));
    QCOMPARE(found.lines.at(1).value("content").toString(), QString("<p>Grandma's <span class=\"secret\">rhubarb</span> crumble</p>"));

    QCOMPARE(cli({"search", "--content", "secret"}).lines.size(), 0); // inside a tag
    QCOMPARE(cli({"search", "rhubarb"}).lines.size(), 1);           // titles only without --content

    // One or two characters answer with the title match.
    const Run shortQuery = cli({"search", "--content", "De"});
    QCOMPARE(shortQuery.status, 0);
    QCOMPARE(shortQuery.lines.size(), 1);
    QCOMPARE(shortQuery.lines.first().value("title").toString(), QString("Desserts"));
    QCOMPARE(shortQuery.lines.first().value("snippet").toString(), QString("Grandma's rhubarb crumble"));
}
