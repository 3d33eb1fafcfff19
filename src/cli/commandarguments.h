#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tivra::cli {

/// The arguments of one command split into options ("--name VALUE", or a flag "--name" alone)
/// and the rest, in order.
/// A "--" ends the options: everything after it is taken as it is, even when it starts with "-".
/// An unknown option, an option given twice or without its value makes the arguments invalid.
class CommandArguments final {
public:
    /// Splits `arguments`, knowing the options that take a value and the flags that take none.
    CommandArguments(const QStringList& arguments, const QStringList& optionsWithValue,
                     const QStringList& flags = {});

    /// False when the arguments do not fit (see above).
    bool isValid() const { return m_valid; }
    /// The arguments that are not options.
    const QStringList& positional() const { return m_positional; }
    /// The value of `--name`, when given.
    std::optional<QString> option(const QString& name) const;
    /// True when the flag `--name` was given.
    bool flag(const QString& name) const { return m_flags.contains(name); }

    /// `text` as a whole number from 0 to `maximum`, when it is one written plainly: decimal
    /// digits only, no sign, no spaces, no exponent. Empty for anything else, or above `maximum`.
    static std::optional<qint64> wholeNumber(const QString& text, qint64 maximum);

private:
    QStringList m_positional;
    QHash<QString, QString> m_options;
    QStringList m_flags;
    bool m_valid = true;
};

} // namespace tivra::cli
