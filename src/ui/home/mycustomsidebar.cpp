#include "ui/home/mycustomsidebar.h"

#include "app/notelibrary.h"
#include "app/savestatus.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/folderlsmanager.h"
#include "data/foldername.h"
#include "data/newrecord.h"
#include "data/pendingchanges.h"
#include "data/recentlydeleted.h"
#include "ui/home/createfolderform.h"
#include "ui/home/logcategories.h"
#include "ui/home/renamefolderform.h"
#include "ui/home/splitviewbutton.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

namespace {
constexpr int columnWidth = 300;
constexpr int headingSize = 14;
const QString quickNotesImage = QStringLiteral("IconAllNotes");
const QString createFolderImage = QStringLiteral("iconPlusBlack");
const QString folderImage = QStringLiteral("IconFolder");
const QString editImage = QStringLiteral("editButton");
const QString recentlyDeletedImage = QStringLiteral("IconDelete");

/// A folder write's completion: a failure is shown to the user as the failure of `what`.
core::Completion<bool> reportedAs(const QString& what) {
    return [what](const core::Result<bool>& result) {
        if (result.isSuccess())
            return app::SaveStatus::shared().actionSucceeded();
        core::Log::warning(lcHome(), QStringLiteral("MyCustomSideBar"),
                           QStringLiteral("Folder change failed: ") + result.error().localizedDescription());
        app::SaveStatus::shared().actionFailed(what, result.error());
    };
}
} // namespace

MyCustomSideBar::MyCustomSideBar(QWidget* parent) : MyCustomSideBar(app::StateValue::shared(), parent) {}

MyCustomSideBar::MyCustomSideBar(app::StateValue& state, QWidget* parent)
    : QWidget(parent), m_state(state),
      m_quickNotes(new SplitViewButton(quickNotesImage, data::quickNotesFolderName, {}, this)),
      m_createFolder(new SplitViewButton(createFolderImage, QStringLiteral("Create Folder"), {}, this)),
      m_recentlyDeleted(
          new SplitViewButton(recentlyDeletedImage, QStringLiteral("Recently Deleted"), {}, this)),
      m_heading(new QLabel(this)), m_scroll(new QScrollArea(this)), m_rowsHost(new QWidget) {
    setObjectName(QStringLiteral("MyCustomSideBar"));
    setMaximumWidth(columnWidth);
    setAutoFillBackground(true);

    m_quickNotes->setObjectName(QStringLiteral("quickNotesRow"));
    m_createFolder->setObjectName(QStringLiteral("createFolderRow"));
    m_quickNotes->setAction([this] { quickNotesClicked(); });
    m_createFolder->setAction([this] { createFolderClicked(); });
    m_recentlyDeleted->setObjectName(QStringLiteral("recentlyDeletedRow"));
    m_recentlyDeleted->setAction([this] { recentlyDeletedClicked(); });
    m_recentlyDeleted->setToolTip(
        QStringLiteral("Deleted notes are kept here for %1 days.").arg(data::RecentlyDeleted::keepDays));

    m_heading->setObjectName(QStringLiteral("folderHeading"));
    m_heading->setFont(Theme::font(FontFace::Medium, headingSize));

    // The rows stand one under the other on a surface as high as all of them; only those on
    // screen are placed on it (placeRows).
    m_rowsHost->setObjectName(QStringLiteral("folderRows"));
    m_scroll->setWidget(m_rowsHost);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        placeRows();
        moveHoverToPointer();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_quickNotes);
    layout->addWidget(m_createFolder);
    layout->addWidget(m_heading);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_recentlyDeleted);

    connect(&m_state.library(), &app::NoteLibrary::folderListChanged, this, [this] {
        syncRows();
        showCounts();
        updateColors();
        // A new folder is the newest: bring the top of the list into view.
        if (!m_state.library().folderList().isEmpty())
            m_scroll->verticalScrollBar()->setValue(0);
        focusCreatedRow();
    });
    connect(&m_state.library(), &app::NoteLibrary::notesListChanged, this, [this] {
        if (!m_state.library().notesReplacedInPlace())
            showCounts(); // notes replaced in place (a saved content) keep their folders
    });
    connect(&m_state.library(), &app::NoteLibrary::recentlyDeletedListChanged, this,
            &MyCustomSideBar::showCounts);
    connect(&data::PendingChanges::shared(), &data::PendingChanges::changeRefused, this,
            &MyCustomSideBar::markRefusedRows);
    connect(&m_state, &app::StateValue::folderSelectedChanged, this, &MyCustomSideBar::updateColors);
    // A folder selected from elsewhere (a search result) is brought into view.
    connect(&m_state, &app::StateValue::folderSelectedChanged, this, [this] {
        const std::optional<QString>& selected = m_state.folderSelected();
        if (selected && m_keyIndex.contains(*selected))
            scrollToFolderRow(m_keyIndex.value(*selected));
    });
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &MyCustomSideBar::applyTheme);
    syncRows();
    showCounts();
    applyTheme();
}

