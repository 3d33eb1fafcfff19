#include "ui/home/homeview.h"

#include "app/connectivity.h"
#include "app/notelibrary.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/foldermodel.h"
#include "ui/common/customheaderbutton.h"
#include "ui/common/messagepopover.h"
#include "ui/common/popover.h"
#include "ui/common/regionplaceholder.h"
#include "ui/home/emptynoteview.h"
#include "ui/home/hometoolbar.h"
#include "ui/home/noteactions.h"
#include "ui/home/notenameprompt.h"

#include <QAction>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::StateValue;
using app::Theme;

namespace {
constexpr int blurRadius = 10;
/// The blur while system authentication is due: at 10, a title under it keeps its shape.
constexpr int lockBlurRadius = 32;
constexpr int rowSpacing = 4;
constexpr int settingsSlideMs = 250;
/// The narrowest the editor column gets.
constexpr int editorMinimumWidth = 160;
/// How much of the main row the lock's veil hides (of 255).
constexpr int veilAlpha = 240;

QGraphicsBlurEffect* makeBlur(QWidget* target, int radius = blurRadius) {
    auto* blur = new QGraphicsBlurEffect(target);
    blur->setBlurRadius(radius);
    blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
    blur->setEnabled(false);
    target->setGraphicsEffect(blur);
    return blur;
}
} // namespace

HomeView::HomeView(QWidget* parent) : HomeView(app::Connectivity::shared(), parent) {}

HomeView::HomeView(app::Connectivity& connectivity, QWidget* parent)
    : QWidget(parent), m_toolbar(new HomeToolbar(this)), m_stack(new QWidget(this)),
      m_mainRow(new QWidget(m_stack)), m_rowLayout(new QHBoxLayout(m_mainRow)),
      m_columns(new QSplitter(Qt::Horizontal, m_mainRow)), m_settingsHolder(new QWidget(m_mainRow)),
      m_settingsScroll(new QScrollArea(m_settingsHolder)),
      m_syncingPanel(new QLabel(QStringLiteral("Syncing in progress..."), m_stack)),
      m_veil(new QWidget(this)), m_rowBlur(makeBlur(m_mainRow)),
      m_stackBlur(makeBlur(m_stack, lockBlurRadius)),
      m_settingsSlide(new QPropertyAnimation(m_settingsHolder, "maximumWidth", this)),
      m_prompt(new NoteNamePrompt), m_promptPopover(new Popover(Popover::Kind::Interactive, this)),
      m_deleteMessage(new MessagePopover(QStringLiteral("Note Deleted Successfully"), this)),
      m_newNoteMessage(new MessagePopover(QString(), this)), m_connectivity(connectivity) {
    setObjectName(QStringLiteral("HomeView"));
    setAutoFillBackground(true);
    // A still window while system authentication is due: smooth rather than fast.
    m_stackBlur->setBlurHints(QGraphicsBlurEffect::QualityHint);

    // The lock configuration counts from launch to launch: read it once, here.
    const auto& settings = core::Settings::shared();
    m_lock.lockState = settings.boolValue(core::SettingsKey::isLockOn);
    m_lock.isDefaultLock = settings.boolValue(core::SettingsKey::defaultMac);
    m_lock.isPinLock = settings.boolValue(core::SettingsKey::pinMac);
    m_lock.isPatternLock = settings.boolValue(core::SettingsKey::patternMac);
    // Locked from the first moment: nothing behind the lock is reachable before the gate puts
    // the lock screen up.
    m_lockPending = m_lock.lockState && (m_lock.isDefaultLock || m_lock.isPinLock || m_lock.isPatternLock);
    m_lockedNow = m_lockPending;
    m_hasBeenUnlocked = !m_lockPending;

    // Small enough for an 800 × 600 screen, whatever the screen: the content is laid out to fit it.
    const QSize screen = app::ScreenMetrics::visibleSize();
    setMinimumSize(smallestSize.boundedTo(screen));
    setMaximumSize(screen);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    // The veil lies over the whole stack in the same cell, outside its blur: blurred with the
    // stack, it would thin out at the edges and let what is under it show through there.
    auto* body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_stack, 0, 0);
    body->addWidget(m_veil, 0, 0);
    column->addLayout(body, 1);

    buildLayers();
    buildActions();

    m_promptPopover->setContent(m_prompt, 0);

    m_shownNote = StateValue::shared().selectedNotes();
    connectState();
    applyTheme();
    updateLayers();
    updateToolbar();
    updateSettingsPanel();
}

