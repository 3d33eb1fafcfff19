#include "ui/common/plaintext.h"

#include <QTextDocument>

namespace tivra::ui {

QString PlainText::toolTip(const QString& text) {
    // Qt guesses the format of a tooltip; text that could pass for markup is handed over as an
    // escaped paragraph, which shows the same characters and loads nothing.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString PlainText::buttonLabel(const QString& text) {
    QString label = text;
    return label.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace tivra::ui
