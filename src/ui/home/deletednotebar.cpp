/*
 * Shows when the selected deleted note was deleted and offers to restore it or remove it for good.
 * The bar stores no note of its own: the message and both actions look up the selected note in the
 * shared state at the moment they run. Restoring takes one click, while removal goes through
 * askDeleteNow, which opens the confirmation, and then the confirm button, which calls
 * NoteActions. Changes to the selection or to the recently deleted list come back as signals that
 * rewrite the message.
 */
#include "ui/home/deletednotebar.h"

#include "app/notelibrary.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "data/imoportantfunctions.h"
#include "data/recentlydeleted.h"
#include "ui/common/popover.h"
#include "ui/home/noteactions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

DeletedNoteBar::DeletedNoteBar(app::StateValue& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_message(new QLabel(this)),
      m_restore(new QPushButton(QStringLiteral("Restore"), this)),
      m_deleteNow(new QPushButton(QStringLiteral("Delete Now"), this)),
      m_confirmation(new Popover(Popover::Kind::Interactive, this)),
      m_confirm(new QPushButton(QStringLiteral("Delete Now"))),
      m_cancel(new QPushButton(QStringLiteral("Cancel"))) {
    setObjectName(QStringLiteral("DeletedNoteBar"));
    // A QWidget subclass does not paint a style sheet background by itself. Without this attribute
    // the background and bottom border set in applyTheme would not appear.
    setAttribute(Qt::WA_StyledBackground);
    m_message->setObjectName(QStringLiteral("deletedNoteMessage"));
    m_message->setWordWrap(true);
    m_message->setFont(Theme::font(FontFace::Medium, 14));
    m_restore->setObjectName(QStringLiteral("restoreNoteButton"));
    m_deleteNow->setObjectName(QStringLiteral("deleteNowButton"));
    for (QPushButton* button : {m_restore, m_deleteNow}) {
        button->setFont(Theme::font(FontFace::Medium, 14));
        button->setCursor(Qt::PointingHandCursor);
    }
    m_restore->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(12);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_restore);
    layout->addWidget(m_deleteNow);

    // The state is checked again at click time, so a click that arrives when the selected note is
    // not a deleted one does nothing.
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (m_state.selectedNoteDeleted())
            NoteActions::restoreAndShow(m_state, m_state.selectedNotes().id);
    });
    // Removing for good cannot be undone: the user confirms it first.
    auto* question = new QWidget;
    auto* questionLayout = new QVBoxLayout(question);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(10);
    auto* text = new QLabel(QStringLiteral("Delete this note now? It cannot be restored afterwards."));
    text->setFont(Theme::font(FontFace::Regular, 14));
    text->setWordWrap(true);
    question->setFixedWidth(240);
    questionLayout->addWidget(text);
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    answers->addWidget(m_cancel);
    answers->addWidget(m_confirm);
    // The two answer buttons were created without a parent. Adding their row to questionLayout
    // makes `question` their parent, so they are destroyed together with it.
    questionLayout->addLayout(answers);
    m_confirm->setObjectName(QStringLiteral("confirmDeleteNowButton"));
    m_cancel->setObjectName(QStringLiteral("cancelDeleteNowButton"));
    m_confirmation->setContent(question, 12);
    connect(m_deleteNow, &QPushButton::clicked, this, &DeletedNoteBar::askDeleteNow);
    connect(m_cancel, &QPushButton::clicked, m_confirmation, &Popover::closeQuietly);
    // The question is closed first, then the state is checked again, because the selection may
    // have changed while the question was open. The id passed on is that of the note selected at
    // this click.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        m_confirmation->closeQuietly();
        if (m_state.selectedNoteDeleted())
            NoteActions::deleteNowAndClear(m_state, m_state.selectedNotes().id);
    });
    // The message depends on the selected note, on whether it counts as deleted and on the
    // library's list of deleted notes. Each can change without the others, so all three signals
    // lead to the same refresh.
    connect(&m_state, &app::StateValue::selectedNotesChanged, this, &DeletedNoteBar::updateMessage);
    connect(&m_state, &app::StateValue::selectedNoteDeletedChanged, this, &DeletedNoteBar::updateMessage);
    connect(&m_state.library(), &app::NoteLibrary::recentlyDeletedListChanged, this,
            &DeletedNoteBar::updateMessage);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &DeletedNoteBar::applyTheme);
    applyTheme();
    updateMessage();
}

void DeletedNoteBar::askDeleteNow() {
    if (m_state.selectedNoteDeleted())
        m_confirmation->showBelow(m_deleteNow);
}

// Finds the selected note in the recently deleted list by id and takes its date, stopping at the
// first match. If no entry matches, or the entry has an empty date, deletedDate stays empty and
// the text falls back to a sentence without a date. The sentence about the number of days kept is
// added in both cases.
void DeletedNoteBar::updateMessage() {
    QString deletedDate;
    for (const data::DeletedNote& deleted : m_state.library().recentlyDeletedList()) {
        if (deleted.note.id == m_state.selectedNotes().id) {
            deletedDate = deleted.deletedDate;
            break;
        }
    }
    const QString kept =
        QStringLiteral("Deleted notes are removed for good after %1 days. Restore it to edit it.")
            .arg(data::RecentlyDeleted::keepDays);
    m_message->setText(
        deletedDate.isEmpty()
            ? QStringLiteral("This note is in Recently Deleted. ") + kept
            : QStringLiteral("Deleted %1. ").arg(data::ImoportantFunctions::formatDate(deletedDate)) + kept);
}

// Rebuilds the whole style sheet from the colours in force, so it has to run again at each
// appearance change. The rules find their widgets by the object names given in the constructor;
// renaming one there silently drops its styling. The rules for a named button win over the general
// QPushButton rule because an id selector is more specific, which is how Restore gets the blue %4
// instead of the bar's background %1.
void DeletedNoteBar::applyTheme() {
    const QString blue = Theme::color(ColorAsset::systemBlue).name();
    setStyleSheet(
        QStringLiteral("#DeletedNoteBar { background: %1; border-bottom: 1px solid %2; }"
                       "#deletedNoteMessage { color: %3; }"
                       "QPushButton { padding: 5px 14px; border-radius: 6px; border: 1px solid %2; color: %3;"
                       " background: %1; }"
                       "QPushButton#restoreNoteButton { background: %4; color: %5; border-color: %4; }"
                       "QPushButton#confirmDeleteNowButton { background: #C62828; color: white;"
                       " border-color: #C62828; }")
            .arg(Theme::color(ColorAsset::darkbgcolor).name(), Theme::color(ColorAsset::gray).name(),
                 Theme::color(ColorAsset::textColorBlack).name(), blue,
                 Theme::color(ColorAsset::selectedText).name()));
}

} // namespace tivra::ui::home
