#pragma once

#include "app/theme.h"

#include <QObject>
#include <QPalette>

#include <optional>

namespace tivra::app {

class ColorSchemePortal;

/// The user's three appearance choices.
enum class AppearanceChoice { System, Light, Dark };

/// The appearance the user picked for the window, kept under the settings key `appearance` (written
/// only when the user picks; absent means System), and applied to the whole application: Light and
/// Dark set a palette of the theme's colours, so every widget and every theme colour follows at
/// once; System follows the desktop's colour scheme when the appearance portal tells it, and the
/// platform's own palette otherwise. Main thread only; needs a QApplication.
class AppearanceSetting final : public QObject {
    Q_OBJECT
public:
    /// The shared setting, made on first use with the session bus's portal.
    static AppearanceSetting& shared();
    /// A setting of its own, following `portal` (may be null: no portal). Tests make their own.
    explicit AppearanceSetting(ColorSchemePortal* portal, QObject* parent = nullptr);

    /// The stored choice; System when none was made (or the stored text is unknown).
    AppearanceChoice choice() const;
    /// Stores the user's choice and applies it at once.
    void choose(AppearanceChoice choice);
    /// Applies the stored choice (at launch, and whenever the portal changes its mind).
    void apply();
    /// The appearance the application is held in: the choice's, or the portal's for System; none
    /// when the platform's palette decides.
    std::optional<Appearance> heldAppearance() const;

    /// The application palette for `appearance`, made of the theme's colours.
    static QPalette palette(Appearance appearance);
    /// The stored text of a choice ("system", "light", "dark").
    static QString settingsValue(AppearanceChoice choice);

signals:
    /// `choice()` changed.
    void choiceChanged();

private:
    ColorSchemePortal* m_portal;
    bool m_holding = false;
};

} // namespace tivra::app
