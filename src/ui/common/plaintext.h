#pragma once

#include <QString>

namespace tivra::ui {

/// Texts that come from the user or the cloud (folder names, note titles, e-mail addresses,
/// server messages) shown by widgets that would otherwise read something into them: a tooltip
/// that looks like markup is rendered as rich text, and "&" in a button label marks a mnemonic.
class PlainText final {
public:
    /// A tooltip showing `text` literally.
    static QString toolTip(const QString& text);
    /// A button label showing `text` literally.
    static QString buttonLabel(const QString& text);
};

} // namespace tivra::ui
