// Writes a profile whose local store holds NOTES notes of about 2 KB of HTML over FOLDERS folders
// (50 unless given), with titles of a few everyday words and a number, the way people name notes.
// Usage: bench_makestore NOTES PROFILE_DIR [FOLDERS]   (the directory must be empty or missing)
#include "benchstore.h"
#include "data/foldermodel.h"
#include "data/lsmanager.h"
#include "data/newrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>

using namespace tivra;

namespace {

// Titles, folder names and bodies all pick from this list by index, so adding, removing or
// reordering words changes the text generated for a given NOTES. They are plain ASCII, so a text's
// length in characters is also its length in bytes.
const QStringList words{
    "meeting",     "notes",    "plan",    "ideas",     "project",   "budget",   "recipe",    "travel",
    "groceries",   "weekly",   "review",  "draft",     "report",    "summary",  "book",      "reading",
    "list",        "garden",   "house",   "repairs",   "call",      "with",     "team",      "client",
    "design",      "launch",   "trip",    "to",        "Lisbon",    "Berlin",   "birthday",  "gift",
    "workout",     "routine",  "journal", "morning",   "evening",   "thoughts", "questions", "answers",
    "school",      "homework", "math",    "history",   "lecture",   "research", "paper",     "outline",
    "todo",        "errands",  "car",     "insurance", "taxes",     "invoice",  "receipts",  "doctor",
    "appointment", "dentist",  "family",  "dinner",    "party",     "guest",    "music",     "playlist",
    "movie",       "night",    "podcast", "episode",   "interview", "hiring",   "roadmap",   "quarter",
    "goals",       "retro",    "standup", "sprint",    "backlog",   "bugs",     "release",   "checklist"};

// Picks with replacement, so a word can repeat. Each word takes one draw from the shared
// generator, so changing a count shifts everything drawn afterwards.
QString sentence(QRandomGenerator& random, int count) {
    QStringList picked;
    for (int i = 0; i < count; ++i)
        picked << words.at(int(random.bounded(words.size())));
    return picked.join(QLatin1Char(' '));
}

/// About 2 KB of HTML: a heading, paragraphs with some bold text, a short list.
QString body(QRandomGenerator& random) {
    QString html = QStringLiteral("<h2>%1</h2>").arg(sentence(random, 3));
    // The length is checked before a round is added, so the result overshoots: at 1790 characters
    // a whole further paragraph of 28 words still follows, and perhaps a list.
    while (html.size() < 1800) {
        html += QStringLiteral("<p>%1 <b>%2</b> %3.</p>")
                    .arg(sentence(random, 14), sentence(random, 2), sentence(random, 12));
        // The draw is 0 to 3, so about one paragraph in four is followed by a list.
        if (random.bounded(4) == 0)
            html += QStringLiteral("<ul><li>%1</li><li>%2</li></ul>")
                        .arg(sentence(random, 4), sentence(random, 5));
    }
    return html;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_makestore NOTES PROFILE_DIR [FOLDERS]\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const int folders = argc == 4 ? std::atoi(argv[3]) : 50;
    // At least one folder is needed because notes are assigned by the remainder of a division by
    // this number. Text that is not a number reads as 0: it is refused for FOLDERS, and gives a
    // store without notes for NOTES.
    if (count < 0 || folders < 1) {
        std::fprintf(stderr, "bench_makestore: NOTES must be 0 or more and FOLDERS 1 or more\n");
        return 2;
    }
    QDir().mkpath(QString::fromLocal8Bit(argv[2]));
    // Set before the store is first asked for below, so that it is created in the given directory.
    qputenv("TIVRA_NOTE_HOME", argv[2]);
    // Seeded with the number of notes, so the same NOTES and FOLDERS repeat the same draws. The
    // folder names are drawn first, so another number of folders changes the notes as well.
    QRandomGenerator random(count);

    auto& context = data::LSManager::shared().viewContext();
    QStringList folderIds;
    const QDateTime start = QDateTime::fromString(QStringLiteral("2022-01-01T00:00:00Z"), Qt::ISODate);
    for (int i = 0; i < folders; ++i) {
        // Folders are dated one day apart: number 3 is created on 2022-01-04.
        const data::FolderModel folder{data::NewRecord::identifier(), QString(),
                                       QStringLiteral("Folder %1 %2").arg(i).arg(sentence(random, 2)),
                                       data::NewRecord::folderDate(start.addDays(i))};
        core::Error error;
        if (!context.write(QStringLiteral("INSERT INTO FolderListCD (createdAt, id, name) VALUES (?, ?, ?)"),
                           {folder.createdDate, folder.id, folder.name}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
            return 1;
        }
        folderIds << folder.id;
    }
    core::Error error;
    // The folders are saved before any note that refers to their ids is written.
    if (!context.save(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
        return 1;
    }
    {
        // The block ends this object's life before the checkpoint below, so whatever its
        // destructor does is done by then.
        bench::BenchStore store;
        for (int i = 0; i < count; ++i) {
            // One to three words, then the note's index, which keeps titles distinct unless the
            // length limit below cuts into it.
            const QString title = sentence(random, 1 + int(random.bounded(3))) + QStringLiteral(" %1").arg(i);
            // Spread over 1460 days from the start, so the last possible date falls on 2025-12-30;
            // the 126,144,000 seconds fit in an int.
            const QString date =
                data::NewRecord::noteDate(start.addSecs(qint64(random.bounded(4 * 365 * 86400))));
            // Notes go round the folders in turn: with 120 notes and 50 folders, the first 20
            // folders get three notes and the others two.
            store.add(body(random).toUtf8(), date.toUtf8(), folderIds.at(i % folders).toUtf8(),
                      data::NewRecord::identifier().toUtf8(),
                      title.left(data::NewRecord::maxTitleLength).toUtf8());
        }
    }
    // The whole store in its main file, as after any ordinary run.
    sqlite3_exec(context.handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    std::printf("%d notes over %d folders in %s\n", count, folders, argv[2]);
    return 0;
}
