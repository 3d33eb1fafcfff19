#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tivra::ui::home {

class CustomHeaderButton;

/// The window toolbar of the home screen. Leading: the app picture and, while no note is
/// selected, the product name; then the sidebar button, the add-note button and the search
/// field's slot. Trailing: the formatting buttons' slot (only while a note is selected), the
/// settings button and the connectivity indicator. When reduced, only the picture and the name
/// remain. The toolbar decides nothing itself: it reports presses and shows what it is told.
class HomeToolbar final : public QWidget {
    Q_OBJECT
public:
    /// The connectivity indicator's tooltip while the network is reachable.
    static inline const QString networkConnectedTip = QStringLiteral("Network: connected");
    /// The connectivity indicator's tooltip while it is not.
    static inline const QString networkOfflineTip = QStringLiteral("Network: offline");

    explicit HomeToolbar(QWidget* parent = nullptr);

    /// Puts the note search field (or nothing) into its slot; the toolbar takes ownership.
    void setSearchField(QWidget* field);
    QWidget* searchField() const { return m_searchField; }
    /// Puts the formatting buttons (or nothing) into their slot; the toolbar takes ownership.
    void setFormattingButtons(QWidget* buttons);
    QWidget* formattingButtons() const { return m_formattingButtons; }

    /// Shows only the picture and the name while true.
    void setReduced(bool reduced);
    bool isReduced() const { return m_reduced; }
    /// Hides the product name and shows the formatting buttons while a note is selected.
    void setNoteSelected(bool selected);
    /// Shows the connectivity indicator's state: whether the network is reachable.
    void setConnected(bool connected);
    bool isConnectedShown() const { return m_connected; }

    CustomHeaderButton* sidebarButton() const { return m_sidebarButton; }
    CustomHeaderButton* addNoteButton() const { return m_addNoteButton; }
    CustomHeaderButton* settingsButton() const { return m_settingsButton; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* connectivityIcon() const { return m_connectivityIcon; }
    QLabel* connectivityDot() const { return m_connectivityDot; }
    /// The trailing group (formatting slot, settings, indicator).
    QWidget* trailingGroup() const { return m_trailing; }
    /// The leading group that reduction hides (sidebar, add note, search).
    QWidget* leadingGroup() const { return m_leading; }

signals:
    void sidebarToggleRequested();
    void addNoteRequested();
    void settingsToggleRequested();

private:
    void applyTheme();
    void updateVisibility();

    QLabel* m_logo;
    QLabel* m_title;
    QWidget* m_leading;
    QWidget* m_trailing;
    QHBoxLayout* m_searchSlot;
    QHBoxLayout* m_formattingSlot;
    QWidget* m_formattingHolder;
    CustomHeaderButton* m_sidebarButton;
    CustomHeaderButton* m_addNoteButton;
    CustomHeaderButton* m_settingsButton;
    QLabel* m_connectivityIcon;
    QLabel* m_connectivityDot;
    QPointer<QWidget> m_searchField;
    QPointer<QWidget> m_formattingButtons;
    bool m_reduced = false;
    bool m_noteSelected = false;
    bool m_connected = false;
};

} // namespace tivra::ui::home