HomeView::~HomeView() = default;

void HomeView::buildLayers() {
    auto* layers = new QGridLayout(m_stack);
    layers->setContentsMargins(0, 0, 0, 0);

    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(rowSpacing);
    layers->addWidget(m_mainRow, 0, 0);
    // Over the main row while the notes are locked away: under a blur alone, note titles can
    // still be made out.
    m_veil->setObjectName(QStringLiteral("LockVeil"));
    m_veil->setAutoFillBackground(true);

    // Sidebar, notes list and editor, with a handle between each two that the user can drag.
    m_columns->setObjectName(QStringLiteral("HomeColumns"));
    m_columns->setChildrenCollapsible(false);
    m_columns->setHandleWidth(rowSpacing);
    m_rowLayout->addWidget(m_columns, 1);
    connect(m_columns, &QSplitter::splitterMoved, this, &HomeView::saveColumnWidths);

    m_sidebar = new RegionPlaceholder(QStringLiteral("Folders"), ColorAsset::darkbgcolor, m_columns);
    m_sidebar->setFixedWidth(240);
    m_columns->addWidget(m_sidebar);

    m_notesList = new RegionPlaceholder(QStringLiteral("Notes"), ColorAsset::darkbgcolor, m_columns);
    m_notesList->setFixedWidth(280);
    m_columns->addWidget(m_notesList);

    // Until the editor screen plugs in: the empty-state view, or the selected note's title.
    m_editorPlaceholder = new QStackedWidget(m_columns);
    m_editorPlaceholder->setObjectName(QStringLiteral("EditorPlaceholder"));
    m_editorPlaceholder->setAutoFillBackground(true);
    m_editorPlaceholder->addWidget(new EmptyNoteView(StateValue::shared(), m_editorPlaceholder));
    m_editorNoteTitle = new QLabel(m_editorPlaceholder);
    m_editorNoteTitle->setAlignment(Qt::AlignCenter);
    m_editorNoteTitle->setTextFormat(Qt::PlainText); // a note's title, as typed
    m_editorNoteTitle->setFont(Theme::font(FontFace::Bold, 24));
    m_editorPlaceholder->addWidget(m_editorNoteTitle);
    m_editor = m_editorPlaceholder;
    m_columns->addWidget(m_editor);
    keepColumnStretch();

    // The settings panel: at most a third of the screen's height wide, top-trailing.
    // In a window too short for the whole panel, the panel scrolls rather than squeezing its rows.
    auto* holder = new QVBoxLayout(m_settingsHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_settingsScroll->setObjectName(QStringLiteral("SettingsScroll"));
    m_settingsScroll->setFrameShape(QFrame::NoFrame);
    m_settingsScroll->setWidgetResizable(true);
    m_settingsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    holder->addWidget(m_settingsScroll);
    m_settings = new RegionPlaceholder(QStringLiteral("Settings"), ColorAsset::darkbgcolor, nullptr);
    m_settingsScroll->setWidget(m_settings);
    m_settingsHolder->setMaximumHeight(app::ScreenMetrics::height());
    m_settingsHolder->setMaximumWidth(0);
    m_settingsHolder->hide();
    m_rowLayout->addWidget(m_settingsHolder);
    m_settingsSlide->setDuration(settingsSlideMs);
    m_settingsSlide->setEasingCurve(QEasingCurve::OutCubic);
    // The panel is exactly as wide as the slide has got.
    connect(m_settingsSlide, &QPropertyAnimation::valueChanged, this,
            [this](const QVariant& value) { m_settingsHolder->setMinimumWidth(value.toInt()); });
    connect(m_settingsSlide, &QPropertyAnimation::finished, this, [this] {
        if (!StateValue::shared().isSettingOpen())
            m_settingsHolder->hide();
    });

    m_privacy = new RegionPlaceholder(QStringLiteral("Privacy Lock"), ColorAsset::darkbgcolormain, m_stack);
    layers->addWidget(m_privacy, 0, 0);

    m_syncingPanel->setObjectName(QStringLiteral("SyncingPanel"));
    m_syncingPanel->setFont(Theme::font(FontFace::Bold, 24));
    m_syncingPanel->setAlignment(Qt::AlignCenter);
    m_syncingPanel->setWordWrap(true);
    m_syncingPanel->setFixedSize(400, 300);
    layers->addWidget(m_syncingPanel, 0, 0, Qt::AlignCenter);

    m_pinLock = new RegionPlaceholder(QStringLiteral("PIN Lock"), ColorAsset::darkbgcolormain, m_stack);
    layers->addWidget(m_pinLock, 0, 0);
    m_patternLock =
        new RegionPlaceholder(QStringLiteral("Pattern Lock"), ColorAsset::darkbgcolormain, m_stack);
    layers->addWidget(m_patternLock, 0, 0);
}

void HomeView::buildActions() {
    m_newNoteAction = new QAction(QStringLiteral("New Note"), this);
    m_newNoteAction->setShortcut(QKeySequence::New);
    connect(m_newNoteAction, &QAction::triggered, this, &HomeView::openNewNotePrompt);

    m_findAction = new QAction(QStringLiteral("Find Note"), this);
    m_findAction->setShortcut(QKeySequence::Find);
    connect(m_findAction, &QAction::triggered, this, &HomeView::focusSearch);

    m_settingsAction = new QAction(QStringLiteral("Settings"), this);
    m_settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(m_settingsAction, &QAction::triggered, this, &HomeView::toggleSettings);

    for (QAction* action : {m_newNoteAction, m_findAction, m_settingsAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    connect(m_toolbar, &HomeToolbar::sidebarToggleRequested, this,
            [] { StateValue::shared().setIsDrawerOpen(!StateValue::shared().isDrawerOpen()); });
    connect(m_toolbar, &HomeToolbar::addNoteRequested, this, &HomeView::openNewNotePrompt);
    connect(m_toolbar, &HomeToolbar::settingsToggleRequested, this, &HomeView::toggleSettings);
    connect(m_prompt, &NoteNamePrompt::createRequested, this, &HomeView::createNote);
    connect(m_promptPopover, &Popover::dismissed, this,
            [] { StateValue::shared().setShowEnterNoteName(false); });
    connect(&m_connectivity, &app::Connectivity::isConnectedChanged, this,
            [this] { m_toolbar->setConnected(m_connectivity.isConnected()); });
    m_toolbar->setConnected(m_connectivity.isConnected());
}

void HomeView::connectState() {
    StateValue& state = StateValue::shared();
    for (auto signal :
         {&StateValue::isDrawerOpenChanged, &StateValue::selectedFolderChanged,
          &StateValue::askForPrivacyChanged, &StateValue::loginPinScreenShowChanged,
          &StateValue::loginPatternScreenShowChanged, &StateValue::defaultLockScreenShowChanged}) {
        connect(&state, signal, this, [this] {
            updateLayers();
            updateToolbar();
        });
    }
    connect(&state.library(), &app::NoteLibrary::isLoadingChanged, this, [this] {
        updateLayers();
        updateToolbar();
    });
    connect(&state, &StateValue::selectedNotesChanged, this, &HomeView::selectedNotesChanged);
    connect(&state, &StateValue::selectedNoteDeletedChanged, this, &HomeView::updateToolbar);
    connect(&state, &StateValue::isSettingOpenChanged, this, &HomeView::updateSettingsPanel);
    connect(&state, &StateValue::showEnterNoteNameChanged, this, &HomeView::updatePrompt);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &HomeView::applyTheme);
}

void HomeView::replaceRegion(QPointer<QWidget>& slot, QWidget* widget, QWidget* container) {
    if (!widget || slot == widget)
        return;
    QWidget* old = slot;
    if (container == m_columns) {
        const int index = m_columns->indexOf(old);
        if (index >= 0)
            m_columns->replaceWidget(index, widget);
        keepColumnStretch();
    } else if (container == m_settingsScroll) {
        m_settingsScroll->takeWidget();
        m_settingsScroll->setWidget(widget);
    } else if (auto* grid = qobject_cast<QGridLayout*>(container->layout())) {
        grid->replaceWidget(old, widget);
    } else if (container->layout()) {
        container->layout()->replaceWidget(old, widget);
    }
    if (container != m_columns && container != m_settingsScroll)
        widget->setParent(container);
    widget->show();
    slot = widget;
    if (old == m_editorPlaceholder) {
        m_editorPlaceholder = nullptr;
        m_editorNoteTitle = nullptr;
    }
    delete old;
    updateLayers();
}

void HomeView::setSidebar(QWidget* sidebar) {
    replaceRegion(m_sidebar, sidebar, m_columns);
}

void HomeView::setNotesList(QWidget* notesList) {
    replaceRegion(m_notesList, notesList, m_columns);
}

void HomeView::setEditor(QWidget* editor) {
    replaceRegion(m_editor, editor, m_columns);
}

void HomeView::setSettingsPanel(QWidget* settings) {
    replaceRegion(m_settings, settings, m_settingsScroll);
}

void HomeView::setPrivacyPrompt(QWidget* prompt) {
    replaceRegion(m_privacy, prompt, m_stack);
}

void HomeView::setPinLockScreen(QWidget* screen) {
    replaceRegion(m_pinLock, screen, m_stack);
}

void HomeView::setPatternLockScreen(QWidget* screen) {
    replaceRegion(m_patternLock, screen, m_stack);
}

void HomeView::setSearchField(QWidget* field) {
    m_toolbar->setSearchField(field);
}

void HomeView::setFormattingButtons(QWidget* buttons) {
    m_toolbar->setFormattingButtons(buttons);
}

void HomeView::setDeleteButton(QWidget* button) {
    m_deleteButton = button;
}

void HomeView::setAuthenticated(bool authenticated) {
    if (m_isAuthenticated == authenticated)
        return;
    m_isAuthenticated = authenticated;
    updateLayers();
    updateToolbar();
}

void HomeView::setSystemAuthenticationAvailable(bool available) {
    if (m_systemAuthenticationAvailable == available)
        return;
    m_systemAuthenticationAvailable = available;
    updateLayers();
    updateToolbar();
}

bool HomeView::isLocked() const {
    return m_lockPending || isLockScreenPresent() || isStackBlurred();
}

bool HomeView::isVeiled() const {
    return m_veil->isVisibleTo(const_cast<HomeView*>(this));
}

void HomeView::lockGateRan() {
    if (!m_lockPending)
        return;
    m_lockPending = false;
    updateLayers();
    updateToolbar();
}

void HomeView::updateLocked() {
    const bool locked = isLocked();
    if (locked != m_lockedNow) {
        m_lockedNow = locked;
        emit lockedChanged(locked);
    }
    if (!locked && !m_hasBeenUnlocked) {
        m_hasBeenUnlocked = true;
        emit unlocked();
    }
}

bool HomeView::isLockScreenPresent() const {
    const StateValue& state = StateValue::shared();
    return m_lock.lockState && (state.loginPinScreenShow() || state.loginPatternScreenShow());
}

bool HomeView::isStackBlurred() const {
    return (m_lock.isDefaultLock && m_lock.lockState && !m_isAuthenticated &&
            m_systemAuthenticationAvailable) ||
           StateValue::shared().defaultLockScreenShow();
}

bool HomeView::isMainRowBlurred() const {
    const StateValue& state = StateValue::shared();
    return state.library().isLoading() || state.askForPrivacy();
}

bool HomeView::isToolbarReduced() const {
    return StateValue::shared().askForPrivacy() || isLocked();
}

void HomeView::updateLayers() {
    const StateValue& state = StateValue::shared();
    m_sidebar->setVisible(state.isDrawerOpen());
    m_notesList->setVisible(!state.selectedFolder().id.isEmpty());
    m_rowBlur->setEnabled(isMainRowBlurred());
    // While the notes are locked and no lock screen covers them (before the gate has put the lock
    // up, or while system authentication is due); it takes the clicks meant for the notes.
    m_veil->setVisible(isLocked() && !isLockScreenPresent());
    m_veil->raise();
    m_privacy->setVisible(state.askForPrivacy());
    m_syncingPanel->setVisible(state.library().isLoading());
    m_pinLock->setVisible(m_lock.lockState && state.loginPinScreenShow());
    m_patternLock->setVisible(m_lock.lockState && state.loginPatternScreenShow());
    m_stackBlur->setEnabled(isStackBlurred());
    m_mainRow->setEnabled(!isLocked());

    // Back to front: main row, privacy prompt, syncing panel, PIN lock, pattern lock.
    for (QWidget* layer : {m_mainRow, m_privacy.data(), static_cast<QWidget*>(m_syncingPanel),
                           m_pinLock.data(), m_patternLock.data()})
        layer->raise();
    updateLocked();

    if (m_editorPlaceholder) {
        const data::Note& note = state.selectedNotes();
        m_editorNoteTitle->setText(note.title);
        m_editorPlaceholder->setCurrentIndex(note.id.isEmpty() ? 0 : 1);
    }
}

void HomeView::updateToolbar() {
    m_toolbar->setReduced(isToolbarReduced());
    // A note from Recently Deleted takes no formatting: its bar offers what can be done with it.
    m_toolbar->setNoteSelected(!StateValue::shared().selectedNotes().id.isEmpty() &&
                               !StateValue::shared().selectedNoteDeleted());
    const bool reduced = isToolbarReduced();
    m_newNoteAction->setEnabled(!reduced);
    m_findAction->setEnabled(!reduced);
    m_settingsAction->setEnabled(!reduced);
    updatePrompt();
}

void HomeView::updatePrompt() {
    const bool open = StateValue::shared().showEnterNoteName() && !isToolbarReduced() && isVisible();
    if (open && !m_promptPopover->isVisible()) {
        m_promptPopover->showBelow(m_toolbar->addNoteButton());
        m_prompt->focusName();
    } else if (!open) {
        m_promptPopover->closeQuietly();
    }
}

void HomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_columnWidthsRestored) {
        // Once the regions are plugged in and the window is laid out at its size.
        m_columnWidthsRestored = true;
        QTimer::singleShot(0, this, &HomeView::restoreColumnWidths);
    }
    updatePrompt();
}

