#pragma once

#include "sync/sealerror.h"

#include <QByteArray>

#include <optional>

namespace tivra::sync {

/// The fresh random inputs of one sealing: the two key-derivation salts and the cipher's IV.
struct SealParameters {
    QByteArray encryptionSalt; ///< 8 bytes
    QByteArray hmacSalt;       ///< 8 bytes
    QByteArray iv;             ///< 16 bytes
};

/// The sealed byte layout, version 3 with password-derived keys:
/// 0x03, 0x01, encryption salt (8), HMAC salt (8), IV (16), AES-256-CBC ciphertext with PKCS #7
/// padding, then the HMAC-SHA256 tag (32) over everything before it. Both 32-byte keys come from
/// PBKDF2-HMAC-SHA1, 10,000 iterations, derived anew on every call and wiped after use.
/// All functions are pure and may run on any thread at the same time.
class SealedBytes final {
public:
    static constexpr int kSaltLength = 8;
    static constexpr int kIvLength = 16;
    static constexpr int kHeaderLength = 34;
    static constexpr int kTagLength = 32;
    static constexpr int kKeyLength = 32;
    static constexpr int kIterations = 10000;
    static constexpr char kVersion = 0x03;
    static constexpr char kPasswordOption = 0x01;

    /// The outcome of sealing: the sealed bytes, or why there are none.
    struct Sealing {
        QByteArray bytes;
        std::optional<SealError> error;
    };
    /// The outcome of opening: the plaintext bytes, or why there are none.
    struct Opening {
        QByteArray plaintext;
        std::optional<OpenError> error;
    };

    /// Draws both salts and the IV from the system's secure random generator; nothing when it fails.
    static std::optional<SealParameters> drawParameters();

    /// Seals `plaintext` with keys derived from `password` (its bytes as given) and the salts and
    /// IV of `parameters`, which must be fresh for every sealing; fixed ones serve only to check the
    /// format against other implementations.
    static Sealing seal(const QByteArray& plaintext, const QByteArray& password,
                        const SealParameters& parameters);

    /// Opens `sealed`: checks version, length and options, then the tag over all 32 bytes in
    /// constant time, and only then decrypts. No plaintext is returned unless every check passed.
    static Opening open(const QByteArray& sealed, const QByteArray& password);

    /// The sealed length for a plaintext of `plaintextLength` bytes.
    static qsizetype sealedLength(qsizetype plaintextLength);

    /// Why `sealed` cannot open whatever the password, told from its form alone (version,
    /// options, a length that is the header, a whole number of cipher blocks and the tag), or
    /// nothing when only the keys can tell. Derives no key.
    static std::optional<OpenError> formProblem(const QByteArray& sealed);

    /// How many keys this process has derived so far (every seal and every open that gets that
    /// far derives two): what opening documents costs, for the log and the tests.
    static quint64 keyDerivations();
};

} // namespace tivra::sync
