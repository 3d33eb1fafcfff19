/*
 * Converts toolbar messages to and from a variant map and reads their integer parameters. Writing
 * and parsing share the two key constants, so both sides stay in step. Parsing only sorts out what
 * is not text; whether a parameter is a number is decided when integer is called for it.
 */
#include "ui/editor/toolbarmessage.h"

#include <QMetaType>
#include <QRegularExpression>

namespace tivra::ui::editor {

namespace {
const QString actionKey = QStringLiteral("action");
const QString moreDataKey = QStringLiteral("moreData");
} // namespace

QVariantMap ToolbarMessage::userInfo(const QString& action, const Parameters& moreData) {
    QVariantMap parameters;
    for (auto it = moreData.cbegin(); it != moreData.cend(); ++it)
        parameters.insert(it.key(), it.value());
    return {{actionKey, action}, {moreDataKey, parameters}};
}

std::optional<ToolbarMessage> ToolbarMessage::parse(const QVariantMap& userInfo) {
    const QVariant action = userInfo.value(actionKey);
    if (action.typeId() != QMetaType::QString)
        return std::nullopt;
    ToolbarMessage message{action.toString(), {}};
    const QVariant moreData = userInfo.value(moreDataKey);
    if (moreData.typeId() == QMetaType::QVariantMap) {
        const QVariantMap parameters = moreData.toMap();
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
            if (it.value().typeId() == QMetaType::QString)
                message.moreData.insert(it.key(), it.value().toString());
        }
    }
    return message;
}

std::optional<int> ToolbarMessage::integer(const QString& key, std::optional<int> missing) const {
    // The fallback covers an absent key only; a key with empty text fails the pattern and gives no
    // value.
    if (!moreData.contains(key))
        return missing;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString value = moreData.value(key);
    // The pattern refuses text with leading blanks, which toInt would accept.
    if (!decimal.match(value).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    // Digits alone do not guarantee the range: "2147483648" passes the pattern but does not fit an
    // int.
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace tivra::ui::editor