void HomeView::keepColumnStretch() {
    // The editor takes what the window gains or loses (the settings panel sliding in included);
    // the sidebar and the notes list keep their widths. Set again for each region plugged in.
    for (int index = 0; index < m_columns->count(); ++index)
        m_columns->setStretchFactor(index, index == 2 ? 1 : 0);
    // The editor narrows further than its empty-state picture before the other columns are
    // squeezed: all three and the settings panel fit the smallest window.
    if (QWidget* editor = m_columns->widget(2))
        editor->setMinimumWidth(editorMinimumWidth);
}

void HomeView::restoreColumnWidths() {
    const QStringList stored =
        core::Settings::shared().textValue(core::SettingsKey::columnWidths).split(QLatin1Char(','));
    if (stored.size() != 2)
        return;
    bool sidebarRead = false, notesRead = false;
    const int sidebar = stored.at(0).toInt(&sidebarRead);
    const int notes = stored.at(1).toInt(&notesRead);
    if (!sidebarRead || !notesRead || sidebar <= 0 || notes <= 0)
        return;
    // Kept within what each column allows; the editor takes the rest (sizes adding up to more
    // than the room would all be scaled down).
    const int total = m_columns->width() - 2 * m_columns->handleWidth();
    const int sidebarWidth = qBound(m_sidebar->minimumWidth(), sidebar, m_sidebar->maximumWidth());
    const int notesWidth = qBound(m_notesList->minimumWidth(), notes, m_notesList->maximumWidth());
    m_columns->setSizes({sidebarWidth, notesWidth, qMax(0, total - sidebarWidth - notesWidth)});
}

