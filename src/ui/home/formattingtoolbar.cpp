/*
 * Builds the row of formatting buttons and manages the popovers they open. Simple actions are
 * posted as ToolbarMessage names, while the style, alignment, table and link buttons open
 * popovers. Each of those popovers has a flag that changes only through its setShow method, and a
 * popover that closes by itself reports back through its closed signal so that the flag follows.
 * Every actual change of a flag ends in popoversChanged.
 */
#include "ui/home/formattingtoolbar.h"

#include "app/statevalue.h"
#include "ui/editor/createaddlinkmac.h"
#include "ui/editor/picturechooser.h"
#include "ui/editor/toolbarmessage.h"
#include "ui/home/alignmentpopover.h"
#include "ui/home/customheaderbuttonwithselected.h"
#include "ui/home/tablepopover.h"
#include "ui/home/textstylepopover.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tivra::ui::home {

using editor::ToolbarMessage;

FormattingToolbar::FormattingToolbar(app::StateValue& state, int screenHeight, QWidget* parent)
    : QWidget(parent), m_state(state), m_screenHeight(screenHeight), m_textStyles(new TextStylePopover(this)),
      m_alignment(new AlignmentPopover(this)), m_table(new TablePopover(this)),
      m_pictures(new editor::PictureChooser(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Returns an action that posts the given name when it is run. Only the pointer is captured, so
    // pass string literals, which live as long as the program.
    auto send = [](const char* action) { return [action] { ToolbarMessage::post(QString::fromLatin1(action)); }; };
    auto plain = [this, row](const QString& icon, std::function<void()> action) {
        auto* button = new FormattingIconButton(icon, std::move(action), this);
        row->addWidget(button);
        return button;
    };
    auto toggle = [this, row](const QString& icon, const QString& identifier, std::function<void()> action) {
        row->addWidget(new CustomHeaderButtonWithSelected(icon, identifier, std::move(action), m_state, this));
    };

    plain(QStringLiteral("highlighter-H"), send("setBackgroundColor"));
    toggle(QStringLiteral("IconBold"), QStringLiteral("boldimage"), send("bold"));
    toggle(QStringLiteral("IconItalic"), QStringLiteral("italicimage"), send("italic"));
    toggle(QStringLiteral("IconUnderline"), QStringLiteral("underlineImage"), send("underline"));
    toggle(QStringLiteral("IconS"), QStringLiteral("sImage"), send("strikethrough"));
    m_aaButton = plain(QStringLiteral("IconAa"), [this] { setShowAa(true); });
    m_alignButton = plain(QStringLiteral("align_left"), [this] { setShowAlignment(true); });
    m_tableButton = plain(QStringLiteral("IconTable"), [this] { setShowTable(true); });
    plain(QStringLiteral("IconGallery"), [this] { m_pictures->choose(); });
    m_linkButton = plain(QStringLiteral("IconLink"), [this] { setShowAlert(true); });
    plain(QStringLiteral("IconDelete"), [this] { emit deleteRequested(); });

    // A popover can close without going through its setShow method. These connections bring the
    // flag back to false; otherwise the next click would find it still true and open nothing.
    connect(m_textStyles, &FormattingPopover::closed, this, [this] { setShowAa(false); });
    connect(m_alignment, &FormattingPopover::closed, this, [this] { setShowAlignment(false); });
    connect(m_table, &FormattingPopover::closed, this, [this] { setShowTable(false); });
    connect(m_alignment, &AlignmentPopover::alignmentChosen, this,
            [this](const QString& image) { m_alignButton->setIconName(image); });
}

FormattingToolbar::~FormattingToolbar() = default;

// The chosen alignment is not stored separately: the icon name of the alignment button is the
// record of it.
QString FormattingToolbar::selectedAlignmentImage() const {
    return m_alignButton->iconName();
}

// Matches the icon shown now, not the one a button was created with. Once another alignment is
// chosen, the alignment button is found under the new image name and no longer under "align_left".
// Returns null when nothing matches.
FormattingIconButton* FormattingToolbar::button(const QString& iconName) const {
    for (auto* candidate : findChildren<FormattingIconButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (candidate->iconName() == iconName)
            return candidate;
    }
    return nullptr;
}

void FormattingToolbar::setFlag(bool& flag, bool value, FormattingPopover* popover, FormattingIconButton* anchor) {
    if (flag == value)
        return;
    // The flag changes before the popover does. If hiding makes the popover emit closed, the
    // nested call finds the flag already false and returns, so popoversChanged is emitted once.
    flag = value;
    if (value)
        popover->showBelow(anchor);
    else
        popover->hide();
    emit popoversChanged();
}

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
        FormattingPopover* popover = m_link;
        connect(dialog, &editor::CreateAddLinkMac::closeRequested, popover, &QWidget::hide);
        // The popover is still emitting its signal here, so it is deleted later rather than at
        // once. If it is still the current one, the user closed it and the flag must be reset; if
        // m_link has moved on, only the old popover is cleaned up.
        connect(popover, &FormattingPopover::closed, this, [this, popover] {
            popover->deleteLater();
            if (m_link == popover)
                setShowAlert(false);
        });
        m_showAlert = true;
        m_link->showBelow(m_linkButton);
    } else {
        // Both the flag and m_link are cleared before hiding. The closed handler then sees that
        // this popover is no longer current and does not call back into this method.
        m_showAlert = false;
        if (FormattingPopover* popover = std::exchange(m_link, nullptr))
            popover->hide();
    }
    emit popoversChanged();
}

} // namespace tivra::ui::home
