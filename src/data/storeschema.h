#pragma once

#include "core/result.h"

#include <QList>
#include <QString>

struct sqlite3;

namespace tivra::data {

/// The layout of a store and the ordered steps that bring a store of any earlier layout to the
/// current one. A store keeps the version of its layout in its file (SQLite's `user_version`):
/// 0 for a file no step has run on (a new file, or one written before stores carried a version),
/// then the number of the last step that ran on it.
///
/// Bringing a store up to date runs every missing step, in order, in one transaction that also
/// sets the version: either the store is at the current version afterwards, or it is exactly as
/// it was. A store of a newer version than the steps reach (written by a later version of the
/// program) is never changed, nor taken down to this version.
class StoreSchema final {
public:
    /// Takes a store of version `version - 1` to `version`. The SQL may hold several statements;
    /// a step, once released, never changes: a later change of layout is a step of its own.
    struct Step {
        int version;
        QString sql;
    };

    /// The error domain of a store whose version is newer than the steps reach (code 1).
    static inline const QString errorDomain = QStringLiteral("StoreSchema");

    /// `steps` in order, numbered 1, 2, 3, … without a gap.
    explicit StoreSchema(QList<Step> steps);

    /// The layout of the notes store "tivra_notes_cd" (folders, notes and what belongs with them).
    static const StoreSchema& notes();

    /// The version the last step brings a store to.
    int currentVersion() const { return m_steps.isEmpty() ? 0 : m_steps.last().version; }

    /// Reads the version of the store open on `db`. False with `error` when it cannot be read.
    static bool versionOf(sqlite3* db, int* version, core::Error* error);

    /// Brings the store open on `db` to the current version (see the class). `stepsRun`, when
    /// given, gets how many steps ran (0 for a store already up to date). On a connection that
    /// cannot write (a file that is read-only), the missing steps are tried and undone: a store
    /// whose layout needs nothing written opens as it is, any other fails. False with `error` when
    /// the store is newer, or a step failed (the store is then as it was before).
    bool bringUpToDate(sqlite3* db, core::Error* error, int* stepsRun = nullptr) const;

    /// Fails with `error` when the store open on `db` is of a newer version than the steps reach;
    /// reads only.
    bool checkNotNewer(sqlite3* db, core::Error* error) const;

    /// Writes a copy of the store open on `db` beside `path`, as "NAME.update-failed-YYYYMMDD-HHMMSS"
    /// (readable by its owner only; never over an existing file): what a store whose update failed
    /// is kept as. Returns the copy's path.
    static core::Result<QString> keepCopy(sqlite3* db, const QString& path);

private:
    /// Says in `error` that the store of version `from` was left as it was; false.
    bool notBroughtUpToDate(int from, core::Error* error) const;

    QList<Step> m_steps;
};

} // namespace tivra::data