void HomeView::saveColumnWidths() {
    const QList<int> sizes = m_columns->sizes();
    if (sizes.size() < 2)
        return;
    // A hidden column reports 0: its last width stays stored.
    QStringList stored =
        core::Settings::shared().textValue(core::SettingsKey::columnWidths).split(QLatin1Char(','));
    if (stored.size() != 2)
        stored = {QString::number(m_sidebar->width()), QString::number(m_notesList->width())};
    for (int i = 0; i < 2; ++i)
        if (sizes.at(i) > 0)
            stored[i] = QString::number(sizes.at(i));
    core::Settings::shared().setValue(core::SettingsKey::columnWidths, stored.join(QLatin1Char(',')));
}

void HomeView::openNewNotePrompt() {
    StateValue& state = StateValue::shared();
    // Locked: nothing behind the lock answers (the button is not even shown).
    if (isToolbarReduced())
        return;
    if (state.folderSelected() == data::createFolderMarker)
        return refuseNewNote(finishFolderFirstMessage);
    // Notes are not made in Recently Deleted.
    if (state.isRecentlyDeletedShown())
        return refuseNewNote(noNoteInRecentlyDeletedMessage);
    m_newNoteMessage->closeQuietly();
    state.setShowEnterNoteName(true);
}

void HomeView::refuseNewNote(const QString& why) {
    m_newNoteMessage->setText(why);
    if (isVisible())
        m_newNoteMessage->showBelow(m_toolbar->addNoteButton());
    const int generation = ++m_newNoteMessageGeneration;
    QPointer<HomeView> self(this);
    core::performOnMainAfter(newNoteMessageMs, [self, generation] {
        if (self && self->m_newNoteMessageGeneration == generation)
            self->m_newNoteMessage->closeQuietly();
    });
}

