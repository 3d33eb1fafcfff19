#include "cli/storecommands.h"

#include "cli/cloudwritewait.h"
#include "cli/noteexporter.h"
#include "core/mainqueue.h"
#include "core/orderedjson.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/newestfirst.h"
#include "data/newrecord.h"
#include "data/notebodytext.h"
#include "data/notecontentindex.h"
#include "data/notecontentsearch.h"
#include "data/lsmanager.h"
#include "data/noteslsmanager.h"

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <cstdio>
#include <optional>

namespace tivra::cli {

namespace {

using data::FolderLSManager;
using data::FolderModel;
using data::Note;
using data::NotesLSManager;
using data::Result;

/// Runs `start` inside a main-queue block (the store context's perform) and waits for the
/// completion it is handed.
template <typename T>
Result<T> await(const std::function<void(data::Completion<T>)>& start) {
    std::optional<Result<T>> outcome;
    QEventLoop loop;
    core::performOnMain([&] {
        start([&](const Result<T>& result) {
            outcome = result;
            loop.quit();
        });
    });
    while (!outcome)
        loop.exec();
    return *outcome;
}

int fail(const QString& message) {
    std::fprintf(stderr, "tivra-note-cli: %s\n", qPrintable(message));
    return 1;
}

int usageError(const QString& usage) {
    return fail(QStringLiteral("usage: tivra-note-cli ") + usage);
}

void print(const core::OrderedFields& fields) {
    const QByteArray line = core::toOrderedJson(fields) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

/// Takes "--name VALUE" out of `arguments`; false when the option is given without a value or twice.
bool takeOption(QStringList& arguments, const QString& name, std::optional<QString>* value) {
    const int at = arguments.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= arguments.size())
        return false;
    *value = arguments.at(at + 1);
    arguments.remove(at, 2);
    return !arguments.contains(name);
}

/// The text of a UTF-8 file, or an error.
std::optional<QString> readText(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("%1 is not UTF-8 text").arg(path);
        return std::nullopt;
    }
    return text;
}

Result<QList<FolderModel>> allFolders() {
    return await<QList<FolderModel>>([](auto done) { FolderLSManager::shared().fetchAllFolders(done); });
}

Result<QList<Note>> allNotes() {
    return await<QList<Note>>([](auto done) { NotesLSManager::shared().fetchAllNotes(done); });
}

Result<std::optional<FolderModel>> folderById(const QString& id) {
    return await<std::optional<FolderModel>>([id](auto done) { FolderLSManager::shared().fetchFolder(id, done); });
}

Result<std::optional<Note>> noteById(const QString& id) {
    return await<std::optional<Note>>([id](auto done) { NotesLSManager::shared().fetchNote(id, done); });
}

/// Exit status of a finished write; a success carrying false (the cloud found no document) is
/// reported too.
int finished(const Result<bool>& result, const QString& what) {
    if (!result.isSuccess())
        return fail(QStringLiteral("%1 failed: %2").arg(what, result.error().localizedDescription()));
    if (!result.value())
        return fail(QStringLiteral("%1: the cloud store found no document").arg(what));
    return 0;
}

/// Makes one write of this command (its writes share `wait`) and returns its exit status. A write
/// the cloud has not acknowledged in time but keeps queued on disk counts as done: it is stored
/// here and sent to the cloud later.
int write(CloudWriteWait& wait, const std::function<void(data::Completion<bool>)>& start, const QString& what) {
    const CloudWriteWait::Outcome outcome = wait.await(start);
    if (outcome)
        return finished(*outcome, what);
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr,
                     "tivra-note-cli: %s: the cloud has not acknowledged the change yet; it is stored here, "
                     "queued, and will be sent later (for example by tivra-note-cli sync)\n",
                     qPrintable(what));
    }
    return 0;
}

int listFolders(const QStringList& arguments) {
    if (!arguments.isEmpty())
        return usageError(QStringLiteral("folders"));
    auto result = allFolders();
    if (!result.isSuccess())
        return fail(result.error().localizedDescription());
    QList<FolderModel> folders = result.value();
    data::NewestFirst::sort(folders);
    for (const FolderModel& folder : folders)
        print(folder.encoded());
    return 0;
}

int listNotes(const QStringList& given) {
    QStringList arguments = given;
    std::optional<QString> folderId;
    if (!takeOption(arguments, QStringLiteral("--folder"), &folderId) || !arguments.isEmpty())
        return usageError(QStringLiteral("notes [--folder ID]"));
    auto result = allNotes();
    if (!result.isSuccess())
        return fail(result.error().localizedDescription());
    QList<Note> notes;
    for (const Note& note : result.value()) {
        if (!folderId || note.folderId == *folderId)
            notes.append(note);
    }
    data::NewestFirst::sort(notes);
    for (const Note& note : notes)
        print(note.encoded());
    return 0;
}

