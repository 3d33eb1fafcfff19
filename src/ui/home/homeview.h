#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "data/note.h"

class QAction;
class QGraphicsBlurEffect;
class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;
class QSplitter;
class QStackedWidget;

namespace tivra::app {
class Connectivity;
}

namespace tivra::ui::home {

class HomeToolbar;
class NoteNamePrompt;
class MessagePopover;
class Popover;

/// The root view of the window: the toolbar above a stack of layers. At the back the main row
/// (sidebar, notes list, editor, settings panel), blurred while the first load runs or the
/// privacy prompt is up; above it the privacy prompt, the "Syncing in progress..." panel and the
/// lock screens. Creates notes from the add-note prompt, deletes the selected note, and writes
/// the previously selected note back whenever the selection moves to another note. Regions
/// built elsewhere plug into their slots; until then a placeholder stands in.
class HomeView final : public QWidget {
    Q_OBJECT
public:
    /// The lock configuration read from the settings when the view is made.
    struct LockConfiguration {
        bool lockState = false;     ///< `isLockOn`
        bool isDefaultLock = false; ///< `defaultMac`
        bool isPinLock = false;     ///< `pinMac`
        bool isPatternLock = false; ///< `patternMac`
    };

    /// How long "Note Deleted Successfully" stays.
    static constexpr int deleteMessageMs = 1000;
    /// How long the reason New Note made no note stays.
    static constexpr int newNoteMessageMs = 4000;
    /// Why New Note opens no prompt while the create-folder form is open.
    static inline const QString finishFolderFirstMessage =
        QStringLiteral("Finish creating the folder first, then make your note.");
    /// Why New Note opens no prompt while Recently Deleted is shown.
    static inline const QString noNoteInRecentlyDeletedMessage =
        QStringLiteral("New notes can't go in Recently Deleted. Choose Quick Notes or a folder first.");
    /// The smallest the window's content gets: room for the whole toolbar (with the formatting
    /// buttons), the gear and the sidebar's Recently Deleted on an 800 × 600 screen.
    static constexpr QSize smallestSize{760, 520};

    /// A home screen whose toolbar follows `connectivity`.
    explicit HomeView(app::Connectivity& connectivity, QWidget* parent = nullptr);
    /// The home screen of the shared connectivity.
    explicit HomeView(QWidget* parent = nullptr);
    ~HomeView() override;

    /// Region slots: each takes ownership of the widget and replaces the placeholder.
    void setSidebar(QWidget* sidebar);
    void setNotesList(QWidget* notesList);
    /// The editor screen; it shows the empty-state view itself while no note is selected.
    void setEditor(QWidget* editor);
    void setSettingsPanel(QWidget* settings);
    void setPrivacyPrompt(QWidget* prompt);
    void setPinLockScreen(QWidget* screen);
    void setPatternLockScreen(QWidget* screen);
    /// Toolbar slots.
    void setSearchField(QWidget* field);
    void setFormattingButtons(QWidget* buttons);
    /// The widget "Note Deleted Successfully" is shown under (the formatting toolbar's Delete button).
    void setDeleteButton(QWidget* button);

    /// The lock configuration read at creation.
    LockConfiguration lockConfiguration() const { return m_lock; }
    /// Whether system authentication succeeded in this process.
    bool isAuthenticated() const { return m_isAuthenticated; }
    /// Records the outcome of system authentication.
    void setAuthenticated(bool authenticated);
    /// When the system cannot authenticate, a configured system lock no longer blurs the window
    /// (the lock gate covers it another way or says why it cannot).
    void setSystemAuthenticationAvailable(bool available);

    /// What the add-note button and its shortcut do: opens the name prompt. While the sidebar is
    /// creating a folder or Recently Deleted is shown it says why it makes no note instead (in a
    /// message under the button); while the toolbar is reduced (locked) it does nothing.
    void openNewNotePrompt();
    /// Deletes the selected note (the Delete button); does nothing while no note is selected.
    void deleteSelectedNote();
    /// True while "Note Deleted Successfully" is shown.
    bool deleteSuccess() const { return m_deleteSuccess; }
    /// How long "Note Deleted Successfully" stays from now on (`deleteMessageMs` by default).
    void setDeleteMessageMs(int milliseconds) { m_deleteMessageMs = milliseconds; }

    /// True while only the logo and title are in the toolbar.
    bool isToolbarReduced() const;
    /// True while the main row is blurred (first load, privacy prompt).
    bool isMainRowBlurred() const;
    /// True while the whole stack is blurred for system authentication.
    bool isStackBlurred() const;
    /// True while a lock screen covers the window.
    bool isLockScreenPresent() const;
    /// True while the notes are locked away: a lock screen is present, system authentication is
    /// due, or the lock configured at launch has not been put up yet. Nothing behind the lock then
    /// takes input: the main row takes no clicks or keys, the toolbar is reduced and the window's
    /// shortcuts and menu actions (Quit aside) do nothing.
    bool isLocked() const;
    /// True once the notes have been reachable in this process: from the start without a lock,
    /// otherwise from the first unlock on (`unlocked` is emitted then).
    bool hasBeenUnlocked() const { return m_hasBeenUnlocked; }
    /// The lock gate has put up what the lock configured at launch asks for (the lock screens
    /// raised, system authentication requested): from now on `isLocked` follows those.
    void lockGateRan();
    /// True while the main row is hidden behind the lock's veil (the notes cannot be made out).
    bool isVeiled() const;

