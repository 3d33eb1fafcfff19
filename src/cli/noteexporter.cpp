#include "cli/noteexporter.h"

#include "data/htmlsanitizer.h"
#include "data/notebodytext.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tivra::cli {

namespace {

constexpr int maxNameBytes = 200; // leaves room for " (n).html" under the usual 255-byte limit

core::Error exportError(const QString& description) {
    return core::Error::component(QStringLiteral("NoteExporter"), description);
}

core::Result<void> failure(const QString& description) {
    return core::Result<void>::failure(exportError(description));
}

/// True when `path` names anything at all, a symbolic link included (dangling or not, it is
/// never followed). A name that cannot be looked at counts as free: writing it then fails, and
/// says why.
bool nameExists(const QString& path) {
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

/// Picks names that are unique in one directory, ignoring letter case. With `directory` given,
/// names of entries already there are taken too, so nothing of an earlier export or of the user
/// is replaced. Each base remembers the number it got to, so n notes of one title cost n tries,
/// not n² of them.
class NamePicker {
public:
    QString pick(const QString& base, const QString& extension, const QString& directory = {}) {
        const QString key = base.toLower() + QChar(u'\0') + extension.toLower();
        int& next = m_next[key];
        for (next = std::max(next, 1);; ++next) {
            // Built by plain concatenation: a title may hold "%1" and is never a format.
            const QString candidate =
                next < 2 ? base + extension
                         : base + QStringLiteral(" (") + QString::number(next) + QLatin1Char(')') + extension;
            if (m_taken.contains(candidate.toLower()) ||
                (!directory.isEmpty() && nameExists(QDir(directory).filePath(candidate))))
                continue;
            m_taken.insert(candidate.toLower());
            ++next;
            return candidate;
        }
    }

private:
    QSet<QString> m_taken;
    QHash<QString, int> m_next;
};

} // namespace

QString NoteExporter::safeName(const QString& text, const QString& fallback) {
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    int bytes = 0; // the UTF-8 length of `name`, kept as it grows: one pass, however long the text
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool control = c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                             c == QChar::ParagraphSeparator;
        // Direction marks, embeddings, overrides and isolates would make a name read as another.
        const char16_t u = c.unicode();
        if (u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) ||
            (u >= 0x2066 && u <= 0x2069))
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (bytes + 4 > maxNameBytes)
                break;
            name += c;
            name += text.at(++i);
            bytes += 4;
            continue;
        }
        const int size = u < 0x80 ? 1 : u < 0x800 ? 2 : 3; // a lone surrogate is written as U+FFFD
        if (bytes + size > maxNameBytes)
            break;
        name += (control || reserved.contains(c)) ? QChar(u'_') : c;
        bytes += size;
    }
    name = name.trimmed();
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name.remove(0, dots);
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? fallback : name;
}

QByteArray NoteExporter::page(const data::Note& note) {
    // The note's HTML is untrusted: it is sanitized (no refresh, base, form or script survives),
    // and the policy keeps anything left from running, loading, posting or rebasing links when the
    // page is opened in a browser; links followed send no referrer. HTML the sanitizer refuses
    // (nested past its bounds) is exported as the note's text alone, escaped.
    const core::Result<QString> clean = data::HtmlSanitizer::sanitize(note.content);
    const QString body =
        clean.isSuccess() ? clean.value() : data::NoteBodyText::fromHtml(note.content).toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "img-src data:; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
                          "<meta name=\"referrer\" content=\"no-referrer\">\n"
                          "<title>%1</title>\n</head>\n<body>\n%2\n</body>\n</html>\n")
        .arg(note.title.toHtmlEscaped(), body)
        .toUtf8();
}

core::Result<void> NoteExporter::prepareDirectory(const QString& path) const {
    const QFileInfo info(path);
    if (info.isSymLink())
        return failure(QStringLiteral("%1 is a symbolic link; nothing is written through it").arg(path));
    if (info.exists() && !info.isDir())
        return failure(QStringLiteral("%1 exists and is not a directory").arg(path));
    if (!info.exists() && !QDir().mkdir(path))
        return failure(QStringLiteral("cannot create the directory %1").arg(path));
    return core::Result<void>::success();
}

