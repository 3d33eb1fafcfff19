#include "cli/noteexporter.h"

#include "data/htmlsanitizer.h"
#include "data/notebodytext.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

namespace tivra::cli {

namespace {

const QString unfiledName = QStringLiteral("Unfiled");
constexpr int maxNameBytes = 200; // leaves room for " (n).html" under the usual 255-byte limit

core::Result<void> failure(const QString& description) {
    return core::Result<void>::failure(core::Error::component(QStringLiteral("NoteExporter"), description));
}

/// Picks names that are unique in one directory, ignoring letter case. With `directory` given,
/// names of entries already there are taken too, so nothing of an earlier export or of the user
/// is replaced.
class NamePicker {
public:
    QString pick(const QString& base, const QString& extension, const QString& directory = {}) {
        QString candidate = base + extension;
        for (int n = 2; m_taken.contains(candidate.toLower()) ||
                        (!directory.isEmpty() && QFileInfo(QDir(directory).filePath(candidate)).exists());
             ++n)
            candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension);
        m_taken.insert(candidate.toLower());
        return candidate;
    }

private:
    QSet<QString> m_taken;
};

} // namespace

QString NoteExporter::safeName(const QString& text, const QString& fallback) {
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    for (QChar c : text) {
        const bool control = c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                             c == QChar::ParagraphSeparator;
        // Direction marks, embeddings, overrides and isolates would make a name read as another.
        const char16_t u = c.unicode();
        if (u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) ||
            (u >= 0x2066 && u <= 0x2069))
            continue;
        name += (control || reserved.contains(c)) ? QChar(u'_') : c;
    }
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    while (name.toUtf8().size() > maxNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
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

core::Result<void> NoteExporter::writeFile(const QString& path, const QByteArray& bytes) const {
    if (QFileInfo(path).isSymLink())
        return failure(QStringLiteral("%1 is a symbolic link; nothing is written through it").arg(path));
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return core::Result<void>::success();
}

core::Result<void> NoteExporter::run(const QList<data::FolderModel>& folders, const QList<data::Note>& notes,
                                     QList<Written>* written) {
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
    QString unfiled;

    QHash<QString, NamePicker> fileNames;
    for (const data::Note& note : notes) {
        QString subFolder = subFolders.value(note.folderId);
        if (subFolder.isEmpty()) {
            if (unfiled.isEmpty())
                unfiled = folderNames.pick(unfiledName, QString());
            subFolder = unfiled;
        }
        const QString directory = root.filePath(subFolder);
        if (const core::Result<void> prepared = prepareDirectory(directory); !prepared.isSuccess())
            return prepared;
        const QString fileName = fileNames[subFolder].pick(safeName(note.title, QStringLiteral("Untitled")),
                                                           QStringLiteral(".html"), directory);
        const QString path = QDir(directory).filePath(fileName);
        // Names hold no separators and are never "." or "..": the file lies directly in its folder.
        Q_ASSERT(QFileInfo(path).absolutePath() == QFileInfo(directory).absoluteFilePath());
        if (const core::Result<void> saved = writeFile(path, page(note)); !saved.isSuccess())
            return saved;
        written->append({note.id, subFolder + QLatin1Char('/') + fileName});
    }
    return core::Result<void>::success();
}

} // namespace tivra::cli