void HomeView::createNote(const QString& name) {
    StateValue& state = StateValue::shared();
    // A note is never made in Recently Deleted, nor in a folder that is gone: Quick Notes takes it.
    QString folderId = state.isRecentlyDeletedShown() ? QString() : state.selectedFolder().id;
    if (state.isGoneFolder(folderId))
        folderId = data::quickNotesFolderId;
    const data::Note note = NoteActions::makeNote(name, folderId, core::Settings::shared().userID());
    const bool inFolder = !folderId.isEmpty();
    QPointer<HomeView> self(this);
    NoteActions::create(note, [self, note, inFolder](const std::optional<data::Note>& stored) {
        if (!self || !stored)
            return;
        StateValue& state = StateValue::shared();
        self->m_prompt->setNewNoteName(QString());
        if (stored->folderId != note.folderId) {
            // Its folder went while the note was being made: the list turns to Quick Notes, where
            // the note is.
            state.setFolderSelected(data::quickNotesFolderId);
            state.setSelectedFolder(data::FolderModel::quickNotes(core::Settings::shared().userID()));
        }
        state.setSelectedNotes(*stored);
        if (inFolder)
            state.setCurrentSelectedNote(stored->id);
        state.setShowEnterNoteName(false);
        emit self->noteCreated();
    });
}

