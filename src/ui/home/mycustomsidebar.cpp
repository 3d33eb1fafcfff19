#include "ui/home/mycustomsidebar.h"

#include "app/savestatus.h"
#include "app/statevalue.h"
#include "app/theme.h"
#include "core/log.h"
#include "core/mainqueue.h"
#include "core/notificationcenter.h"
#include "core/settings.h"
#include "data/folderlistcd.h"
#include "data/folderlsmanager.h"
#include "data/newrecord.h"
#include "data/pendingchanges.h"
#include "data/recentlydeleted.h"
#include "ui/common/splitviewbutton.h"
#include "ui/home/createfolderform.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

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
        core::Log::warning(QStringLiteral("MyCustomSideBar"),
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
      m_heading(new QLabel(this)), m_scroll(new QScrollArea(this)), m_rowsLayout(nullptr) {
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

    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(rows);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_quickNotes);
    layout->addWidget(m_createFolder);
    layout->addWidget(m_heading);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_recentlyDeleted);

    connect(&m_state, &app::StateValue::folderListChanged, this, [this] {
        syncRows();
        showCounts();
        updateColors();
        // A new folder is the newest: bring the top of the list into view.
        if (!m_state.folderList().isEmpty())
            m_scroll->verticalScrollBar()->setValue(0);
    });
    connect(&m_state, &app::StateValue::notesListChanged, this, [this] {
        if (!m_state.notesReplacedInPlace())
            showCounts(); // notes replaced in place (a saved content) keep their folders
    });
    connect(&m_state, &app::StateValue::recentlyDeletedListChanged, this, &MyCustomSideBar::showCounts);
    core::NotificationCenter::defaultCenter().addObserver(core::Notification::cloudChangeRefused, this,
                                                          [this](const QVariantMap&) { markRefusedRows(); });
    connect(&m_state, &app::StateValue::folderSelectedChanged, this, &MyCustomSideBar::updateColors);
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
    m_state.setFolderSelected(data::createFolderMarker);
    m_isButtonDisabled = true;
    m_createFolder->setClickEnabled(false);
    setCreateFolderOpen(true);
    m_state.setSelectedNotes(data::Note());
    QTimer::singleShot(m_createGuardMilliseconds, this, [this] {
        m_isButtonDisabled = false;
        m_createFolder->setClickEnabled(true);
        core::Log::line(QStringLiteral("MyCustomSideBar"), QStringLiteral("isButtonDisabled >>> false"));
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
    } else if (m_form) {
        m_form->closeQuietly();
    }
}

void MyCustomSideBar::createFolder() {
    const QString name = m_form->field()->text();
    // Only the empty name is refused; a name of spaces is a name.
    if (!name.isEmpty()) {
        const data::FolderModel folder{data::NewRecord::identifier(), core::Settings::shared().userID(), name,
                                       data::NewRecord::folderDate()};
        core::performOnMain([folder] {
            data::FolderLSManager::shared().addFolder(folder, true, reportedAs(tr("The new folder")));
        });
    }
    m_form->field()->clear();
    setCreateFolderOpen(false);
}

void MyCustomSideBar::renameFolder(const data::FolderModel& folder, const QString& name) {
    const data::FolderModel renamed{folder.id, core::Settings::shared().userID(), name, folder.createdDate};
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
    const QList<data::FolderModel>& folders = m_state.folderList();
    m_heading->setText(QStringLiteral("List of Folders %1").arg(folders.size()));

    // Rows are kept by folder id, so a row's open menu or typed text survives a reload.
    QHash<QString, SplitViewButton*> kept;
    QList<SplitViewButton*> order;
    QHash<QString, int> seen;
    for (const data::FolderModel& folder : folders) {
        const int occurrence = seen[folder.id]++;
        const QString key =
            occurrence == 0 ? folder.id : folder.id + QLatin1Char('#') + QString::number(occurrence);
        SplitViewButton* row = m_rows.take(key);
        if (!row) {
            row = new SplitViewButton(folderImage, folder.name, {});
            row->setObjectName(QStringLiteral("folderRow"));
            row->setIconEdit(editImage);
        }
        row->setFolderNameText(folder.name);
        row->setAction([this, folder] { folderClicked(folder); });
        row->setDeleteAction([this, folder] { deleteFolder(folder); });
        row->setRenameAction([this, folder](const QString& name) { renameFolder(folder, name); });
        kept.insert(key, row);
        m_rowIds.insert(row, folder.id);
        order.append(row);
    }
    for (SplitViewButton* gone : std::as_const(m_rows)) {
        m_rowIds.remove(gone);
        gone->deleteLater();
        gone->hide();
    }
    m_rows = kept;
    m_order = order;
    for (int i = 0; i < m_order.size(); ++i)
        m_rowsLayout->insertWidget(i, m_order.at(i)); // moves a kept row to its new place
    markRefusedRows();
}

void MyCustomSideBar::markRefusedRows() {
    const QSet<QString> refused = data::PendingChanges::shared().refusedIds(data::FolderListCD::entityName);
    for (SplitViewButton* row : std::as_const(m_order))
        row->setNotSyncedTip(refused.contains(m_rowIds.value(row)) ? notSyncedTip : QString());
}

void MyCustomSideBar::showCounts() {
    const QHash<QString, int>& counts = m_state.noteCounts();
    m_quickNotes->setNumberOfText(counts.value(data::quickNotesFolderId));
    m_createFolder->setNumberOfText(int(m_state.folderList().size()));
    m_recentlyDeleted->setNumberOfText(int(m_state.recentlyDeletedList().size()));
    for (SplitViewButton* row : std::as_const(m_order))
        row->setNumberOfText(counts.value(m_rowIds.value(row)));
    updateMinimumWidth(); // a count with more digits needs more room
}

void MyCustomSideBar::updateColors() {
    const std::optional<QString>& selected = m_state.folderSelected();
    const auto colorFor = [&](const QString& id) {
        return Theme::color(selected && *selected == id ? ColorAsset::systemBlue
                                                        : ColorAsset::textColorBlack);
    };
    m_quickNotes->setTextColor(colorFor(data::quickNotesFolderId));
    m_createFolder->setTextColor(colorFor(data::createFolderMarker));
    m_recentlyDeleted->setTextColor(colorFor(data::recentlyDeletedFolderId));
    for (SplitViewButton* row : std::as_const(m_order))
        row->setTextColor(colorFor(m_rowIds.value(row)));
}

} // namespace tivra::ui::home