void MyCustomSideBar::applyTheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorAsset::darkbgcolor));
    palette.setColor(QPalette::Base, Theme::color(ColorAsset::darkbgcolor));
    palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::textColorBlack));
    setPalette(palette);
    QPalette heading = m_heading->palette();
    heading.setColor(QPalette::WindowText, Theme::color(ColorAsset::gray));
    m_heading->setPalette(heading);
    updateColors();
}

data::FolderModel MyCustomSideBar::quickNotesRecord() const {
    return data::FolderModel::quickNotes(core::Settings::shared().userID());
}

QString MyCustomSideBar::headingText() const {
    return m_heading->text();
}

QSize MyCustomSideBar::sizeHint() const {
    // The whole column where the window has room; folder names elide when it has less.
    return QSize(columnWidth, QWidget::sizeHint().height());
}

void MyCustomSideBar::updateMinimumWidth() {
    // Never narrower than the built-in rows with their labels in full and their counts.
    const QMargins margins = layout()->contentsMargins();
    const int rows = std::max({m_quickNotes->sizeHint().width(), m_createFolder->sizeHint().width(),
                               m_recentlyDeleted->sizeHint().width()});
    setMinimumWidth(std::min(columnWidth, rows + margins.left() + margins.right()));
}

void MyCustomSideBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the sidebar is brought on screen (the window's sidebar button) the notes list goes
    // back to Quick Notes, while the highlighted row (folderSelected) stays as it was. Restoring
    // the minimised window shows it again spontaneously: that leaves the selection alone.
    if (!event->spontaneous())
        m_state.setSelectedFolder(quickNotesRecord());
}

bool MyCustomSideBar::eventFilter(QObject* watched, QEvent* event) {
    // Another width or another height on screen: other rows, or the same ones wider.
    if ((watched == m_rowsHost || watched == m_scroll->viewport()) && event->type() == QEvent::Resize)
        placeRows();
    return QWidget::eventFilter(watched, event);
}

void MyCustomSideBar::quickNotesClicked() {
    m_state.setSelectedFolder(quickNotesRecord());
    m_state.setFolderSelected(data::quickNotesFolderId);
    m_state.setSelectedNotes(data::Note());
    m_state.setShowEnterNoteName(true);
}

void MyCustomSideBar::folderClicked(const data::FolderModel& folder) {
    m_state.setFolderSelected(folder.id);
    m_state.setSelectedFolder(folder);
    m_state.setSelectedNotes(data::Note());
}

void MyCustomSideBar::recentlyDeletedClicked() {
    m_state.setFolderSelected(data::recentlyDeletedFolderId);
    m_state.setSelectedFolder(data::FolderModel{data::recentlyDeletedFolderId,
                                                core::Settings::shared().userID(),
                                                QStringLiteral("Recently Deleted"), QString()});
    m_state.setSelectedNotes(data::Note());
}