    HomeToolbar* toolbar() const { return m_toolbar; }
    NoteNamePrompt* notePrompt() const { return m_prompt; }
    Popover* notePromptPopover() const { return m_promptPopover; }
    MessagePopover* deleteMessagePopover() const { return m_deleteMessage; }
    /// The message under the add-note button that says why New Note made no note.
    MessagePopover* newNoteMessagePopover() const { return m_newNoteMessage; }
    QWidget* mainRow() const { return m_mainRow; }
    /// The three resizable columns: sidebar, notes list, editor.
    QSplitter* columns() const { return m_columns; }
    QWidget* syncingPanel() const { return m_syncingPanel; }
    QWidget* veil() const { return m_veil; }
    QWidget* sidebarRegion() const { return m_sidebar; }
    QWidget* notesListRegion() const { return m_notesList; }
    QWidget* editorRegion() const { return m_editor; }
    QWidget* settingsRegion() const { return m_settings; }
    QWidget* privacyLayer() const { return m_privacy; }
    QWidget* pinLockLayer() const { return m_pinLock; }
    QWidget* patternLockLayer() const { return m_patternLock; }
    QAction* newNoteAction() const { return m_newNoteAction; }
    QAction* findAction() const { return m_findAction; }
    QAction* settingsAction() const { return m_settingsAction; }

signals:
    void deleteSuccessChanged();
    /// `isLocked` changed.
    void lockedChanged(bool locked);
    /// The notes became reachable for the first time in this process (see `hasBeenUnlocked`).
    void unlocked();
    /// A note the user named in the prompt was stored and selected: the page takes the typing.
    void noteCreated();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayers();
    void buildActions();
    void connectState();
    void replaceRegion(QPointer<QWidget>& slot, QWidget* widget, QWidget* container);
    void createNote(const QString& name);
    void selectedNotesChanged();
    void setDeleteSuccess(bool shown);
    /// Shows under the add-note button why New Note makes no note, for `newNoteMessageMs`.
    void refuseNewNote(const QString& why);
    void toggleSettings();
    void focusSearch();
    void updateLayers();
    /// Tells whoever listens when the lock went up or down.
    void updateLocked();
    void updateToolbar();
    void updatePrompt();
    void updateSettingsPanel();
    void applyTheme();
    /// Gives the sidebar and the notes list the widths the user left them at (setting `columnWidths`).
    void restoreColumnWidths();
    /// How wide the settings panel opens in the window as it is now.
    int settingsPanelWidth() const;
    void keepColumnStretch();
    void saveColumnWidths();

    LockConfiguration m_lock;
    bool m_isAuthenticated = false;
    bool m_systemAuthenticationAvailable = true;
    /// A lock was configured at launch and the gate has not put it up yet.
    bool m_lockPending = false;
    bool m_lockedNow = false;
    bool m_hasBeenUnlocked = false;
    bool m_deleteSuccess = false;
    int m_deleteMessageMs = deleteMessageMs;
    data::Note m_shownNote;
    bool m_shownNoteDeleted = false;

    HomeToolbar* m_toolbar;
    QWidget* m_stack;
    QWidget* m_mainRow;
    QHBoxLayout* m_rowLayout;
    QSplitter* m_columns;
    bool m_columnWidthsRestored = false;
    QWidget* m_settingsHolder;
    QScrollArea* m_settingsScroll;
    QLabel* m_syncingPanel;
    QWidget* m_veil;
    QGraphicsBlurEffect* m_rowBlur;
    QGraphicsBlurEffect* m_stackBlur;
    QPropertyAnimation* m_settingsSlide;
    QStackedWidget* m_editorPlaceholder = nullptr;
    QLabel* m_editorNoteTitle = nullptr;
    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_notesList;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_settings;
    QPointer<QWidget> m_privacy;
    QPointer<QWidget> m_pinLock;
    QPointer<QWidget> m_patternLock;
    QPointer<QWidget> m_deleteButton;
    NoteNamePrompt* m_prompt;
    Popover* m_promptPopover;
    MessagePopover* m_deleteMessage;
    MessagePopover* m_newNoteMessage;
    int m_newNoteMessageGeneration = 0;
    app::Connectivity& m_connectivity;
    QAction* m_newNoteAction = nullptr;
    QAction* m_findAction = nullptr;
    QAction* m_settingsAction = nullptr;
};

} // namespace tivra::ui::home