/// Prints `note` with `hit`'s snippet.
void printWithSnippet(const Note& note, const data::NoteSearchHit& hit) {
    core::OrderedFields fields = note.encoded();
    fields.append({QStringLiteral("snippet"), hit.snippet});
    print(fields);
}

/// Searches titles and contents: title matches first, then newest first. A query too short for
/// the content index answers with the title search.
int searchContents(const QString& query) {
    // Counted in user-perceived characters, as the window's search field counts them.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, query);
    int count = 0;
    while (count < 3 && clusters.toNextBoundary() > 0)
        ++count;
    if (count < 3) {
        auto result = await<QList<Note>>([query](auto done) { NotesLSManager::shared().searchNotes(query, done); });
        if (!result.isSuccess())
            return fail(result.error().localizedDescription());
        QList<Note> notes = result.value();
        data::NewestFirst::sort(notes);
        for (const Note& note : std::as_const(notes)) {
            data::NoteSearchHit hit;
            data::NoteContentIndex::makeSnippet(data::NoteBodyText::fromHtml(note.content), query, &hit);
            printWithSnippet(note, hit);
        }
        return 0;
    }
    std::optional<Result<QList<data::NoteSearchHit>>> outcome;
    {
        data::NoteContentSearch searcher(data::LSManager::storePath());
        QEventLoop loop;
        searcher.search(query, [&](const Result<QList<data::NoteSearchHit>>& result) {
            outcome = result;
            loop.quit();
        });
        while (!outcome)
            loop.exec();
    }
    if (!outcome->isSuccess())
        return fail(outcome->error().localizedDescription());
    auto all = allNotes();
    if (!all.isSuccess())
        return fail(all.error().localizedDescription());
    QHash<QString, Note> byId;
    for (const Note& note : all.value())
        byId.insert(note.id, note);
    for (const data::NoteSearchHit& hit : outcome->value()) {
        const auto found = byId.constFind(hit.id);
        if (found != byId.constEnd())
            printWithSnippet(*found, hit);
    }
    return 0;
}

int search(const QStringList& arguments) {
    QStringList rest = arguments;
    std::optional<QString> content;
    if (!takeOption(rest, QStringLiteral("--content"), &content) || rest.size() != (content ? 0 : 1))
        return usageError(QStringLiteral("search [--content] QUERY"));
    if (content)
        return searchContents(*content);
    const QString query = arguments.first();
    auto result = await<QList<Note>>([query](auto done) { NotesLSManager::shared().searchNotes(query, done); });
    if (!result.isSuccess())
        return fail(result.error().localizedDescription());
    for (const Note& note : result.value())
        print(note.encoded());
    return 0;
}

int addFolder(const QStringList& arguments) {
    if (arguments.size() != 1)
        return usageError(QStringLiteral("add-folder NAME"));
    if (arguments.first().isEmpty())
        return fail(QStringLiteral("a folder needs a name"));
    const FolderModel folder{data::NewRecord::identifier(), core::Settings::shared().userID(), arguments.first(),
                             data::NewRecord::folderDate()};
    CloudWriteWait wait;
    const int status = write(
        wait, [folder](auto done) { FolderLSManager::shared().addFolder(folder, true, done); },
        QStringLiteral("add-folder"));
    if (status == 0)
        print(folder.encoded());
    return status;
}

int renameFolder(const QStringList& arguments) {
    if (arguments.size() != 2)
        return usageError(QStringLiteral("rename-folder ID NAME"));
    auto found = folderById(arguments.at(0));
    if (!found.isSuccess())
        return fail(found.error().localizedDescription());
    if (!found.value())
        return fail(QStringLiteral("no folder with id %1").arg(arguments.at(0)));
    const FolderModel folder{found.value()->id, core::Settings::shared().userID(), arguments.at(1),
                             found.value()->createdDate};
    CloudWriteWait wait;
    const int status = write(
        wait, [folder](auto done) { FolderLSManager::shared().updateFolder(folder, true, done); },
        QStringLiteral("rename-folder"));
    if (status == 0)
        print(folder.encoded());
    return status;
}

int deleteFolder(const QStringList& arguments) {
    if (arguments.size() != 1)
        return usageError(QStringLiteral("delete-folder ID"));
    const FolderModel folder{arguments.first(), {}, {}, {}};
    CloudWriteWait wait;
    return write(
        wait, [folder](auto done) { FolderLSManager::shared().deleteFolder(folder, done, true); },
        QStringLiteral("delete-folder"));
}

