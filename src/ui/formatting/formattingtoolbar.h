#pragma once

#include "ui/editor/toolbarmessage.h"

#include <QWidget>

namespace tivra::app {
class StateValue;
}
namespace tivra::ui::editor {
class PictureChooser;
}

namespace tivra::ui::home {

class AlignmentPopover;
class FormattingIconButton;
class FormattingPopover;
class TablePopover;
class TextStylePopover;

/// The formatting toolbar: eleven icon buttons that drive the editor through "didTapToolbar"
/// messages, sent with `toolbarTapped` (highlight, bold, italic, underline, strike-through, text
/// styles, alignment, table, picture, link), and a delete button. The home screen places it in its toolbar
/// while a note is selected and handles `deleteRequested`.
class FormattingToolbar final : public QWidget {
    Q_OBJECT
public:
    /// Points between two neighbouring icons where the window has room.
    static constexpr int iconSpacing = 25;

    /// `screenHeight` is the main screen's visible height (H), for the link dialog's size.
    FormattingToolbar(app::StateValue& state, int screenHeight, QWidget* parent = nullptr);
    ~FormattingToolbar() override;

    bool showAa() const { return m_showAa; }
    bool showAlignment() const { return m_showAlignment; }
    bool showTable() const { return m_showTable; }
    bool showAlert() const { return m_showAlert; }
    /// Opens or closes the text-style popover.
    void setShowAa(bool show);
    /// Opens or closes the alignment popover.
    void setShowAlignment(bool show);
    /// Opens or closes the table popover.
    void setShowTable(bool show);
    /// Opens or closes the link dialog (made afresh on each opening).
    void setShowAlert(bool show);
    /// The image asset on the alignment button: the last alignment chosen.
    QString selectedAlignmentImage() const;

    /// The button showing this image asset (the alignment button answers to its current image).
    FormattingIconButton* button(const QString& iconName) const;
    TextStylePopover* textStylePopover() const { return m_textStyles; }
    AlignmentPopover* alignmentPopover() const { return m_alignment; }
    TablePopover* tablePopover() const { return m_table; }
    /// The link dialog's popover while it is open.
    FormattingPopover* linkPopover() const { return m_link; }
    editor::PictureChooser* pictureChooser() const { return m_pictures; }

signals:
    /// The delete button was clicked: the home screen deletes the selected note.
    void deleteRequested();
    /// One of the popover flags changed.
    void popoversChanged();
    /// A command for the editor: from a button, a popover, the link dialog or the picture chooser.
    void toolbarTapped(const tivra::ui::editor::ToolbarMessage& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFlag(bool& flag, bool value, FormattingPopover* popover, FormattingIconButton* anchor);

    app::StateValue& m_state;
    int m_screenHeight;
    bool m_showAa = false;
    bool m_showAlignment = false;
    bool m_showTable = false;
    bool m_showAlert = false;
    FormattingIconButton* m_alignButton = nullptr;
    FormattingIconButton* m_aaButton = nullptr;
    FormattingIconButton* m_tableButton = nullptr;
    FormattingIconButton* m_linkButton = nullptr;
    TextStylePopover* m_textStyles;
    AlignmentPopover* m_alignment;
    TablePopover* m_table;
    FormattingPopover* m_link = nullptr;
    editor::PictureChooser* m_pictures;
};

} // namespace tivra::ui::home
