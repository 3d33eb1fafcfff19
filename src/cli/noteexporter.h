#pragma once

#include "core/result.h"
#include "data/foldermodel.h"
#include "data/note.h"

#include <QDir>
#include <QList>
#include <QString>

namespace tivra::cli {

/// Writes every note as an HTML file under a directory, one sub-folder per folder (Quick Notes
/// included). File and folder names are made from titles and names with every path separator
/// and control character replaced and bidirectional controls removed, so nothing is written
/// outside the directory; each file is written atomically under a name not yet taken (an existing
/// file is never replaced, not even one made while the export runs), and nothing is written through
/// a symbolic link: a link, dangling or not, counts as a name already taken. One note that cannot
/// be written does not stop the others.
class NoteExporter final {
public:
    /// One written file: the note's id and its path relative to the export directory.
    struct Written {
        QString noteId;
        QString relativePath;
    };

    /// One note that was not written: its id and what went wrong.
    struct Failed {
        QString noteId;
        core::Error error;
    };

    explicit NoteExporter(const QString& directory) : m_directory(directory) {}

    /// Exports `notes`, filed by `folders` (store order). Notes whose folder is not stored go to
    /// Quick Notes, where the window shows them. Every note is either written (`written`) or reported
    /// (`failed`); a failure returned means the directory itself could not be used and nothing was written.
    core::Result<void> run(const QList<data::FolderModel>& folders, const QList<data::Note>& notes,
                           QList<Written>* written, QList<Failed>* failed);

    /// A file-system-safe name for `text`: separators, reserved and control characters become
    /// "_", bidirectional controls go, leading dots and surrounding spaces go, at most 120 characters;
    /// `fallback` when nothing is left.
    static QString safeName(const QString& text, const QString& fallback);
    /// The page written for a note: its title and sanitized content inside a document that runs
    /// no script, loads nothing from elsewhere and sends no referrer.
    static QByteArray page(const data::Note& note);

private:
    core::Result<void> prepareDirectory(const QString& path) const;
    /// What writing a file found.
    enum class Outcome { Written, NameTaken, Failed };
    /// Writes `bytes` to `path` only when nothing has that name (a dangling link included).
    Outcome writeFile(const QString& path, const QByteArray& bytes, core::Error* error) const;

    QString m_directory;
};

} // namespace tivra::cli