void HomeView::selectedNotesChanged() {
    const data::Note old = m_shownNote;
    const bool oldDeleted = m_shownNoteDeleted;
    const data::Note& now = StateValue::shared().selectedNotes();
    m_shownNote = now;
    m_shownNoteDeleted = StateValue::shared().selectedNoteDeleted();
    updateLayers();
    updateToolbar();
    // A note from Recently Deleted is never written back.
    if (old.id == now.id || old.content.isEmpty() || oldDeleted)
        return;
    data::Note written = old;
    written.userId = core::Settings::shared().userID();
    NoteActions::writeBack(written);
}

void HomeView::deleteSelectedNote() {
    const data::Note note = StateValue::shared().selectedNotes();
    if (note.id.isEmpty() || isLocked())
        return;
    QPointer<HomeView> self(this);
    NoteActions::remove(note, [self](bool succeeded) {
        if (!self || !succeeded)
            return;
        self->setDeleteSuccess(true);
        StateValue::shared().setSelectedNotes(data::Note{});
        core::performOnMainAfter(self->m_deleteMessageMs, [self] {
            if (self)
                self->setDeleteSuccess(false);
        });
    });
}

void HomeView::setDeleteSuccess(bool shown) {
    if (m_deleteSuccess == shown)
        return;
    m_deleteSuccess = shown;
    if (shown) {
        QWidget* anchor = m_deleteButton ? m_deleteButton.data() : m_toolbar->settingsButton();
        if (isVisible())
            m_deleteMessage->showBelow(anchor);
    } else {
        m_deleteMessage->closeQuietly();
    }
    emit deleteSuccessChanged();
}