void MyCustomSideBar::createFolderClicked() {
    if (m_isButtonDisabled)
        return;
    // The highlight moves to Create Folder while its form is open, and back when it closes.
    if (m_state.folderSelected() != data::createFolderMarker)
        m_selectedBeforeCreate = m_state.folderSelected();
    m_state.setFolderSelected(data::createFolderMarker);
    m_isButtonDisabled = true;
    m_createFolder->setClickEnabled(false);
    setCreateFolderOpen(true);
    m_state.setSelectedNotes(data::Note());
    QTimer::singleShot(m_createGuardMilliseconds, this, [this] {
        m_isButtonDisabled = false;
        m_createFolder->setClickEnabled(true);
        core::Log::line(lcHome(), QStringLiteral("MyCustomSideBar"),
                        QStringLiteral("isButtonDisabled >>> false"));
    });
}

void MyCustomSideBar::setCreateFolderOpen(bool open) {
    if (m_createFolderOpen == open)
        return;
    m_createFolderOpen = open;
    if (open) {
        if (!m_form) {
            m_form = new CreateFolderForm(this);
            connect(m_form, &CreateFolderForm::dismissed, this, [this] { setCreateFolderOpen(false); });
            connect(m_form, &CreateFolderForm::createClicked, this, &MyCustomSideBar::createFolder);
        }
        m_form->showBelow(m_createFolder);
        m_form->field()->setFocus();
    } else {
        if (m_form)
            m_form->closeQuietly();
        restoreSelectionAfterCreate();
        // The keys typed next go to the sidebar, never to the first button of the window (the
        // toolbar's sidebar button, which a space would press): to the Create Folder row until
        // the new folder's row is there.
        m_createFolder->mainButton()->setFocus(Qt::OtherFocusReason);
    }
}

void MyCustomSideBar::focusCreatedRow() {
    if (m_createdId.isEmpty() || !m_keyIndex.contains(m_createdId))
        return;
    SplitViewButton* row = scrollToFolderRow(m_keyIndex.value(m_createdId));
    m_createdId.clear();
    if (row)
        row->mainButton()->setFocus(Qt::OtherFocusReason);
}

void MyCustomSideBar::restoreSelectionAfterCreate() {
    // Left on "create_folder", nothing would be selected and New Note could not file a note: the
    // row selected before the form opened is selected again (Quick Notes, should it be gone).
    if (m_state.folderSelected() != data::createFolderMarker)
        return;
    std::optional<QString> before = std::exchange(m_selectedBeforeCreate, data::quickNotesFolderId);
    if (!before || m_state.isGoneFolder(*before))
        before = data::quickNotesFolderId;
    m_state.setFolderSelected(before);
}

void MyCustomSideBar::createFolder() {
    // A name with nothing to show (empty, spaces, control characters) makes no folder.
    if (const std::optional<QString> name = data::FolderName::accepted(m_form->field()->text())) {
        const data::FolderModel folder{data::NewRecord::identifier(), core::Settings::shared().userID(),
                                       *name, data::NewRecord::folderDate()};
        m_createdId = folder.id; // its row takes the focus when it comes
        core::performOnMain([folder] {
            data::FolderLSManager::shared().addFolder(folder, true, reportedAs(tr("The new folder")));
        });
    }
    m_form->field()->clear();
    setCreateFolderOpen(false);
}

void MyCustomSideBar::renameFolder(const data::FolderModel& folder, const QString& typed) {
    // A name with nothing to show leaves the folder as it is, as no name would.
    const std::optional<QString> name = data::FolderName::accepted(typed);
    if (!name)
        return;
    const data::FolderModel renamed{folder.id, core::Settings::shared().userID(), *name, folder.createdDate};
    core::performOnMain([renamed] {
        data::FolderLSManager::shared().updateFolder(renamed, true, reportedAs(tr("The folder's new name")));
    });
}

void MyCustomSideBar::deleteFolder(const data::FolderModel& folder) {
    core::performOnMain([folder] {
        data::FolderLSManager::shared().deleteFolder(folder, reportedAs(tr("The deletion of the folder")),
                                                     true);
    });
}

