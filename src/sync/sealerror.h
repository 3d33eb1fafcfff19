#pragma once

namespace tivra::sync {

/// Why sealing produced nothing.
enum class SealError {
    EmptyPassword,          ///< the password is empty; text is never sealed without one
    RandomGeneratorFailure, ///< the secure random generator could not supply salts or IV
    KeyDerivationFailure,   ///< PBKDF2 reported an error
    EncryptionFailure,      ///< the cipher or the HMAC reported an error, or the text is too large
};

/// Why opening produced no text. The first four are the reasons of the sealed format itself; the
/// others can only come from text that this program never seals.
enum class OpenError {
    UnknownFormat,         ///< no bytes (empty or not strict Base64), or the version byte is not 3
    MessageTooShort,       ///< fewer bytes than the 34-byte header
    NotSealedWithPassword, ///< the options byte does not say "keys derived from a password"
    AuthenticationFailure, ///< the tag does not match: wrong password or changed bytes
    DecryptionFailure,     ///< authentic bytes whose ciphertext or padding is malformed
    InvalidUtf8,           ///< the opened bytes are not valid UTF-8
    KeyDerivationFailure,  ///< PBKDF2 reported an error
};

} // namespace tivra::sync
