/*
 * Lays out the prompt for a new note's name and decides what a press of Create leads to. The
 * button and the Return key both reach pressCreate, which either emits the typed name or turns the
 * validation message on and schedules turning it off. The flag, the popover and the signal change
 * together in setNoteNameValidation, whereas hiding the prompt closes only the popover.
 */
#include "ui/home/notenameprompt.h"

#include "app/screenmetrics.h"
#include "app/theme.h"
#include "core/mainqueue.h"
#include "data/newrecord.h"
#include "ui/common/messagepopover.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

NoteNamePrompt::NoteNamePrompt(QWidget* parent)
    : QWidget(parent), m_heading(new QLabel(QStringLiteral("Provide a new name to this Note"), this)),
      m_name(new QLineEdit(this)), m_create(new QPushButton(QStringLiteral("Create"), this)),
      m_validation(new MessagePopover(data::NewRecord::titleRefusedMessage, this)) {
    const int screenHeight = app::ScreenMetrics::height();
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(25, 20, 25, 20);
    // Widths follow the screen height in whole pixels: at 900 the prompt is 300 wide, its margins
    // leave 250, and the button takes 180.
    setFixedWidth(screenHeight / 3);

    m_heading->setFont(Theme::font(FontFace::Regular, 16));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    column->addWidget(m_heading);

    m_name->setPlaceholderText(QStringLiteral("Note Name"));
    m_name->setAccessibleName(QStringLiteral("Note Name"));
    column->addWidget(m_name);

    m_create->setFont(Theme::systemFont(11));
    m_create->setFixedWidth(screenHeight / 5);
    m_create->setDefault(true);
    m_create->setAutoDefault(true);
    column->addWidget(m_create, 0, Qt::AlignHCenter);

    connect(m_create, &QPushButton::clicked, this, &NoteNamePrompt::pressCreate);
    connect(m_name, &QLineEdit::returnPressed, this, &NoteNamePrompt::pressCreate);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &NoteNamePrompt::applyTheme);
    applyTheme();
}

bool NoteNamePrompt::isAcceptableName(const QString& name) {
    return data::NewRecord::isAcceptableTitle(name);
}

QString NoteNamePrompt::newNoteName() const {
    return m_name->text();
}

void NoteNamePrompt::setNewNoteName(const QString& name) {
    m_name->setText(name);
}

void NoteNamePrompt::focusName() {
    m_name->setFocus(Qt::PopupFocusReason);
}

void NoteNamePrompt::pressCreate() {
    const QString name = newNoteName();
    if (isAcceptableName(name)) {
        emit createRequested(name);
        return;
    }
    setNoteNameValidation(true);
    // Each press clears the message on its own schedule; a later press does not extend an earlier one.
    QPointer<NoteNamePrompt> self(this);
    // With the default delay, rejected presses at 0 and 3000 ms clear at 4000 and 7000 ms: the
    // message goes at 4000 and the second call finds nothing to change. The QPointer turns null if
    // the prompt is destroyed first.
    core::performOnMainAfter(m_validationMessageMs, [self] {
        if (self)
            self->setNoteNameValidation(false);
    });
}

void NoteNamePrompt::setNoteNameValidation(bool shown) {
    if (m_noteNameValidation == shown)
        return;
    m_noteNameValidation = shown;
    // A hidden prompt still records the flag but opens no popover.
    if (shown && isVisible())
        m_validation->showBelow(m_create);
    else
        m_validation->closeQuietly();
    emit noteNameValidationChanged();
}

void NoteNamePrompt::hideEvent(QHideEvent* event) {
    // The flag stays set until its scheduled clearing, which then emits the signal.
    m_validation->closeQuietly();
    QWidget::hideEvent(event);
}

void NoteNamePrompt::applyTheme() {
    QPalette palette = m_heading->palette();
    palette.setColor(QPalette::WindowText, Theme::color(ColorAsset::textColorBlack));
    m_heading->setPalette(palette);
}

} // namespace tivra::ui::home
