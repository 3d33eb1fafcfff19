/*
 * Builds a tinted strip with a wrapping message and a button that hides it; the label itself
 * stores the text, and setting a text also decides whether the strip is visible.
 */
#include "ui/common/noticebanner.h"

#include "app/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tivra::ui::home {

NoticeBanner::NoticeBanner(const QString& text, QWidget* parent) : QFrame(parent), m_label(new QLabel(text)) {
    setObjectName(QStringLiteral("noticeBanner"));
    QColor fill = app::Theme::color(app::ColorAsset::systemYellow);
    fill.setAlphaF(0.25);
    // Selecting by object name keeps the background and border off the label and button inside.
    setStyleSheet(
        QStringLiteral("#noticeBanner { background: %1; border-bottom: 1px solid %2; }")
            .arg(fill.name(QColor::HexArgb), app::Theme::color(app::ColorAsset::systemYellow).name()));
    m_label->setWordWrap(true);
    // Markup in the message is shown as typed, not rendered.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* dismiss = new QPushButton(tr("Dismiss"));
    connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_label, 1);
    layout->addWidget(dismiss, 0, Qt::AlignVCenter);
}

QString NoticeBanner::text() const {
    return m_label->text();
}

void NoticeBanner::setText(const QString& text) {
    m_label->setText(text);
    // An empty text hides the strip.
    setVisible(!text.isEmpty());
}

} // namespace tivra::ui::home
