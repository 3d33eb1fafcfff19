/*
 * Builds a row of icon buttons from a table pairing each image with its justify command. A click
 * emits the image name, then the command, then hides the popover, which makes the base class emit
 * closed last.
 */
#include "ui/formatting/alignmentpopover.h"

#include "ui/editor/toolbarmessage.h"
#include "ui/formatting/formattingiconbutton.h"

#include <QHBoxLayout>

namespace tivra::ui::home {

AlignmentPopover::AlignmentPopover(QWidget* parent) : FormattingPopover(parent) {
    const QList<QPair<QString, QString>> choices{{"align_left", "justifyLeft"},
                                                 {"align_right", "justifyRight"},
                                                 {"align_center", "justifyCenter"},
                                                 {"align_justify", "justifyFull"}};
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    for (const auto& [image, action] : choices) {
        auto* button = new FormattingIconButton(image, nullptr, this);
        // The lookup in button() goes by object name, so this must stay equal to the image name;
        // an unknown name finds nullptr there.
        button->setObjectName(image);
        connect(button, &QToolButton::clicked, this, [this, image, action] {
            emit alignmentChosen(image);
            emit toolbarTapped({action, {}});
            hide();
        });
        row->addWidget(button);
    }
}

QToolButton* AlignmentPopover::button(const QString& imageName) const {
    return findChild<QToolButton*>(imageName);
}

} // namespace tivra::ui::home
