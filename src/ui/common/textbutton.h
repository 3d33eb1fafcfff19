#pragma once

#include <QAbstractButton>

namespace tivra::ui::settings {

/// A borderless button that is only its text, drawn as plain text (no mnemonic, no markup) in a
/// given font and colour asset, aligned to the leading edge; the pointing hand shows it can be
/// clicked.
class TextButton final : public QAbstractButton {
    Q_OBJECT
public:
    /// A button showing `text` in `font` and the colour called `colorName`.
    TextButton(const QString& text, const QFont& font, const QString& colorName, QWidget* parent = nullptr);

    /// The colour asset the text is drawn in.
    QString colorName() const { return m_colorName; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_colorName;
};

} // namespace tivra::ui::settings
