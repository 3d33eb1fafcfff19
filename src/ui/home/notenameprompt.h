#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tivra::ui::home {

class MessagePopover;

/// The add-note prompt's content: a heading, the "Note Name" field and the "Create" button.
/// A rejected name shows "Please enter the note name" under the button; every rejected press
/// hides it again `validationMessageMs` later on its own, none cancelling another. An accepted
/// name is handed on through `createRequested`; the prompt itself creates nothing.
class NoteNamePrompt final : public QWidget {
    Q_OBJECT
public:
    /// How long the validation message stays after a rejected press.
    static constexpr int validationMessageMs = 4000;

    explicit NoteNamePrompt(QWidget* parent = nullptr);

    /// True when `name` may become a note: not empty and not starting with white space.
    static bool isAcceptableName(const QString& name);

    /// What the field holds (`newNoteName`).
    QString newNoteName() const;
    /// Replaces what the field holds.
    void setNewNoteName(const QString& name);
    /// True while the validation message is shown (`noteNameValidation`).
    bool noteNameValidation() const { return m_noteNameValidation; }
    /// Presses "Create": validates the name and either shows the message or asks for the note.
    void pressCreate();
    /// Gives the name field keyboard focus.
    void focusName();
    /// How long the validation message stays from now on (`validationMessageMs` by default).
    void setValidationMessageMs(int milliseconds) { m_validationMessageMs = milliseconds; }

    QLineEdit* nameField() const { return m_name; }
    QPushButton* createButton() const { return m_create; }
    MessagePopover* validationPopover() const { return m_validation; }

signals:
    /// An accepted name, exactly as typed.
    void createRequested(const QString& name);
    void noteNameValidationChanged();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void setNoteNameValidation(bool shown);
    void applyTheme();

    QLabel* m_heading;
    QLineEdit* m_name;
    QPushButton* m_create;
    MessagePopover* m_validation;
    bool m_noteNameValidation = false;
    int m_validationMessageMs = validationMessageMs;
};

} // namespace tivra::ui::home
