/*
 * Sorts a command's arguments into positionals, options with a value and flags in one pass;
 * anything that fits none of these marks the whole set invalid, while parsing goes on.
 */
#include "cli/commandarguments.h"

namespace tivra::cli {

CommandArguments::CommandArguments(const QStringList& arguments, const QStringList& optionsWithValue,
                                   const QStringList& flags) {
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as positional, as does everything after "--".
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            m_positional << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (optionsWithValue.contains(argument) && i + 1 < arguments.size() &&
                   !m_options.contains(argument)) {
            // The next argument is taken as the value even if it starts with a dash. An option
            // that comes last or is repeated ends up invalid.
            m_options.insert(argument, arguments.at(++i));
        } else if (flags.contains(argument) && !m_flags.contains(argument)) {
            m_flags << argument;
        } else {
            m_valid = false;
        }
    }
}

// With a maximum of 127, "127" passes because 120 is not above 127 - 7, while "128" fails because
// 120 is above 127 - 8. Signs and spaces are refused.
std::optional<qint64> CommandArguments::wholeNumber(const QString& text, qint64 maximum) {
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Checked before each step, so that no number, however long, wraps.
        if (value > maximum / 10 || value * 10 > maximum - digit)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<QString> CommandArguments::option(const QString& name) const {
    const auto found = m_options.constFind(name);
    if (found == m_options.cend())
        return std::nullopt;
    return *found;
}

} // namespace tivra::cli
