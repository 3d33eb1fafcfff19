/*
 * Builds a row of icon buttons whose clicks become `toolbarTapped` messages, open a popover or the
 * picture chooser, or ask for the note's deletion. Messages from the popovers, the link dialog and
 * the picture chooser are passed on through the same signal, so a listener needs one connection.
 * Each popover has a flag that records whether it is open: its button sets the flag through a
 * setter, and the popover's `closed` signal clears it through that same setter. An
 * application-wide event filter keeps the focus widget from claiming the buttons' shortcuts.
 */
#include "ui/formatting/formattingtoolbar.h"

#include "app/statevalue.h"
#include "ui/editor/createaddlinkmac.h"
#include "ui/editor/picturechooser.h"
#include "ui/editor/toolbarmessage.h"
#include "ui/formatting/alignmentpopover.h"
#include "ui/formatting/customheaderbuttonwithselected.h"
#include "ui/formatting/tablepopover.h"
#include "ui/formatting/textstylepopover.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tivra::ui::home {

using editor::ToolbarMessage;

FormattingToolbar::FormattingToolbar(app::StateValue& state, int screenHeight, QWidget* parent)
    : QWidget(parent), m_state(state), m_screenHeight(screenHeight), m_textStyles(new TextStylePopover(this)),
      m_alignment(new AlignmentPopover(this)), m_table(new TablePopover(this)),
      m_pictures(new editor::PictureChooser(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Makes a click handler for a command without parameters. It keeps only the pointer to
    // `action`, so callers must pass string literals, which outlive the button.
    auto send = [this](const char* action) {
        return [this, action] { emit toolbarTapped({QString::fromLatin1(action), {}}); };
    };
    // The casts give the list one element type; three different pointer classes would not form an
    // initializer list.
    for (FormattingPopover* popover :
         {static_cast<FormattingPopover*>(m_textStyles), static_cast<FormattingPopover*>(m_alignment),
          static_cast<FormattingPopover*>(m_table)})
        connect(popover, &FormattingPopover::toolbarTapped, this, &FormattingToolbar::toolbarTapped);
    connect(m_pictures, &editor::PictureChooser::toolbarTapped, this, &FormattingToolbar::toolbarTapped);
    // 25 points between the icons where the window has room; the gaps shrink, down to none, before
    // any button would be cut. The buttons are wider than their icons, for the selection outline.
    const int gap = iconSpacing - (FormattingIconButton::buttonExtent - FormattingIconButton::iconExtent);
    auto place = [row, gap](FormattingIconButton* button, const QString& label,
                            const QKeySequence& shortcut) {
        // Only the first button finds the row empty, so gaps stand between buttons and not at the
        // row's start.
        if (row->count() > 0)
            row->addSpacerItem(new QSpacerItem(gap, 0, QSizePolicy::Maximum, QSizePolicy::Minimum));
        row->addWidget(button);
        button->describe(label, shortcut);
        return button;
    };
    auto plain = [this, place](const QString& icon, const QString& label, std::function<void()> action,
                               const QKeySequence& shortcut = QKeySequence()) {
        return place(new FormattingIconButton(icon, std::move(action), this), label, shortcut);
    };
    auto toggle = [this, place](const QString& icon, const QString& identifier, const QString& label,
                                std::function<void()> action, const QKeySequence& shortcut) {
        place(new CustomHeaderButtonWithSelected(icon, identifier, std::move(action), m_state, this), label,
              shortcut);
    };

    plain(QStringLiteral("highlighter-H"), QStringLiteral("Highlight"), send("setBackgroundColor"));
    // The standard key resolves to the platform's own binding, such as Ctrl+B, while an empty
    // sequence leaves a button without a shortcut.
    toggle(QStringLiteral("IconBold"), QStringLiteral("boldimage"), QStringLiteral("Bold"), send("bold"),
           QKeySequence::Bold);
    toggle(QStringLiteral("IconItalic"), QStringLiteral("italicimage"), QStringLiteral("Italic"),
           send("italic"), QKeySequence::Italic);
    toggle(QStringLiteral("IconUnderline"), QStringLiteral("underlineImage"), QStringLiteral("Underline"),
           send("underline"), QKeySequence::Underline);
    toggle(QStringLiteral("IconS"), QStringLiteral("sImage"), QStringLiteral("Strikethrough"),
           send("strikethrough"), QKeySequence());
    // The buttons kept in members are the anchors their popovers open under. A click only ever
    // asks to open; closing comes back through `closed`.
    m_aaButton = plain(QStringLiteral("IconAa"), QStringLiteral("Text Style"), [this] { setShowAa(true); });
    m_alignButton =
        plain(QStringLiteral("align_left"), QStringLiteral("Alignment"), [this] { setShowAlignment(true); });
    m_tableButton =
        plain(QStringLiteral("IconTable"), QStringLiteral("Insert Table"), [this] { setShowTable(true); });
    plain(QStringLiteral("IconGallery"), QStringLiteral("Insert Picture"), [this] { m_pictures->choose(); });
    m_linkButton = plain(
        QStringLiteral("IconLink"), QStringLiteral("Add Link"), [this] { setShowAlert(true); },
        QKeySequence(Qt::CTRL | Qt::Key_K));
    plain(QStringLiteral("IconDelete"), QStringLiteral("Delete Note"), [this] { emit deleteRequested(); });

    // The editor's web page claims some of these keys for its own editing (Ctrl+K deletes to the
    // end of the line there): within this window they press the buttons instead.
    qApp->installEventFilter(this);

    connect(m_textStyles, &FormattingPopover::closed, this, [this] { setShowAa(false); });
    connect(m_alignment, &FormattingPopover::closed, this, [this] { setShowAlignment(false); });
    connect(m_table, &FormattingPopover::closed, this, [this] { setShowTable(false); });
    // The new icon is also the button's lookup name: once another image is chosen,
    // `button("align_left")` no longer finds it.
    connect(m_alignment, &AlignmentPopover::alignmentChosen, this,
            [this](const QString& image) { m_alignButton->setIconName(image); });
}

FormattingToolbar::~FormattingToolbar() = default;

// Sees every event of the application, so the cheap type test comes first. Qt sends
// ShortcutOverride before it matches shortcuts, and a widget that accepts it receives the key as
// ordinary input instead.
bool FormattingToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !isVisible())
        return false;
    // Only the focus widget's override counts (the key goes there first): what it passes on to the
    // web view's own items, which are built without type information, is never looked into.
    const QWidget* target = QApplication::focusWidget();
    // A focus widget in another window keeps its keys, even while the toolbar is visible.
    if (!target || watched != target || target->window() != window())
        return false;
    // Holds the key with its modifiers, so the match is exact: Ctrl+Shift+K does not count as
    // Ctrl+K.
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const FormattingIconButton* button :
         findChildren<FormattingIconButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Swallowed without being accepted: nobody overrides the shortcut, so the button gets it.
        if (!button->shortcut().isEmpty() && button->shortcut() == pressed && button->isEnabled())
            return true;
    }
    return false;
}

