/*
 * Builds a column of style buttons from one table, whose entries give the label, the look and the
 * messages a click sends. A click emits its messages in table order, then hides the popover. The
 * label doubles as the object name, by which `button` finds a button and `applyTheme` picks out
 * "Remove format", so rewording a label affects both.
 */
#include "ui/formatting/textstylepopover.h"

#include "app/theme.h"
#include "ui/editor/toolbarmessage.h"

#include <QVBoxLayout>

namespace tivra::ui::home {

namespace {

// `size` is the point size of the button's own text and is separate from the size sent to the
// editor: Heading is drawn at 17 but sends "6".
struct Style {
    const char* label;
    const char* face;
    int size;
    QList<QPair<QString, QString>> messages; // action, fontsize (empty: no parameters)
};

} // namespace

TextStylePopover::TextStylePopover(QWidget* parent) : FormattingPopover(parent) {
    using editor::ToolbarMessage;
    const QList<Style> styles{
        {"Title", "Bold", 24, {{"bold", ""}, {"setFontSize", "24"}}},
        {"Heading", "Bold", 17, {{"bold", ""}, {"setFontSize", "6"}}},
        {"Subheading", "Medium", 17, {{"setFontSize", "4"}}},
        {"Body", "Regular", 17, {{"setFontSize", "1"}}},
        {"Monostyled", "Regular", 17, {{"setFontSize", "3"}}},
        {". Bullet", "Regular", 17, {{"unorderedList", ""}}},
        {"1. Number List", "Regular", 17, {{"orderedList", ""}}},
        {"Remove format", "Regular", 17, {{"removeFormat", ""}}},
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    setMaximumWidth(179);
    for (const Style& style : styles) {
        auto* button = new QPushButton(QString::fromLatin1(style.label), this);
        button->setObjectName(QString::fromLatin1(style.label));
        button->setFlat(true);
        QFont font(QStringLiteral("Inter"), style.size);
        // Any face other than "Bold" or "Medium" falls through to the normal weight.
        font.setWeight(QLatin1String(style.face) == QLatin1String("Bold")     ? QFont::Bold
                       : QLatin1String(style.face) == QLatin1String("Medium") ? QFont::Medium
                                                                              : QFont::Normal);
        button->setFont(font);
        // Copied because `styles` ends with the constructor, while the click handler lives as long
        // as the button.
        const auto messages = style.messages;
        // Heading, for example, emits "bold" without parameters, then "setFontSize" with
        // `fontsize` "6".
        connect(button, &QPushButton::clicked, this, [this, messages] {
            for (const auto& [action, size] : messages)
                emit toolbarTapped({action, size.isEmpty() ? ToolbarMessage::Parameters{}
                                                           : ToolbarMessage::Parameters{
                                                                 {QStringLiteral("fontsize"), size}}});
            hide();
        });
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    // Must follow the loop, since it styles only buttons that already exist. A virtual call made
    // in the base constructor would not reach this override.
    applyTheme();
}

// The base class applies its part first, then each button gets its own sheet with the colour
// filled in. `name()` yields #rrggbb, so a colour's alpha is not carried over.
void TextStylePopover::applyTheme() {
    FormattingPopover::applyTheme();
    // "Remove format" in the red of destructive choices, the others in the text colour.
    const QString sheet = QStringLiteral(
        "QPushButton { text-align: left; padding: 4px 0; border: none; background: transparent; "
        "color: %1; }");
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const bool destructive = button->objectName() == QLatin1String("Remove format");
        button->setStyleSheet(sheet.arg(app::Theme::color(destructive ? app::ColorAsset::destructiveText
                                                                      : app::ColorAsset::textColorBlack)
                                            .name()));
    }
}

// Needs the exact label, such as ". Bullet" with its dot; returns null if none matches.
QPushButton* TextStylePopover::button(const QString& label) const {
    return findChild<QPushButton*>(label);
}

} // namespace tivra::ui::home
