#include "ui/editor/notecontentsaver.h"

#include "app/savestatus.h"
#include "core/log.h"
#include "data/lsmanager.h"
#include "data/noteslsmanager.h"
#include "ui/editor/logcategories.h"

#include <QCoreApplication>
#include <QPointer>

namespace tivra::ui::editor {

namespace {
const QString component = QStringLiteral("NoteContentSaver");
}

NoteContentSaver::NoteContentSaver(QObject* parent) : QObject(parent) {
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &NoteContentSaver::retryFailed);
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &NoteContentSaver::finish);
}

NoteContentSaver::~NoteContentSaver() {
    finish();
}

void NoteContentSaver::save(const data::Note& note) {
    Pending& pending = m_notes[note.id];
    pending.latest = note;
    ++pending.version;
    if (note.content.size() < largeNote) {
        // Every change of a small note is saved, in order, as it comes.
        send(note.id);
        return;
    }
    // A large note: one save in flight at most, the latest text waiting behind it.
    pending.waiting = true;
    if (pending.inFlight == 0)
        send(note.id);
}

void NoteContentSaver::flush() {
    const QStringList ids = m_notes.keys();
    for (const QString& id : ids) {
        const Pending& pending = m_notes.value(id);
        // A note with a save in flight sends its latest text when that save is done.
        if (pending.waiting && pending.inFlight == 0)
            send(id);
    }
}

void NoteContentSaver::send(const QString& id) {
    Pending& pending = m_notes[id];
    pending.waiting = false;
    ++pending.inFlight;
    QPointer<NoteContentSaver> self(this);
    // Handed to the repository now, which queues it on the store's writer in call order; its
    // outcome comes later on the main queue, so nothing here runs inside the caller's turn.
    const data::Note& note = pending.latest;
    data::NotesLSManager::shared().updateNoteContent(
        note, true, [self, id, version = pending.version, note](const core::Result<bool>& result) {
            if (self)
                self->onSaved(id, version, note, result);
            else if (!result.isSuccess())
                core::Log::warning(lcEditor(), component,
                                   QStringLiteral("Error saving note %1: %2")
                                       .arg(id, result.error().localizedDescription()));
        });
}

void NoteContentSaver::onSaved(const QString& id, quint64 version, const data::Note& note,
                               const core::Result<bool>& result) {
    const auto found = m_notes.find(id);
    if (found == m_notes.end()) {
        // Written by `finish` since.
        if (result.isSuccess())
            emit saveCompleted(note);
        return;
    }
    Pending& pending = *found;
    --pending.inFlight;
    if (result.isSuccess()) {
        core::Log::line(lcEditor(), QStringLiteral("Note saved successfully"));
        pending.savedVersion = std::max(pending.savedVersion, version);
        pending.failed = false;
        if (pending.savedVersion == pending.version && pending.inFlight == 0 && !pending.waiting)
            m_notes.erase(found);
        else if (pending.waiting && pending.inFlight == 0)
            send(id); // the latest text waited behind this save
        m_backoff.reset();
        emit saveCompleted(note);
        reportStatus();
        return;
    }
    // Never the note's text in the log: its id and what went wrong.
    core::Log::warning(
        lcEditor(), component,
        QStringLiteral("Error saving note %1: %2").arg(id, result.error().localizedDescription()));
    m_lastError = result.error();
    if (version == pending.version && pending.inFlight == 0) {
        // The latest text is not stored: kept for the next change or the retry.
        pending.failed = true;
        pending.waiting = false;
    } else if (pending.waiting && pending.inFlight == 0) {
        send(id);
    }
    if (!m_retryTimer.isActive())
        m_retryTimer.start(m_backoff.next());
    emit saveFailed(note, result.error());
    reportStatus();
}

void NoteContentSaver::retryFailed() {
    const QStringList ids = m_notes.keys();
    for (const QString& id : ids) {
        const Pending& pending = m_notes.value(id);
        if (pending.failed && pending.inFlight == 0)
            send(id);
    }
}

void NoteContentSaver::reportStatus() {
    int failed = 0;
    for (const Pending& pending : std::as_const(m_notes))
        failed += pending.failed ? 1 : 0;
    app::SaveStatus::shared().setUnsavedNotes(failed, m_lastError);
}

void NoteContentSaver::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_retryTimer.stop();
    if (m_notes.isEmpty())
        return;
    // The saves in flight are durable (or failed) once the writer is idle; whatever is not known
    // to be stored is written once more, here and now.
    data::StoreContext& context = data::LSManager::shared().viewContext();
    context.waitForWriter();
    const QHash<QString, Pending> notes = std::exchange(m_notes, {});
    int lost = 0;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        const Pending& pending = it.value();
        if (pending.savedVersion == pending.version && !pending.waiting && !pending.failed &&
            pending.inFlight == 0)
            continue;
        core::Error error;
        if (data::NotesLSManager::shared().updateNoteContentNow(pending.latest, true, &error))
            continue;
        ++lost;
        core::Log::warning(lcEditor(), component,
                           QStringLiteral("Unsaved text of note %1 was lost: %2")
                               .arg(it.key(), error.localizedDescription()));
    }
    if (lost == 0) {
        core::Log::line(lcEditor(), component, QStringLiteral("Every note's text is saved"));
        app::SaveStatus::shared().setUnsavedNotes(0);
    }
}

} // namespace tivra::ui::editor
