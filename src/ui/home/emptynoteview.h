#pragma once

#include <QWidget>

class QLabel;

namespace tivra::app {
class StateValue;
}

namespace tivra::ui::home {

/// What the editor area shows while no note is selected: a picture and two texts in a centred
/// column, no larger than the main screen's visible frame. With no note in the library it invites
/// the user to write the first one (`headline` and `detail`); once the library holds notes it
/// asks to pick one (`selectHeadline`, without the detail).
class EmptyNoteView final : public QWidget {
    Q_OBJECT
public:
    /// The heading's two lines while the library holds no note.
    static const QString headline;
    /// The smaller text under the heading while the library holds no note.
    static const QString detail;
    /// The heading while the library holds notes.
    static const QString selectHeadline;

    /// A view that follows whether `state`'s library holds notes; `state` must outlive it.
    explicit EmptyNoteView(const app::StateValue& state, QWidget* parent = nullptr);
    /// A view for a library without notes (it follows no state).
    explicit EmptyNoteView(QWidget* parent = nullptr);

    /// Shows the texts for a library that holds notes (true) or none (false).
    void setLibraryHasNotes(bool hasNotes);
    bool libraryHasNotes() const { return m_libraryHasNotes; }
    /// The heading as shown.
    QString headlineText() const;

private:
    void applyTheme();

    QLabel* m_picture;
    QLabel* m_headline;
    QLabel* m_detail;
    bool m_libraryHasNotes = false;
};

} // namespace tivra::ui::home