void MyCustomSideBar::syncRows() {
    const QList<data::FolderModel>& folders = m_state.library().folderList();
    m_heading->setText(QStringLiteral("List of Folders %1").arg(folders.size()));

    m_refused = data::PendingChanges::shared().refusedIds(data::FolderListCD::entityName);
    // Rows are kept by row key, the folder's id, so a row's open menu or typed text survives a reload.
    m_keys.clear();
    m_keys.reserve(folders.size());
    m_keyIndex.clear();
    m_keyIndex.reserve(folders.size());
    QHash<QString, int> seen;
    for (const data::FolderModel& folder : folders) {
        const int occurrence = seen[folder.id]++;
        const QString key =
            occurrence == 0 ? folder.id : folder.id + QLatin1Char('#') + QString::number(occurrence);
        m_keyIndex.insert(key, int(m_keys.size()));
        m_keys.append(key);
    }
    // The rows of folders that are gone: their open menus go with them; the others are reused.
    // They are taken out of the lists before they are hidden: hiding the row that has the focus
    // moves it on, which can scroll the list and place rows again.
    QList<SplitViewButton*> gone;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        SplitViewButton* row = it.value();
        if (m_keyIndex.contains(it.key())) {
            bindRow(row, m_keyIndex.value(it.key())); // the folder may have a new name
            ++it;
            continue;
        }
        m_rowIds.remove(row);
        gone.append(row);
        it = m_rows.erase(it);
    }
    for (SplitViewButton* row : std::as_const(gone)) {
        if (isBusy(row)) {
            row->hide();
            row->deleteLater();
        } else {
            m_spare.append(row);
            row->hide();
        }
    }

    m_rowsHost->setMinimumHeight(int(m_keys.size()) * SplitViewButton::rowHeight);
    // The list's scroll range follows the new height at once, a shorter one included.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &relayout);
    placeRows();
}

bool MyCustomSideBar::isBusy(const SplitViewButton* row) {
    return row->showPopOver() || row->renameShow() || row->alertFirstDeleteNote();
}

QColor MyCustomSideBar::colorFor(const QString& id) const {
    const std::optional<QString>& selected = m_state.folderSelected();
    return Theme::color(selected && *selected == id ? ColorAsset::systemBlue : ColorAsset::textColorBlack);
}

void MyCustomSideBar::bindRow(SplitViewButton* row, int index) {
    const data::FolderModel& folder = m_state.library().folderList().at(index);
    row->setFolderNameText(folder.name);
    row->setAction([this, folder] { folderClicked(folder); });
    row->setDeleteAction([this, folder] { deleteFolder(folder); });
    row->setRenameAction([this, folder](const QString& name) { renameFolder(folder, name); });
    row->setNumberOfText(m_state.library().noteCounts().value(folder.id));
    row->setTextColor(colorFor(folder.id));
    row->setNotSyncedTip(m_refused.contains(folder.id) ? notSyncedTip : QString());
    m_rowIds.insert(row, folder.id);
}

void MyCustomSideBar::placeRows() {
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    do {
        m_placeAgain = false;
        placeRowsOnce();
    } while (m_placeAgain);
    m_placing = false;
}