NoteExporter::Outcome NoteExporter::writeFile(const QString& path, const QByteArray& bytes,
                                              core::Error* error) const {
    if (nameExists(path))
        return Outcome::NameTaken;
    // The page is written to a file of its own beside the target, then given the target's name
    // only if nothing has that name by then: no file that appears meanwhile is ever replaced.
    const QFileInfo target(path);
    const QByteArray temporary = QFile::encodeName(
        target.absolutePath() + QStringLiteral("/.tivra-export-") +
        QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".tmp"));
    const int file =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) {
        *error = exportError(
            QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return Outcome::Failed;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(file, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += count;
    }
    const int writeErrno = errno;
    const bool written = done == bytes.size() && ::fsync(file) == 0;
    const int syncErrno = errno;
    ::close(file);
    if (!written) {
        ::unlink(temporary.constData());
        *error = exportError(QStringLiteral("cannot write %1: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(
                                                done == bytes.size() ? syncErrno : writeErrno))));
        return Outcome::Failed;
    }
    const QByteArray name = QFile::encodeName(path);
    int moved = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // A file system without an exclusive rename: a hard link refuses an existing name too.
        moved = ::link(temporary.constData(), name.constData());
    }
    const int moveErrno = errno;
    ::unlink(temporary.constData()); // gone after a rename; the spare name after a link or a failure
    if (moved == 0)
        return Outcome::Written;
    if (moveErrno == EEXIST)
        return Outcome::NameTaken;
    *error = exportError(
        QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(moveErrno))));
    return Outcome::Failed;
}

core::Result<void> NoteExporter::run(const QList<data::FolderModel>& folders, const QList<data::Note>& notes,
                                     QList<Written>* written, QList<Failed>* failed) {
    if (!QDir().mkpath(m_directory))
        return failure(QStringLiteral("cannot create the directory %1").arg(m_directory));
    const QDir root(QFileInfo(m_directory).canonicalFilePath());

    // Folder id -> sub-folder name; Quick Notes first, then the folders in store order.
    NamePicker folderNames;
    QHash<QString, QString> subFolders;
    subFolders.insert(data::quickNotesFolderId, folderNames.pick(data::quickNotesFolderName, QString()));
    for (const data::FolderModel& folder : folders) {
        if (!subFolders.contains(folder.id))
            subFolders.insert(folder.id,
                              folderNames.pick(safeName(folder.name, QStringLiteral("Untitled Folder")), {}));
    }

    QHash<QString, NamePicker> fileNames;
    QHash<QString, core::Error> unusableFolders; // sub-folder -> why nothing can be written there
    for (const data::Note& note : notes) {
        // A note whose folder is not stored is filed where the window shows it: in Quick Notes.
        const QString subFolder = subFolders.value(note.folderId, subFolders.value(data::quickNotesFolderId));
        const QString directory = root.filePath(subFolder);
        if (!unusableFolders.contains(subFolder) && !fileNames.contains(subFolder)) {
            if (const core::Result<void> prepared = prepareDirectory(directory); !prepared.isSuccess())
                unusableFolders.insert(subFolder, prepared.error());
        }
        if (const auto unusable = unusableFolders.constFind(subFolder); unusable != unusableFolders.cend()) {
            failed->append({note.id, *unusable});
            continue;
        }
        const QByteArray bytes = page(note);
        const QString base = safeName(note.title, QStringLiteral("Untitled"));
        NamePicker& names = fileNames[subFolder];
        for (;;) {
            const QString fileName = names.pick(base, QStringLiteral(".html"), directory);
            const QString path = QDir(directory).filePath(fileName);
            // Names hold no separators and are never "." or "..": the file lies directly in its folder.
            Q_ASSERT(QFileInfo(path).absolutePath() == QFileInfo(directory).absoluteFilePath());
            core::Error error;
            const Outcome outcome = writeFile(path, bytes, &error);
            if (outcome == Outcome::NameTaken)
                continue; // made meanwhile: the next name
            if (outcome == Outcome::Written)
                written->append({note.id, subFolder + QLatin1Char('/') + fileName});
            else
                failed->append({note.id, error});
            break;
        }
    }
    return core::Result<void>::success();
}

} // namespace tivra::cli
