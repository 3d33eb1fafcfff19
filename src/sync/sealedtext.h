#pragma once

#include "sync/sealerror.h"

#include <QString>

#include <optional>

namespace tivra::sync {

/// Text fields as they travel to the cloud: encrypted and authenticated with keys derived from a
/// password (the user identifier), carried as one line of standard Base64. See SealedBytes for the
/// byte layout. Pure and stateless: safe to call from any thread, several at once. Each call runs
/// two 10,000-iteration key derivations, so keep it off the main thread.
class SealedText final {
public:
    /// The outcome of `seal`: the sealed text, or why there is none.
    struct Sealed {
        QString text;
        std::optional<SealError> error;
        /// True when `text` holds the sealed form.
        bool ok() const { return !error.has_value(); }
    };
    /// The outcome of `open`: the opened text, or why there is none (then `text` is empty).
    struct Opened {
        QString text;
        std::optional<OpenError> error;
        /// True when `text` is the opened text.
        bool ok() const { return !error.has_value(); }
    };

    /// Seals `text` (its UTF-8 bytes) with `password`, using fresh random salts and IV. Every text,
    /// the empty one included, has a sealed form; an empty password, or a failure of the random
    /// generator or the key derivation, gives an error and no text.
    static Sealed seal(const QString& text, const QString& password);

    /// The longest sealed text `open` takes: no cloud document (1 MiB at most) holds a longer one.
    static constexpr qsizetype maxSealedLength = 1 << 20;

    /// Opens `sealedText` with `password`. Anything but strict Base64 (standard alphabet, "="
    /// padding, no spaces or line breaks), and anything longer than `maxSealedLength`, counts as
    /// zero bytes and fails as an unknown format, before any key is derived.
    static Opened open(const QString& sealedText, const QString& password);

    /// Why `sealedText` cannot open whatever the password, told from its length and bytes alone
    /// (see SealedBytes::formProblem), or nothing when only the keys can tell. Derives no key:
    /// check every field of a document this way before opening any of them.
    static std::optional<OpenError> formProblem(const QString& sealedText);

    /// Decodes strict standard Base64; any other input gives empty bytes.
    static QByteArray decodeBase64(const QString& text);

    /// The reason as the program names it, e.g. "authentication failure".
    static QString describe(OpenError error);
    /// The reason as the program names it, e.g. "empty password".
    static QString describe(SealError error);
};

} // namespace tivra::sync