void MyCustomSideBar::placeRowsOnce() {
    const int rowHeight = SplitViewButton::rowHeight;
    const int count = int(m_keys.size());
    const int top = m_scroll->verticalScrollBar()->value();
    // One row more on each side than the screen shows: Tab and Shift+Tab go on to it, and the
    // list scrolls to the row they reach.
    const int first = std::clamp(top / rowHeight - 1, 0, count);
    const int end =
        std::clamp((top + m_scroll->viewport()->height() + rowHeight - 1) / rowHeight + 1, first, count);

    // Rows that left the screen are set aside for the rows coming into view; a busy one stays.
    // They are hidden only once the lists no longer hold them, as in syncRows.
    QList<SplitViewButton*> left;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const int index = m_keyIndex.value(it.key());
        SplitViewButton* row = it.value();
        if ((index >= first && index < end) || isBusy(row)) {
            ++it;
            continue;
        }
        m_rowIds.remove(row);
        m_spare.append(row);
        left.append(row);
        it = m_rows.erase(it);
    }
    for (SplitViewButton* row : std::as_const(left))
        row->hide();

    m_order.clear();
    const int width = m_rowsHost->width();
    for (int index = first; index < end; ++index) {
        const QString& key = m_keys.at(index);
        SplitViewButton* row = m_rows.value(key);
        if (!row) {
            if (!m_spare.isEmpty()) {
                row = m_spare.takeLast();
                // A reused row starts as a new one would: nothing typed into its rename form.
                if (row->renameForm())
                    row->renameForm()->field()->clear();
            } else {
                row = new SplitViewButton(folderImage, QString(), {}, m_rowsHost);
                row->setObjectName(QStringLiteral("folderRow"));
                row->setIconEdit(editImage);
            }
            bindRow(row, index);
            m_rows.insert(key, row);
        }
        row->setGeometry(0, index * rowHeight, width, rowHeight);
        row->show();
        m_order.append(row);
    }
    // Tab goes from Create Folder through the rows in list order, then to Recently Deleted.
    QWidget* previous = m_createFolder->mainButton();
    for (SplitViewButton* row : std::as_const(m_order)) {
        QWidget::setTabOrder(previous, row->mainButton());
        QWidget::setTabOrder(row->mainButton(), row->editButton());
        previous = row->editButton();
    }
    QWidget::setTabOrder(previous, m_recentlyDeleted->mainButton());
}

void MyCustomSideBar::moveHoverToPointer() {
    // Qt moves the hover with the pointer only: a button that was under the pointer before the
    // list scrolled would still look hovered where the scroll took it (or where it was reused).
    // Hidden and shown again, it gives the hover to whatever is under the pointer now.
    const QPoint pointer = QCursor::pos();
    for (SplitViewButton* row : std::as_const(m_order)) {
        for (QWidget* button :
             {static_cast<QWidget*>(row->mainButton()), static_cast<QWidget*>(row->editButton())}) {
            if (button && button->underMouse() && !button->rect().contains(button->mapFromGlobal(pointer))) {
                button->hide();
                button->show();
            }
        }
    }
}

SplitViewButton* MyCustomSideBar::scrollToFolderRow(int index) {
    if (index < 0 || index >= m_keys.size())
        return nullptr;
    const int rowHeight = SplitViewButton::rowHeight;
    m_scroll->ensureVisible(0, index * rowHeight + rowHeight / 2, 0, rowHeight / 2);
    placeRows();
    return m_rows.value(m_keys.at(index));
}

void MyCustomSideBar::markRefusedRows() {
    m_refused = data::PendingChanges::shared().refusedIds(data::FolderListCD::entityName);
    for (auto it = m_rowIds.cbegin(); it != m_rowIds.cend(); ++it)
        it.key()->setNotSyncedTip(m_refused.contains(it.value()) ? notSyncedTip : QString());
}

void MyCustomSideBar::showCounts() {
    const QHash<QString, int>& counts = m_state.library().shownNoteCounts();
    m_quickNotes->setNumberOfText(counts.value(data::quickNotesFolderId));
    m_createFolder->setNumberOfText(int(m_state.library().folderList().size()));
    m_recentlyDeleted->setNumberOfText(int(m_state.library().recentlyDeletedList().size()));
    for (auto it = m_rowIds.cbegin(); it != m_rowIds.cend(); ++it)
        it.key()->setNumberOfText(counts.value(it.value()));
    updateMinimumWidth(); // a count with more digits needs more room
}

void MyCustomSideBar::updateColors() {
    m_quickNotes->setTextColor(colorFor(data::quickNotesFolderId));
    m_createFolder->setTextColor(colorFor(data::createFolderMarker));
    m_recentlyDeleted->setTextColor(colorFor(data::recentlyDeletedFolderId));
    for (auto it = m_rowIds.cbegin(); it != m_rowIds.cend(); ++it)
        it.key()->setTextColor(colorFor(it.value()));
}

} // namespace tivra::ui::home
