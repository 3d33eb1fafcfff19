#pragma once

#include "core/error.h"

#include <QObject>
#include <QString>

namespace tivra::app {

/// Whether what the user changes reaches the store, as the window tells it: one text naming the
/// problem (empty while everything is saved) and its change signal. Those who write for the user
/// report here: the editor's unsaved notes, the outcome of an action (a new note or folder, a
/// rename, a delete), and damage found in the open store. The text names the gravest problem:
/// damage, then unsaved note text, then the last failed action. Main thread.
class SaveStatus final : public QObject {
    Q_OBJECT
public:
    /// The one the window shows.
    static SaveStatus& shared();
    explicit SaveStatus(QObject* parent = nullptr);

    /// The text of `count` notes is kept in memory only, the last save having failed with
    /// `error`; 0 once every note's text is stored.
    void setUnsavedNotes(int count, const core::Error& error = {});
    /// The action the user asked for (`what`, e.g. "The new folder") was not saved.
    void actionFailed(const QString& what, const core::Error& error);
    /// An action was saved: an earlier action's failure is no longer worth showing.
    void actionSucceeded();
    /// The open store was found damaged: nothing more is written to it in this run.
    void storeDamaged(const core::Error& error);

    /// False while changes cannot reach the store at all in this run (it was opened read-only, or
    /// found damaged): the editor then takes no typing rather than keep text it can never save.
    bool isStoreWritable() const;

    /// What the window shows; empty while there is nothing to say.
    QString problem() const;
    /// The number of notes whose text is kept in memory only.
    int unsavedNotes() const { return m_unsaved; }

signals:
    /// `problem()` changed.
    void problemChanged(const QString& problem);
    /// `isStoreWritable()` changed.
    void storeWritableChanged();

private:
    void update();

    int m_unsaved = 0;
    QString m_unsavedText;
    QString m_actionText;
    QString m_damageText;
    QString m_shown;
};

} // namespace tivra::app