// The button's icon is itself the stored choice; it reads "align_left" until `alignmentChosen`
// brings another.
QString FormattingToolbar::selectedAlignmentImage() const {
    return m_alignButton->iconName();
}

// Returns null when no button shows the image, so callers must check. Only direct children are
// searched, which leaves out anything inside the popovers.
FormattingIconButton* FormattingToolbar::button(const QString& iconName) const {
    for (auto* candidate : findChildren<FormattingIconButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (candidate->iconName() == iconName)
            return candidate;
    }
    return nullptr;
}

// Common path of the three lasting popovers. Asking for the state already held does nothing, so
// `popoversChanged` is emitted once for each real change.
void FormattingToolbar::setFlag(bool& flag, bool value, FormattingPopover* popover,
                                FormattingIconButton* anchor) {
    if (flag == value)
        return;
    // Set before showing or hiding: if `hide()` leads to `closed`, the setter is entered again,
    // finds the flag already false and returns. Set afterwards, the same closing would be handled
    // twice.
    flag = value;
    if (value)
        popover->showBelow(anchor);
    else
        popover->hide();
    emit popoversChanged();
}

// This setter and the next two only pair a flag with its popover and anchor. The link dialog has
// its own path because its popover is replaced at each opening.
void FormattingToolbar::setShowAa(bool show) {
    setFlag(m_showAa, show, m_textStyles, m_aaButton);
}

void FormattingToolbar::setShowAlignment(bool show) {
    setFlag(m_showAlignment, show, m_alignment, m_alignButton);
}

void FormattingToolbar::setShowTable(bool show) {
    setFlag(m_showTable, show, m_table, m_tableButton);
}

void FormattingToolbar::setShowAlert(bool show) {
    if (m_showAlert == show)
        return;
    if (show) {
        // A fresh dialog each time, so both fields start empty.
        m_link = new FormattingPopover(this);
        auto* layout = new QVBoxLayout(m_link);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* dialog = new editor::CreateAddLinkMac(m_screenHeight, m_link);
        layout->addWidget(dialog);
        // The handlers below hold this opening's popover in a local, since `m_link` may be null or
        // point to a newer one by the time they run.
        FormattingPopover* popover = m_link;
        // The dialog only hides its popover; the flag and the deletion are left to the `closed`
        // handler, so every way of closing ends there.
        connect(dialog, &editor::CreateAddLinkMac::closeRequested, popover, &QWidget::hide);
        connect(dialog, &editor::CreateAddLinkMac::toolbarTapped, this, &FormattingToolbar::toolbarTapped);
        // The popover is the sender here, so it is deleted later, from the event loop, and not in
        // the middle of its own signal. If `m_link` still points to it, the closing did not start
        // in `setShowAlert(false)`, and the flag must be cleared now.
        connect(popover, &FormattingPopover::closed, this, [this, popover] {
            popover->deleteLater();
            if (m_link == popover)
                setShowAlert(false);
        });
        m_showAlert = true;
        m_link->showBelow(m_linkButton);
    } else {
        m_showAlert = false;
        // `m_link` is emptied before the popover is hidden, so the `closed` handler finds no match
        // and only schedules the deletion, without calling back into this method.
        if (FormattingPopover* popover = std::exchange(m_link, nullptr))
            popover->hide();
    }
    emit popoversChanged();
}

} // namespace tivra::ui::home