void HomeView::toggleSettings() {
    if (isToolbarReduced())
        return;
    StateValue::shared().setIsSettingOpen(!StateValue::shared().isSettingOpen());
}

void HomeView::updateSettingsPanel() {
    const bool open = StateValue::shared().isSettingOpen();
    const int width = settingsPanelWidth();
    m_settingsSlide->stop();
    if (open) {
        m_settingsHolder->show();
        m_settingsSlide->setStartValue(m_settingsHolder->maximumWidth());
        m_settingsSlide->setEndValue(width);
    } else {
        m_settingsSlide->setStartValue(qMin(m_settingsHolder->maximumWidth(), width));
        m_settingsHolder->setMinimumWidth(0);
        m_settingsSlide->setEndValue(0);
    }
    if (isVisible()) {
        m_settingsSlide->start();
    } else {
        m_settingsHolder->setMinimumWidth(open ? width : 0);
        m_settingsHolder->setMaximumWidth(open ? width : 0);
        m_settingsHolder->setVisible(open);
    }
}

int HomeView::settingsPanelWidth() const {
    // A third of the screen's height, less when the window is too narrow for it beside the
    // columns at their narrowest (never narrower than the panel's own content).
    const int room = width() - m_columns->minimumSizeHint().width() - rowSpacing;
    const int floor = m_settings ? m_settings->minimumSizeHint().width() : 0;
    return qMax(floor, qMin(app::ScreenMetrics::height() / 3, room));
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (StateValue::shared().isSettingOpen() && m_settingsSlide->state() != QAbstractAnimation::Running) {
        const int panel = settingsPanelWidth();
        m_settingsHolder->setMinimumWidth(panel);
        m_settingsHolder->setMaximumWidth(panel);
    }
}

void HomeView::focusSearch() {
    QWidget* field = m_toolbar->searchField();
    if (isToolbarReduced() || !field)
        return;
    field->setFocus(Qt::ShortcutFocusReason);
}

void HomeView::applyTheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolormain));
    setPalette(palette);
    // Nearly opaque: what shows through is colour, never a shape that can be read.
    QPalette veil = m_veil->palette();
    QColor veilColor = Theme::color(ColorAsset::darkbgcolormain);
    veilColor.setAlpha(veilAlpha);
    veil.setColor(QPalette::Window, veilColor);
    m_veil->setPalette(veil);
    if (m_editorPlaceholder) {
        QPalette editor = m_editorPlaceholder->palette();
        editor.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolormain));
        editor.setColor(QPalette::WindowText, Theme::color(ColorAsset::textColorBlack));
        m_editorPlaceholder->setPalette(editor);
    }
    // The syncing panel: light text on the text colour, so it stands out in both appearances.
    m_syncingPanel->setStyleSheet(QStringLiteral("QLabel#SyncingPanel { background: %1; color: %2; "
                                                 "border-radius: 15px; padding: 30px; }")
                                      .arg(Theme::color(ColorAsset::textColorBlack).name(),
                                           Theme::color(ColorAsset::darkbgcolor).name()));
}

} // namespace tivra::ui::home
