#pragma once

#include "core/error.h"
#include "core/result.h"
#include "data/deletednote.h"
#include "data/note.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tivra::data {

class StoreContext;
struct NoteListCD;

/// Recently Deleted: the notes deleted in the last 30 days, kept whole (folder id, title, date,
/// content) in a table of their own ("RecentlyDeletedNote") next to the notes, one entry per note
/// id. The note repository keeps a note here in the same save that deletes it and takes it back
/// out when it restores it; this class lists the entries, reads one, removes them for good and
/// purges the expired ones, and announces what it removes with `changed` (what the note
/// repository puts in or takes out, it announces itself). Main thread only, like the repositories.
class RecentlyDeleted final : public QObject {
    Q_OBJECT
public:
    /// How long a deleted note is kept.
    static constexpr int keepDays = 30;
    /// The table's name.
    static inline const QString tableName = QStringLiteral("RecentlyDeletedNote");
    /// The error domain of failures raised here (code 1).
    static inline const QString errorDomain = QStringLiteral("RecentlyDeleted");

    /// What "now" is for deletion times and the purge.
    using Clock = std::function<QDateTime()>;
    /// Replaces the clock (tests); an empty one restores the system clock.
    static void setClock(Clock clock);
    /// The current time in UTC, from the clock.
    static QDateTime now();

    explicit RecentlyDeleted(StoreContext& context) : m_context(context) {}
    /// Recently Deleted over the local store's context.
    static RecentlyDeleted& shared();

    /// Statements that empty it (a reset of the store).
    static QStringList clearStatements();

    /// Adds keeping the stored note `note` (deleted now) to the context's pending changes; an
    /// earlier entry of the same id is replaced.
    bool keep(const NoteListCD& note, core::Error* error);
    /// Adds removing the entry of `id` to the context's pending changes; `removed` (optional)
    /// tells whether there was one.
    bool forget(const QString& id, bool* removed, core::Error* error);

    /// Every entry without its content, the latest deleted first.
    void fetchAll(core::Completion<QList<DeletedNote>> completion);
    /// Reads the entry of `id` now, content included (`userId` empty); none when there is none.
    bool readNote(const QString& id, std::optional<Note>* note, QString* deletedDate,
                  core::Error* error) const;
    /// Removes the entry of `id` for good. An id not kept fails at once ("RecentlyDeleted", code 1).
    /// Emits `changed`.
    void deleteNow(const QString& id, core::Completion<bool> completion);
    /// Removes every entry for good. Emits `changed`.
    void deleteAll(core::Completion<bool> completion);
    /// Removes the entries deleted more than `keepDays` days before now; `removed` gets how many.
    /// Saves; emits `changed` (on a later turn of the main queue) when any went.
    bool purgeExpired(int* removed, core::Error* error);

    /// The error for an id that is not in Recently Deleted.
    static core::Error notKept(const QString& id);

signals:
    /// Entries were removed for good.
    void changed();

private:
    /// Emits `changed` on a later turn of the main queue, then runs `then` (when given).
    void announceLater(std::function<void()> then = {});

    StoreContext& m_context;
};

} // namespace tivra::data
