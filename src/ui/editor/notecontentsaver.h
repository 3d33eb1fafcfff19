#pragma once

#include "core/backoff.h"
#include "core/error.h"
#include "data/note.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace tivra::ui::editor {

/// Saves the editor's notes through the note repository. This is the one place the editor writes
/// to the store.
///
/// A small note's every change is saved, one save per call, in call order. A large note's changes
/// are coalesced: at most one save of the note is in flight; a change made meanwhile waits, a
/// later one replaces it (the latest wins), and the text waiting goes the moment the save in
/// flight is done. A change with no save in flight goes at once. The last text asked for is
/// always saved.
///
/// A failed save loses nothing: the note's latest text is kept in memory and saved again on the
/// note's next change and on a timer that waits longer after each failure, until a save gets
/// through. Meanwhile `app::SaveStatus` says that changes are not saved. When the application
/// quits, every text not known to be stored is written one last time; a note whose text could not
/// be written even then is named in the log.
class NoteContentSaver final : public QObject {
    Q_OBJECT
public:
    /// The size (in characters) from which a note's saves are coalesced.
    static constexpr qsizetype largeNote = 256 * 1024;

    explicit NoteContentSaver(QObject* parent = nullptr);
    /// Writes what is still unsaved (see `finish`).
    ~NoteContentSaver() override;

    /// Saves a copy of `note` (its content, with `sync` set), as the class says.
    void save(const data::Note& note);
    /// Starts every save still waiting that can go now (a note switch, the window losing focus,
    /// the lock); a note with a save in flight sends its latest text when that save is done.
    void flush();
    /// Waits for the saves in flight, then writes every text not known to be stored, on the main
    /// thread, and logs the notes whose text could still not be written. Runs when the
    /// application is about to quit.
    void finish();
    /// The number of notes whose latest text is not stored yet (held back, in flight or failed).
    int unsavedNotes() const { return int(m_notes.size()); }

signals:
    /// A save finished; the note is the copy that was saved.
    void saveCompleted(const tivra::data::Note& note);
    /// A save failed; the note's latest text is kept and saved again later.
    void saveFailed(const tivra::data::Note& note, const tivra::core::Error& error);

private:
    /// What is known of one note's text not stored yet.
    struct Pending {
        data::Note latest;
        /// Counts the changes of the note asked for; a save carries the count of its text.
        quint64 version = 0;
        quint64 savedVersion = 0;
        int inFlight = 0;
        /// The latest text waits to be sent, behind a save in flight.
        bool waiting = false;
        /// The save of the latest text failed: it waits for a retry.
        bool failed = false;
    };

    void send(const QString& id);
    void onSaved(const QString& id, quint64 version, const data::Note& note,
                 const core::Result<bool>& result);
    void retryFailed();
    void reportStatus();

    QHash<QString, Pending> m_notes;
    QTimer m_retryTimer;
    core::Backoff m_backoff{std::chrono::seconds(1), std::chrono::seconds(30)};
    core::Error m_lastError;
    bool m_finished = false;
};

} // namespace tivra::ui::editor
