#pragma once

#include "ui/lock/lockscreen.h"

namespace tivra::ui::lock {

/// The two-column frame the chooser and the PIN and pattern set-up screens share: the branding
/// side (brand picture, logo, "Tivra Note" and the product line) and, on the trailing side, the
/// form column on the panel colour, where each screen puts its content. The columns share the
/// width six to four; the form is centred vertically.
class LockSetupFrame : public LockScreen {
    Q_OBJECT
public:
    explicit LockSetupFrame(QWidget* parent = nullptr);

protected:
    /// Fits the product line into the branding side as the sheet is sized to its window.
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The form column's layout, top to bottom.
    QVBoxLayout* form() const { return m_form; }
    /// A title in Inter-Bold 40 and a line under it in Inter-Regular 17, added to the form.
    void addHeading(const QString& title, const QString& line);
    /// A label that takes the theme's text colour, in Inter `face` at `points`.
    QLabel* makeLabel(const QString& text, int points, bool bold = false);
    /// Colours the form column; the screens run it before colouring their own parts.
    void applyTheme() override;

private:
    void fitProductLine();

    QWidget* m_formColumn;
    QVBoxLayout* m_form;
    QWidget* m_branding = nullptr;
    QLabel* m_productLine = nullptr;
};

} // namespace tivra::ui::lock