int addNote(const QStringList& given) {
    QStringList arguments = given;
    std::optional<QString> folderId;
    std::optional<QString> contentFile;
    if (!takeOption(arguments, QStringLiteral("--folder"), &folderId) ||
        !takeOption(arguments, QStringLiteral("--content-file"), &contentFile) || arguments.size() != 1)
        return usageError(QStringLiteral("add-note TITLE [--folder ID] [--content-file FILE]"));

    // Every input is checked before anything is written.
    QString content;
    if (contentFile) {
        QString error;
        const auto text = readText(*contentFile, &error);
        if (!text)
            return fail(error);
        content = *text;
    }
    const QString folder = folderId.value_or(data::quickNotesFolderId);
    if (folder != data::quickNotesFolderId) {
        auto found = folderById(folder);
        if (!found.isSuccess())
            return fail(found.error().localizedDescription());
        if (!found.value())
            return fail(QStringLiteral("no folder with id %1").arg(folder));
    }

    Note note{data::NewRecord::identifier(), data::NewRecord::cutTitle(arguments.first()), data::NewRecord::noteDate(),
              QString(), folder, core::Settings::shared().userID()};
    CloudWriteWait wait;
    int status = write(
        wait, [note](auto done) { NotesLSManager::shared().addNote(note, true, done); }, QStringLiteral("add-note"));
    if (status != 0)
        return status;
    if (contentFile) {
        note.content = content;
        status = write(
            wait, [note](auto done) { NotesLSManager::shared().updateNoteContent(note, true, done); },
            QStringLiteral("add-note (content)"));
        if (status != 0)
            return status;
    }
    print(note.encoded());
    return 0;
}

int setContent(const QStringList& arguments) {
    if (arguments.size() != 2)
        return usageError(QStringLiteral("set-content ID FILE"));
    QString error;
    const auto text = readText(arguments.at(1), &error);
    if (!text)
        return fail(error);
    auto found = noteById(arguments.at(0));
    if (!found.isSuccess())
        return fail(found.error().localizedDescription());
    if (!found.value())
        return fail(QStringLiteral("no note with id %1").arg(arguments.at(0)));
    // The cloud store gets the whole record: the stored note with its new content.
    Note note = *found.value();
    note.userId = core::Settings::shared().userID();
    note.content = *text;
    CloudWriteWait wait;
    const int status = write(
        wait, [note](auto done) { NotesLSManager::shared().updateNoteContent(note, true, done); },
        QStringLiteral("set-content"));
    if (status == 0)
        print(note.encoded());
    return status;
}

int deleteNote(const QStringList& arguments) {
    if (arguments.size() != 1)
        return usageError(QStringLiteral("delete-note ID"));
    const Note note{arguments.first(), {}, {}, {}, {}, {}};
    CloudWriteWait wait;
    return write(
        wait, [note](auto done) { NotesLSManager::shared().deleteNote(note, done, true); },
        QStringLiteral("delete-note"));
}

int exportNotes(const QStringList& arguments) {
    if (arguments.size() != 1 || arguments.first().isEmpty())
        return usageError(QStringLiteral("export DIR"));
    auto folders = allFolders();
    if (!folders.isSuccess())
        return fail(folders.error().localizedDescription());
    auto notes = allNotes();
    if (!notes.isSuccess())
        return fail(notes.error().localizedDescription());
    NoteExporter exporter(arguments.first());
    QList<NoteExporter::Written> written;
    QString error;
    const bool ok = exporter.run(folders.value(), notes.value(), &written, &error);
    for (const NoteExporter::Written& file : written)
        print({{QStringLiteral("id"), file.noteId}, {QStringLiteral("file"), file.relativePath}});
    return ok ? 0 : fail(QStringLiteral("export failed: ") + error);
}

} // namespace

QList<CliCommand> storeCommands() {
    return {
        {QStringLiteral("folders"), QStringLiteral("folders"), listFolders},
        {QStringLiteral("notes"), QStringLiteral("notes [--folder ID]"), listNotes},
        {QStringLiteral("search"), QStringLiteral("search [--content] QUERY"), search},
        {QStringLiteral("add-folder"), QStringLiteral("add-folder NAME"), addFolder},
        {QStringLiteral("rename-folder"), QStringLiteral("rename-folder ID NAME"), renameFolder},
        {QStringLiteral("delete-folder"), QStringLiteral("delete-folder ID"), deleteFolder},
        {QStringLiteral("add-note"), QStringLiteral("add-note TITLE [--folder ID] [--content-file FILE]"), addNote},
        {QStringLiteral("set-content"), QStringLiteral("set-content ID FILE"), setContent},
        {QStringLiteral("delete-note"), QStringLiteral("delete-note ID"), deleteNote},
        {QStringLiteral("export"), QStringLiteral("export DIR"), exportNotes},
    };
}

} // namespace tivra::cli
