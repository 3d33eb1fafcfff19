#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tivra::ui::editor {

/// A command of the formatting toolbar for the editor ("didTapToolbar"): an action text and a
/// text-to-text dictionary of parameters. The toolbar's parts send it with their `toolbarTapped`
/// signal; its map form ("action", "moreData") is what `userInfo` and `parse` read and write.
struct ToolbarMessage {
    using Parameters = QMap<QString, QString>;

    QString action;
    Parameters moreData;

    /// The user information for a message.
    static QVariantMap userInfo(const QString& action, const Parameters& moreData);
    /// Reads a message's map form. No value when "action" is missing or not text; "moreData" of another
    /// type reads as empty, and parameters whose value is not text are left out.
    static std::optional<ToolbarMessage> parse(const QVariantMap& userInfo);
    /// A parameter read as a decimal integer; a missing key reads as `missing`. No value when the
    /// text is not a whole decimal number in the range of int.
    std::optional<int> integer(const QString& key, std::optional<int> missing = std::nullopt) const;
    /// A parameter as text; a missing key reads as the empty text.
    QString text(const QString& key) const { return moreData.value(key); }
};

} // namespace tivra::ui::editor

Q_DECLARE_METATYPE(tivra::ui::editor::ToolbarMessage)
