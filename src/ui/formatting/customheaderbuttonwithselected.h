#pragma once

#include "ui/formatting/formattingiconbutton.h"

namespace tivra::app {
class StateValue;
}

namespace tivra::ui::home {

/// A toggle-style toolbar button: shown selected (a blue rounded outline behind the icon) while
/// the shared `selectedArray` holds its identifier. A click runs the action, then flips the
/// identifier in `selectedArray` at once, before the editor reports the new attributes.
class CustomHeaderButtonWithSelected final : public FormattingIconButton {
    Q_OBJECT
public:
    CustomHeaderButtonWithSelected(const QString& iconImage, const QString& identifier,
                                   std::function<void()> action, app::StateValue& state,
                                   QWidget* parent = nullptr);

    QString identifier() const { return m_identifier; }
    /// True while `selectedArray` contains the identifier.
    bool isSelected() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void flipSelection();

    QString m_identifier;
    app::StateValue& m_state;
};

} // namespace tivra::ui::home
