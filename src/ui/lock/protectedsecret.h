#pragma once

#include <QString>

namespace tivra::ui::lock {

/// The stored form of a PIN or pattern: a random salt and a slow one-way hash of the secret,
/// written as a self-describing text
///
///     $scrypt$ln=15,r=8,p=1$<salt>$<hash>
///
/// (salt and hash in Base64 without padding), so that the cost can be raised later and older
/// texts still verify. Values written by earlier versions in readable form are recognised by
/// the caller's legacy rule and compared directly. Nothing here logs. Safe on any thread.
class ProtectedSecret final {
public:
    /// The outcome of a verification.
    struct Verification {
        bool matches = false;
        /// The secret matched a readable or weaker stored form: store `protect(secret)` instead.
        bool needsUpgrade = false;
    };

    /// What a readable value of an earlier version looks like.
    enum class Legacy {
        SixDigits,   ///< exactly six decimal digits (a PIN)
        PatternText, ///< decimal numbers, commas and hyphens only (a pattern)
    };

    /// The protected form of `secret` with a fresh random salt; empty only if the system's random
    /// generator or the hash fails.
    static QString protect(const QString& secret);
    /// Checks `secret` against `stored`: a protected form is recomputed and compared in constant
    /// time; a readable value of the `legacy` kind is compared directly. Anything else never matches.
    static Verification verify(const QString& secret, const QString& stored, Legacy legacy);
    /// True when `stored` is a protected form this class can read.
    static bool isProtected(const QString& stored);
    /// True when `stored` is a readable value of the `legacy` kind.
    static bool isLegacy(const QString& stored, Legacy legacy);
};

} // namespace tivra::ui::lock
