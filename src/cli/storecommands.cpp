/*
 * Carries out the commands that list, search, change and export the locally stored notes and
 * folders. A command first checks its arguments and answers a misfit with its usage line, then
 * reads what it needs through a manager, waiting in CommandSession::await for the asynchronous
 * calls. Changes to notes and folders go through one CommandSession per command, so that its
 * writes share one wait and one notice about queued changes. Records are printed as JSON lines.
 * The table at the end ties command names to functions and says how the store must be opened
 * before they run.
 */
#include "cli/storecommands.h"

#include "cli/boundedinput.h"
#include "cli/commandarguments.h"
#include "cli/commandsession.h"
#include "cli/noteexporter.h"
#include "core/orderedjson.h"
#include "core/settings.h"
#include "data/folderlsmanager.h"
#include "data/foldername.h"
#include "data/htmlsanitizer.h"
#include "data/lsmanager.h"
#include "data/newestfirst.h"
#include "data/newrecord.h"
#include "data/notebodytext.h"
#include "data/notecontentindex.h"
#include "data/notecontentsearch.h"
#include "data/noteslsmanager.h"
#include "data/recentlydeleted.h"
#include "data/shownfolder.h"
#include "data/sortednotes.h"

#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <cstdio>
#include <optional>

namespace tivra::cli {

namespace {

using core::Result;
using data::FolderLSManager;
using data::FolderModel;
using data::Note;
using data::NotesLSManager;

/// Why the content of `file` is not stored, as the user reads it.
QString contentRefused(const QString& file, const core::Error& error) {
    return QStringLiteral("%1 is not stored: %2").arg(file, error.localizedDescription());
}

/// The arguments of a command without options ("--" may still come first).
QStringList plain(const QStringList& given, bool* valid) {
    // With no options declared, anything that looks like one makes the arguments invalid. An id
    // starting with dashes still gets through after the separator: "delete-note -- --x" yields the
    // single positional "--x".
    const CommandArguments arguments(given, {});
    *valid = arguments.isValid();
    return arguments.positional();
}

/// The text of a UTF-8 file of at most BoundedInput::maxBytes, or an error.
Result<QString> readText(const QString& path) {
    const Result<QByteArray> bytes = BoundedInput::file(path);
    if (!bytes.isSuccess())
        return Result<QString>::failure(bytes.error());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError must come after it. Stateless also
    // makes a multi-byte character cut off at the end of the file an error instead of leaving it
    // pending in the decoder.
    const QString text = decoder(bytes.value());
    if (decoder.hasError())
        return Result<QString>::failure(core::Error::component(
            QStringLiteral("BoundedInput"), QStringLiteral("%1 is not UTF-8 text").arg(path)));
    return Result<QString>::success(text);
}

// Blocks in a nested event loop until the manager calls back, so callers can use the result like
// that of a plain function.
Result<QList<FolderModel>> allFolders() {
    return CommandSession::await<QList<FolderModel>>(
        [](auto done) { FolderLSManager::shared().fetchAllFolders(done); });
}

Result<QList<Note>> allNotes() {
    return CommandSession::await<QList<Note>>(
        [](auto done) { NotesLSManager::shared().fetchAllNotes(done); });
}

// The answer has two layers: a failure means the read itself went wrong, while a success holding
// an empty optional means that no folder has this id. Callers test isSuccess first and the
// optional second.
Result<std::optional<FolderModel>> folderById(const QString& id) {
    return CommandSession::await<std::optional<FolderModel>>(
        [id](auto done) { FolderLSManager::shared().fetchFolder(id, done); });
}

Result<std::optional<Note>> noteById(const QString& id) {
    return CommandSession::await<std::optional<Note>>(
        [id](auto done) { NotesLSManager::shared().fetchNote(id, done); });
}

int listFolders(const QStringList& given) {
    // The check below depends on its order: plain has to run before valid is read. With the two
    // tests swapped, valid would still be false and every call would end in the usage line.
    bool valid = false;
    if (!plain(given, &valid).isEmpty() || !valid)
        return CommandSession::usageError(QStringLiteral("folders"));
    auto result = allFolders();
    if (!result.isSuccess())
        return CommandSession::fail(result.error());
    QList<FolderModel> folders = result.value();
    data::NewestFirst::sort(folders);
    for (const FolderModel& folder : folders)
        CommandSession::print(folder.encoded());
    return 0;
}

// Prints notes in the order SortedNotes keeps them, optionally limited to what shows in one
// folder. The list is fetched first; the filter then works on list entries, so content is read
// only for notes that will be printed.
int listNotes(const QStringList& given) {
    const CommandArguments arguments(given, {QStringLiteral("--folder")});
    const std::optional<QString> folderId = arguments.option(QStringLiteral("--folder"));
    if (!arguments.isValid() || !arguments.positional().isEmpty())
        return CommandSession::usageError(QStringLiteral("notes [--folder ID]"));
    // The order and the folder come from the list columns; each printed note's content is read
    // on its own, so the listing never holds every content at once.
    auto result = CommandSession::await<data::NoteChanges>(
        [](auto done) { NotesLSManager::shared().fetchNoteChanges(std::nullopt, done); });
    if (!result.isSuccess())
        return CommandSession::fail(result.error());
    data::SortedNotes sorted;
    sorted.apply(result.value());
    // A note shows in its folder, or in Quick Notes while its folder is not stored here.
    QSet<QString> storedFolderIds;
    // The stored folder ids matter only to the filter, so an unfiltered listing skips this read.
    // If it fails, the command stops before printing anything.
    if (folderId) {
        auto folders = allFolders();
        if (!folders.isSuccess())
            return CommandSession::fail(folders.error());
        for (const FolderModel& folder : folders.value())
            storedFolderIds.insert(folder.id);
    }
    for (qsizetype i = 0; i < sorted.notes().size(); ++i) {
        // A note passes when it is filed under the requested id, or when ShownFolder places it
        // there. For example, a note whose folder "f1" is not stored passes for "f1" by the first
        // test and for the Quick Notes id by the second.
        if (folderId && sorted.notes().at(i).folderId != *folderId &&
            data::ShownFolder::of(sorted.notes().at(i).folderId, storedFolderIds) != *folderId)
            continue;
        // Entry i of notes() and entry i of rowIds() belong to the same note. A successful read
        // that leaves note empty means the row no longer holds one, and it is passed over without
        // an error.
        std::optional<Note> note;
        core::Error error;
        if (!NotesLSManager::shared().readNoteAt(sorted.rowIds().at(i), &note, &error))
            return CommandSession::fail(error);
        if (note)
            CommandSession::print(note->encoded());
    }
    return 0;
}

/// Prints `note` with `hit`'s snippet.
void printWithSnippet(const Note& note, const data::NoteSearchHit& hit) {
    core::OrderedFields fields = note.encoded();
    fields.append({QStringLiteral("snippet"), hit.snippet});
    CommandSession::print(fields);
}

/// Searches titles and contents: title matches first, then newest first. A query too short for
/// the content index answers with the title search.
int searchContents(const QString& query) {
    // Counted in user-perceived characters, as the window's search field counts them.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, query);
    int count = 0;
    // Stops at three because only "fewer than three" matters, however long the query is. For "ab"
    // the boundaries are 1 and 2, then -1 ends the loop with a count of 2; an empty query gives 0.
    // A letter followed by a combining accent counts once.
    while (count < 3 && clusters.toNextBoundary() > 0)
        ++count;
    if (count < 3) {
        // The title search returns whole notes but no snippets, so this branch sorts the notes
        // itself and makes a snippet from each note's body text. The records thus have the same
        // fields as those of the content search.
        auto result = CommandSession::await<QList<Note>>(
            [query](auto done) { NotesLSManager::shared().searchNotes(query, done); });
        if (!result.isSuccess())
            return CommandSession::fail(result.error());
        QList<Note> notes = result.value();
        data::NewestFirst::sort(notes);
        for (const Note& note : std::as_const(notes)) {
            // Declared inside the loop so that each note starts with an empty hit and cannot show
            // the snippet of the note before it.
            data::NoteSearchHit hit;
            data::NoteContentIndex::makeSnippet(data::NoteBodyText::fromHtml(note.content), query, &hit);
            printWithSnippet(note, hit);
        }
        return 0;
    }
    std::optional<Result<QList<data::NoteSearchHit>>> outcome;
    {
        // The inner block ends the searcher's life once the answer has been copied to outcome,
        // before the notes of the hits are read from the store.
        data::NoteContentSearch searcher(data::LSManager::storePath());
        QEventLoop loop;
        searcher.search(query, [&](const Result<QList<data::NoteSearchHit>>& result) {
            outcome = result;
            loop.quit();
        });
        // Tests outcome rather than relying on quit alone: a quit that comes before exec has no
        // effect, and the loop would then wait for a callback that has already run.
        while (!outcome)
            loop.exec();
    }
    if (!outcome->isSuccess())
        return CommandSession::fail(outcome->error().localizedDescription());
    // Each hit's note is read on its own, so the answer never holds every content at once.
    for (const data::NoteSearchHit& hit : outcome->value()) {
        auto stored = CommandSession::await<std::optional<Note>>(
            [id = hit.id](auto done) { NotesLSManager::shared().fetchNote(id, done); });
        if (!stored.isSuccess())
            return CommandSession::fail(stored.error());
        // A hit whose note is no longer stored is left out, so fewer records than hits may be
        // printed.
        if (stored.value())
            printWithSnippet(*stored.value(), hit);
    }
    return 0;
}

// Searches titles by default and hands over to searchContents when --content is given. The title
// results are printed in the order the manager returns them; no sorting is done here.
int search(const QStringList& given) {
    const CommandArguments parsed(given, {QStringLiteral("--content")});
    const std::optional<QString> content = parsed.option(QStringLiteral("--content"));
    // --content takes the query as its value, so no positional argument may remain: "search
    // --content milk" has none, "search milk" has one. "search --content milk eggs" leaves "eggs"
    // over and gets the usage line.
    if (!parsed.isValid() || parsed.positional().size() != (content ? 0 : 1))
        return CommandSession::usageError(QStringLiteral("search [--content] QUERY"));
    if (content)
        return searchContents(*content);
    const QStringList arguments = parsed.positional();
    const QString query = arguments.first();
    auto result = CommandSession::await<QList<Note>>(
        [query](auto done) { NotesLSManager::shared().searchNotes(query, done); });
    if (!result.isSuccess())
        return CommandSession::fail(result.error());
    for (const Note& note : result.value())
        CommandSession::print(note.encoded());
    return 0;
}

// Builds the complete folder record here, identifier and date included, and prints that same
// record once the write is done. The name stored is the one FolderName::accepted returns, not the
// raw argument.
int addFolder(const QStringList& given) {
    bool valid = false;
    const QStringList arguments = plain(given, &valid);
    if (arguments.size() != 1 || !valid)
        return CommandSession::usageError(QStringLiteral("add-folder NAME"));
    const std::optional<QString> name = data::FolderName::accepted(arguments.first());
    if (!name)
        return CommandSession::fail(data::FolderName::refusedMessage);
    const FolderModel folder{data::NewRecord::identifier(), core::Settings::shared().userID(), *name,
                             data::NewRecord::folderDate()};
    CommandSession session;
    return session.write([folder](auto done) { FolderLSManager::shared().addFolder(folder, true, done); },
                         QStringLiteral("add-folder"), folder.encoded());
}

// Changes a folder's name by writing a whole record. The folder must be stored here, because its
// creation date is copied from the stored one.
int renameFolder(const QStringList& given) {
    bool valid = false;
    const QStringList arguments = plain(given, &valid);
    if (arguments.size() != 2 || !valid)
        return CommandSession::usageError(QStringLiteral("rename-folder ID NAME"));
    const std::optional<QString> name = data::FolderName::accepted(arguments.at(1));
    if (!name)
        return CommandSession::fail(data::FolderName::refusedMessage);
    auto found = folderById(arguments.at(0));
    if (!found.isSuccess())
        return CommandSession::fail(found.error());
    if (!found.value())
        return CommandSession::fail(QStringLiteral("no folder with id %1").arg(arguments.at(0)));
    // Only the name comes from the command line. The id and creation date are carried over, since
    // the record replaces more than the name, and the user id is the one currently in the
    // settings.
    const FolderModel folder{found.value()->id, core::Settings::shared().userID(), *name,
                             found.value()->createdDate};
    CommandSession session;
    return session.write([folder](auto done) { FolderLSManager::shared().updateFolder(folder, true, done); },
                         QStringLiteral("rename-folder"), folder.encoded());
}

const QString deleteFolderUsage = QStringLiteral("delete-folder ID [--with-notes]");
const QString withNotes = QStringLiteral("--with-notes");

/// The notes stored in the folder `id`, as the lists hold them.
Result<QList<data::NoteListItem>> notesInFolder(const QString& id) {
    data::NoteChanges changes;
    core::Error error;
    // This read returns its result directly, with false and error on failure, so it needs no event
    // loop or completion. List items are enough for the caller, which uses only their number and
    // ids.
    if (!NotesLSManager::readFolderStored(data::LSManager::shared().viewContext(), id, &changes, &error))
        return Result<QList<data::NoteListItem>>::failure(error);
    QList<data::NoteListItem> notes;
    for (const data::StoredNote& stored : std::as_const(changes.notes))
        notes.append(stored.note);
    return Result<QList<data::NoteListItem>>::success(notes);
}

/// Deletes a folder. One that still holds notes is refused, as the window refuses it, unless
/// `--with-notes` asks to move its notes to Recently Deleted first: no note is ever left in a
/// folder that does not exist.
int deleteFolder(const QStringList& given) {
    const CommandArguments arguments(given, {}, {withNotes});
    if (arguments.positional().size() != 1 || !arguments.isValid())
        return CommandSession::usageError(deleteFolderUsage);
    // The deletion is given just the id; the other fields stay empty, and the stored folder is
    // looked up separately below.
    const FolderModel folder{arguments.positional().first(), {}, {}, {}};
    auto found = folderById(folder.id);
    if (!found.isSuccess())
        return CommandSession::fail(found.error());
    auto notes = notesInFolder(folder.id);
    if (!notes.isSuccess())
        return CommandSession::fail(notes.error());
    // Refused before the first write, so nothing has changed at this point. A folder with three
    // notes and no flag reports "holds 3 note(s)" and exits with 1; an empty folder goes straight
    // on to its deletion.
    if (found.value() && !notes.value().isEmpty() && !arguments.flag(withNotes))
        return CommandSession::fail(
            QStringLiteral("delete-folder: the folder ") + folder.id + QStringLiteral(" holds ") +
            QString::number(notes.value().size()) +
            QStringLiteral(" note(s). First delete all notes in this folder, or give ") + withNotes +
            QStringLiteral(" to move them to Recently Deleted with the folder"));
    CommandSession session;
    // Notes are moved only for a folder that is stored here. For an unknown id, any notes filed
    // under it are left alone, yet the deletion of the folder is still requested below.
    if (found.value()) {
        for (const data::NoteListItem& item : notes.value()) {
            const Note note{item.id, {}, {}, {}, {}, {}};
            // The first failed move ends the command, and the folder is not deleted. If the third
            // of five notes fails, the first two have already been dealt with and are not brought
            // back. A move that is merely queued returns 0, so the loop goes on.
            if (const int status = session.write(
                    [note](auto done) { NotesLSManager::shared().deleteNote(note, done, true); },
                    QStringLiteral("delete-folder"));
                status != 0)
                return status;
        }
    }
    // Must stay after the loop: deleting the folder first would leave its notes in a folder that
    // no longer exists if a later move failed.
    return session.write([folder](auto done) { FolderLSManager::shared().deleteFolder(folder, done, true); },
                         QStringLiteral("delete-folder"));
}

// Creates a note from a title, with an optional folder and an optional content file. The checks
// run from the cheapest to the store lookup, and the write comes last, so refused input leaves the
// store as it was.
int addNote(const QStringList& given) {
    const CommandArguments arguments(given, {QStringLiteral("--folder"), QStringLiteral("--content-file")});
    const std::optional<QString> folderId = arguments.option(QStringLiteral("--folder"));
    const std::optional<QString> contentFile = arguments.option(QStringLiteral("--content-file"));
    if (!arguments.isValid() || arguments.positional().size() != 1)
        return CommandSession::usageError(
            QStringLiteral("add-note TITLE [--folder ID] [--content-file FILE]"));
    // The window's rule for a new note's name.
    if (!data::NewRecord::isAcceptableTitle(arguments.positional().first()))
        return CommandSession::fail(
            QStringLiteral("add-note: ") + data::NewRecord::titleRefusedMessage +
            QStringLiteral(" (a title may be neither empty nor start with white space)"));

    // Every input is checked before anything is written.
    QString content;
    if (contentFile) {
        const Result<QString> text = readText(*contentFile);
        if (!text.isSuccess())
            return CommandSession::fail(text.error());
        // The sanitizer's output is what gets stored, never the file's own text. If it refuses the
        // file, the command fails rather than storing a note with empty content.
        const Result<QString> clean = data::HtmlSanitizer::sanitize(text.value());
        if (!clean.isSuccess())
            return CommandSession::fail(contentRefused(*contentFile, clean.error()));
        content = clean.value();
    }
    const QString folder = folderId.value_or(data::quickNotesFolderId);
    // The Quick Notes id, which is also the default without --folder, is accepted without a
    // lookup. Any other id must belong to a stored folder.
    if (folder != data::quickNotesFolderId) {
        auto found = folderById(folder);
        if (!found.isSuccess())
            return CommandSession::fail(found.error());
        if (!found.value())
            return CommandSession::fail(QStringLiteral("no folder with id %1").arg(folder));
    }

    // One write: the note is stored with its content or not at all.
    const Note note{data::NewRecord::identifier(),
                    data::NewRecord::cutTitle(arguments.positional().first()),
                    data::NewRecord::noteDate(),
                    content,
                    folder,
                    core::Settings::shared().userID()};
    CommandSession session;
    return session.write([note](auto done) { NotesLSManager::shared().addNote(note, true, done); },
                         QStringLiteral("add-note"), note.encoded());
}

// Replaces the content of a stored note with that of a file. The file is read, the note found and
// the HTML sanitized before the session is created, so a failure in any of them writes nothing.
int setContent(const QStringList& given) {
    bool valid = false;
    const QStringList arguments = plain(given, &valid);
    if (arguments.size() != 2 || !valid)
        return CommandSession::usageError(QStringLiteral("set-content ID FILE"));
    const Result<QString> text = readText(arguments.at(1));
    if (!text.isSuccess())
        return CommandSession::fail(text.error());
    auto found = noteById(arguments.at(0));
    if (!found.isSuccess())
        return CommandSession::fail(found.error());
    if (!found.value())
        return CommandSession::fail(QStringLiteral("no note with id %1").arg(arguments.at(0)));
    const Result<QString> clean = data::HtmlSanitizer::sanitize(text.value());
    if (!clean.isSuccess())
        return CommandSession::fail(contentRefused(arguments.at(1), clean.error()));
    // The cloud store gets the whole record: the stored note with its new content.
    Note note = *found.value();
    // The title, date and folder stay as stored; only the content and the user id change, the
    // latter to the one currently in the settings. The note's date is therefore not moved by this
    // command.
    note.userId = core::Settings::shared().userID();
    note.content = clean.value();
    CommandSession session;
    return session.write([note](auto done) { NotesLSManager::shared().updateNoteContent(note, true, done); },
                         QStringLiteral("set-content"), note.encoded());
}

// Deletes by id alone, without looking the note up first; the other fields of the record stay
// empty. An unknown id is thus not caught here, and the result of the write decides what is
// reported.
int deleteNote(const QStringList& given) {
    bool valid = false;
    const QStringList arguments = plain(given, &valid);
    if (arguments.size() != 1 || !valid)
        return CommandSession::usageError(QStringLiteral("delete-note ID"));
    const Note note{arguments.first(), {}, {}, {}, {}, {}};
    CommandSession session;
    return session.write([note](auto done) { NotesLSManager::shared().deleteNote(note, done, true); },
                         QStringLiteral("delete-note"));
}

int listTrash(const QStringList& given) {
    bool valid = false;
    if (!plain(given, &valid).isEmpty() || !valid)
        return CommandSession::usageError(QStringLiteral("trash"));
    auto result = CommandSession::await<QList<data::DeletedNote>>(
        [](auto done) { data::RecentlyDeleted::shared().fetchAll(done); });
    if (!result.isSuccess())
        return CommandSession::fail(result.error());
    // Each note's content is read on its own, as `notes` does.
    for (const data::DeletedNote& deleted : result.value()) {
        std::optional<Note> note;
        QString deletedDate;
        core::Error error;
        // False means the read failed and ends the listing. True with an empty note means the
        // entry is no longer there, for instance because it went after the list was fetched, and
        // it is skipped.
        if (!data::RecentlyDeleted::shared().readNote(deleted.note.id, &note, &deletedDate, &error))
            return CommandSession::fail(error);
        if (!note)
            continue;
        core::OrderedFields fields = note->encoded();
        fields.append({QStringLiteral("deletedDate"), deletedDate});
        CommandSession::print(fields);
    }
    return 0;
}

// Brings a note back from Recently Deleted and prints it. The restored note is known only to the
// manager's result, so the lambda keeps a copy while passing the session the plain yes or no that
// write expects.
int restoreNote(const QStringList& given) {
    bool valid = false;
    const QStringList arguments = plain(given, &valid);
    if (arguments.size() != 1 || !valid)
        return CommandSession::usageError(QStringLiteral("restore ID"));
    const QString id = arguments.first();
    std::optional<Note> restored;
    CommandSession session;
    const int status = session.write(
        [id, &restored](core::Completion<bool> done) {
            NotesLSManager::shared().restoreNote(id, true, [&restored, done](const Result<Note>& result) {
                if (!result.isSuccess())
                    return done(Result<bool>::failure(result.error()));
                // Stored before done is called, because done can end the wait and the code after
                // write reads restored.
                restored = result.value();
                done(Result<bool>::success(true));
            });
        },
        QStringLiteral("restore"));
    // Both tests are needed: status 0 may also stand for a write still queued, and then no
    // restored note may have arrived to print.
    if (status == 0 && restored)
        CommandSession::print(restored->encoded());
    return status;
}

int purgeTrash(const QStringList& given) {
    bool valid = false;
    const QStringList arguments = plain(given, &valid);
    // The validity test matters most here, as no argument means delete everything. A mistyped
    // option is not an id, and without this test it could pass for an empty argument list.
    if (arguments.size() > 1 || !valid)
        return CommandSession::usageError(QStringLiteral("purge [ID]"));
    // Nothing here concerns the cloud: Recently Deleted is this machine's own.
    const auto result =
        arguments.isEmpty()
            ? CommandSession::await<bool>([](auto done) { data::RecentlyDeleted::shared().deleteAll(done); })
            : CommandSession::await<bool>([id = arguments.first()](auto done) {
                  data::RecentlyDeleted::shared().deleteNow(id, done);
              });
    return CommandSession::finished(result, QStringLiteral("purge"));
}

// Reads all folders and notes, contents included, before the exporter is started, so a failed read
// leaves the target directory untouched.
int exportNotes(const QStringList& given) {
    bool valid = false;
    const QStringList arguments = plain(given, &valid);
    if (arguments.size() != 1 || arguments.first().isEmpty() || !valid)
        return CommandSession::usageError(QStringLiteral("export DIR"));
    auto folders = allFolders();
    if (!folders.isSuccess())
        return CommandSession::fail(folders.error());
    auto notes = allNotes();
    if (!notes.isSuccess())
        return CommandSession::fail(notes.error());
    NoteExporter exporter(arguments.first());
    QList<NoteExporter::Written> written;
    QList<NoteExporter::Failed> failed;
    // Failure comes in two forms: exported reports that the directory itself was unusable, while
    // failed lists single notes even when exported is a success. Both must be checked before
    // returning 0.
    const Result<void> exported = exporter.run(folders.value(), notes.value(), &written, &failed);
    for (const NoteExporter::Written& file : written)
        CommandSession::print(
            {{QStringLiteral("id"), file.noteId}, {QStringLiteral("file"), file.relativePath}});
    if (!exported.isSuccess())
        return CommandSession::fail(QStringLiteral("export failed: ") +
                                    exported.error().localizedDescription());
    // Each note that could not be written is named; the others are written all the same.
    for (const NoteExporter::Failed& note : failed)
        std::fprintf(stderr, "tivra-note-cli: export: note %s not exported: %s\n", qPrintable(note.noteId),
                     qPrintable(note.error.localizedDescription()));
    // A partial export still exits with 1, though its files stay in place. With 2 failures among
    // 10 notes, eight records are on standard output and the last message reads "2 of 10 notes not
    // exported".
    if (!failed.isEmpty())
        return CommandSession::fail(QStringLiteral("export: %1 of %2 notes not exported")
                                        .arg(failed.size())
                                        .arg(notes.value().size()));
    return 0;
}

} // namespace

// The last column is acted on before the function runs: a command marked reads gets a read-only
// store, so one that changes anything has to be marked writes. That includes purge, although it
// makes no cloud write.
QList<CliCommand> storeCommands() {
    constexpr auto reads = CliCommand::Store::Reads;
    constexpr auto writes = CliCommand::Store::Writes;
    return {
        {QStringLiteral("folders"), QStringLiteral("folders"), listFolders, reads},
        {QStringLiteral("notes"), QStringLiteral("notes [--folder ID]"), listNotes, reads},
        {QStringLiteral("search"), QStringLiteral("search [--content] QUERY"), search, reads},
        {QStringLiteral("add-folder"), QStringLiteral("add-folder NAME"), addFolder, writes},
        {QStringLiteral("rename-folder"), QStringLiteral("rename-folder ID NAME"), renameFolder, writes},
        {QStringLiteral("delete-folder"), deleteFolderUsage, deleteFolder, writes},
        {QStringLiteral("add-note"), QStringLiteral("add-note TITLE [--folder ID] [--content-file FILE]"),
         addNote, writes},
        {QStringLiteral("set-content"), QStringLiteral("set-content ID FILE"), setContent, writes},
        {QStringLiteral("delete-note"), QStringLiteral("delete-note ID"), deleteNote, writes},
        {QStringLiteral("export"), QStringLiteral("export DIR"), exportNotes, reads},
        {QStringLiteral("trash"), QStringLiteral("trash"), listTrash, reads},
        {QStringLiteral("restore"), QStringLiteral("restore ID"), restoreNote, writes},
        {QStringLiteral("purge"), QStringLiteral("purge [ID]"), purgeTrash, writes},
    };
}

} // namespace tivra::cli
