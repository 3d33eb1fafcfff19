#include "cli/commandarguments.h"

namespace tivra::cli {

CommandArguments::CommandArguments(const QStringList& arguments, const QStringList& optionsWithValue,
                                   const QStringList& flags) {
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            m_positional << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (optionsWithValue.contains(argument) && i + 1 < arguments.size() &&
                   !m_options.contains(argument)) {
            m_options.insert(argument, arguments.at(++i));
        } else if (flags.contains(argument) && !m_flags.contains(argument)) {
            m_flags << argument;
        } else {
            m_valid = false;
        }
    }
}

std::optional<QString> CommandArguments::option(const QString& name) const {
    const auto found = m_options.constFind(name);
    if (found == m_options.cend())
        return std::nullopt;
    return *found;
}

} // namespace tivra::cli
