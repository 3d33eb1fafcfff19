/*
 * Collects a password and hands it on through `passwordEntered`, leaving the check to the
 * receiver. The receiver answers by calling `setBusy` while it checks and `showWrongPassword` when
 * another try is allowed; the dialog does not close itself after a password is sent. Every way of
 * dismissing it ends in `QDialog::rejected`, which is passed on as `cancelled`. `m_wrongPassword`
 * records whether the status line is an error, and `applyTheme` turns that into its colour.
 */
#include "ui/lock/authenticationdialog.h"

#include "app/theme.h"
#include "ui/common/popover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivra::ui::lock {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

AuthenticationDialog::AuthenticationDialog(const QString& reason, const QString& fallbackTitle,
                                           const QString& cancelTitle, QWidget* parent)
    : QDialog(parent), m_reason(new QLabel(reason, this)), m_password(new QLineEdit(this)),
      m_status(new QLabel(this)), m_fallback(new QPushButton(fallbackTitle, this)),
      m_cancel(new QPushButton(cancelTitle, this)),
      m_unlock(new QPushButton(QStringLiteral("Unlock"), this)) {
    setObjectName(QStringLiteral("AuthenticationDialog"));
    setWindowTitle(QStringLiteral("Tivra Note"));
    setModal(true);
    setFont(Theme::font(FontFace::Regular, 14));

    auto* title = new QLabel(QStringLiteral("Tivra Note"), this);
    title->setFont(Theme::font(FontFace::Bold, 20));
    m_reason->setWordWrap(true);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setMinimumWidth(280);
    m_status->setFont(Theme::font(FontFace::Medium, 13));

    // Push buttons in a dialog are auto-default unless told otherwise, and one that has the focus
    // then takes over Return. Switching that off for the other two keeps Return on "Unlock".
    m_unlock->setDefault(true);
    m_unlock->setAutoDefault(true);
    m_fallback->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_fallback);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_unlock);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(m_reason);
    column->addWidget(m_password);
    column->addWidget(m_status);
    column->addLayout(buttons);

    connect(m_unlock, &QPushButton::clicked, this, &AuthenticationDialog::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &AuthenticationDialog::submit);
    connect(m_fallback, &QPushButton::clicked, this, [this] {
        m_password->setFocus(Qt::OtherFocusReason);
        m_password->selectAll();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // `rejected` covers the cancel button, Escape and the closing of a visible window alike. Code
    // that closes the dialog for another reason must disconnect first, or the close is reported as
    // a cancel.
    connect(this, &QDialog::rejected, this, &AuthenticationDialog::cancelled);
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &AuthenticationDialog::applyTheme);
    applyTheme();
    m_password->setFocus(Qt::OtherFocusReason);
}

void AuthenticationDialog::setBusy(bool busy) {
    m_password->setEnabled(!busy);
    m_unlock->setEnabled(!busy);
    m_fallback->setEnabled(!busy);
    // Either change of state removes an earlier wrong-password message, so the error colour has to
    // go with it; `applyTheme` below sees to that.
    m_wrongPassword = false;
    m_status->setText(busy ? QStringLiteral("Checking…") : QString());
    applyTheme();
}

void AuthenticationDialog::showWrongPassword(int triesLeft) {
    // This comes first because `setBusy` resets both the flag and the text set below, and because
    // a disabled field could not take the focus.
    setBusy(false);
    m_wrongPassword = true;
    m_status->setText(triesLeft == 1 ? QStringLiteral("Wrong password. 1 attempt left.")
                                     : QStringLiteral("Wrong password. %1 attempts left.").arg(triesLeft));
    applyTheme();
    m_password->clear();
    // Read out with the field the cursor comes back to.
    m_password->setAccessibleDescription(m_status->text());
    m_password->setFocus(Qt::OtherFocusReason);
}

void AuthenticationDialog::submit() {
    // One press of Return can arrive twice, from the field's `returnPressed` and through the
    // default button. When the receiver calls `setBusy(true)` during the first signal, the button
    // is already disabled and no second, empty password is sent.
    if (!m_unlock->isEnabled())
        return;
    const QString password = m_password->text();
    m_password->clear();
    emit passwordEntered(password);
}

void AuthenticationDialog::applyTheme() {
    setPalette(home::Popover::themedPalette(palette()));
    // The status palette is built anew from the dialog's each time, so the error colour disappears
    // once the flag is cleared.
    QPalette status = palette();
    if (m_wrongPassword)
        status.setColor(QPalette::WindowText, Theme::color(ColorAsset::errorText));
    m_status->setPalette(status);
}

} // namespace tivra::ui::lock
