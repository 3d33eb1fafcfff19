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
/// file is never replaced), and nothing is written through a symbolic link.
class NoteExporter final {
public:
    /// One written file: the note's id and its path relative to the export directory.
    struct Written {
        QString noteId;
        QString relativePath;
    };

    explicit NoteExporter(const QString& directory) : m_directory(directory) {}

    /// Exports `notes`, filed by `folders` (store order). Notes whose folder is not stored go to
    /// "Unfiled". Stops at the first failure; `written` then holds the files written before it.
    core::Result<void> run(const QList<data::FolderModel>& folders, const QList<data::Note>& notes,
                           QList<Written>* written);

    /// A file-system-safe name for `text`: separators, reserved and control characters become
    /// "_", bidirectional controls go, leading dots and surrounding spaces go, at most 120 characters;
    /// `fallback` when nothing is left.
    static QString safeName(const QString& text, const QString& fallback);
    /// The page written for a note: its title and sanitized content inside a document that runs
    /// no script, loads nothing from elsewhere and sends no referrer.
    static QByteArray page(const data::Note& note);

private:
    core::Result<void> prepareDirectory(const QString& path) const;
    core::Result<void> writeFile(const QString& path, const QByteArray& bytes) const;

    QString m_directory;
};

} // namespace tivra::cli
