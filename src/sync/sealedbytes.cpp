/*
 * Turns plaintext bytes into a self-contained, password-protected message and back. Sealing fills
 * one buffer front to back: header, ciphertext, then a tag computed over what the buffer holds so
 * far. Opening cuts that buffer at the same fixed offsets and checks the tag before it decrypts
 * anything. One key encrypts and a second, from its own salt, authenticates. The form check
 * repeats the cheap tests of opening without deriving keys, and the calls share no state but an
 * atomic count of derivations.
 */
#include "sync/sealedbytes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <atomic>
#include <climits>
#include <memory>

namespace tivra::sync {

namespace {

const unsigned char* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Chosen for non-const arrays: data() detaches a shared buffer first, so OpenSSL's writes cannot
// reach another QByteArray that shares it.
unsigned char* bytesOf(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

/// A derived key that wipes itself when it goes out of scope.
struct DerivedKey {
    unsigned char bytes[SealedBytes::kKeyLength];
    // OPENSSL_cleanse is not optimised away as a plain memset of a dying object may be. As a
    // destructor it covers the early error returns too.
    ~DerivedKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// Relaxed order is enough, because the number stands alone and no other data is published through
// it.
std::atomic<quint64> derivedKeys{0};

// Counts the attempt before running it, so a failed derivation is counted as well. An empty
// password can arrive here from open, since seal turns one away earlier.
bool deriveKey(const QByteArray& password, const QByteArray& salt, DerivedKey& key) {
    derivedKeys.fetch_add(1, std::memory_order_relaxed);
    // An empty QByteArray may hand out a null pointer; PBKDF2 wants a valid one even for length 0.
    static const char empty = 0;
    const char* passwordBytes = password.isEmpty() ? &empty : password.constData();
    return PKCS5_PBKDF2_HMAC_SHA1(passwordBytes, static_cast<int>(password.size()), bytesOf(salt),
                                  static_cast<int>(salt.size()), SealedBytes::kIterations,
                                  SealedBytes::kKeyLength, key.bytes) == 1;
}

// `tag` must have room for kTagLength bytes. A result of another length counts as a failure,
// because callers copy or compare exactly 32 bytes.
bool computeTag(const DerivedKey& key, const char* data, qsizetype length, unsigned char* tag) {
    unsigned int tagLength = 0;
    const unsigned char* result =
        HMAC(EVP_sha256(), key.bytes, SealedBytes::kKeyLength, reinterpret_cast<const unsigned char*>(data),
             static_cast<size_t>(length), tag, &tagLength);
    return result != nullptr && tagLength == SealedBytes::kTagLength;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newCipherContext() {
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

// OpenSSL takes and reports lengths as int. The margin of two blocks keeps the casts, and the sum
// of the update and final lengths, below INT_MAX.
bool fitsCipherLength(qsizetype length) {
    return length <= INT_MAX - 2 * EVP_MAX_BLOCK_LENGTH;
}

} // namespace

std::optional<SealParameters> SealedBytes::drawParameters() {
    // One draw of 32 bytes is cut into bytes 0-7, 8-15 and 16-31, so a single check covers both
    // salts and the IV.
    QByteArray random(2 * kSaltLength + kIvLength, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(random), static_cast<int>(random.size())) != 1)
        return std::nullopt;
    return SealParameters{random.left(kSaltLength), random.mid(kSaltLength, kSaltLength),
                          random.mid(2 * kSaltLength, kIvLength)};
}

qsizetype SealedBytes::sealedLength(qsizetype plaintextLength) {
    // Padding always adds 1 to 16 bytes, so a whole block is added when the text already ends on a
    // block boundary: 0 and 15 bytes both give 34 + 16 + 32 = 82, while 16 bytes give 98.
    return kHeaderLength + 16 * (plaintextLength / 16 + 1) + kTagLength;
}

quint64 SealedBytes::keyDerivations() {
    return derivedKeys.load(std::memory_order_relaxed);
}

// Keep the order of these tests in step with open, so that both name the same reason for the same
// malformed bytes. Reading byte 1 relies on the header length having been checked first.
std::optional<OpenError> SealedBytes::formProblem(const QByteArray& sealed) {
    if (sealed.isEmpty() || sealed.at(0) != kVersion)
        return OpenError::UnknownFormat;
    if (sealed.size() < kHeaderLength)
        return OpenError::MessageTooShort;
    if (sealed.at(1) != kPasswordOption)
        return OpenError::NotSealedWithPassword;
    if (sealed.size() < kHeaderLength + kTagLength)
        return OpenError::AuthenticationFailure;
    // With the right keys such bytes fail to decrypt, with any others to authenticate.
    const qsizetype ciphertextLength = sealed.size() - kHeaderLength - kTagLength;
    // A message of 82 bytes leaves 82 - 34 - 32 = 16, one block, and passes; one of 66 bytes
    // leaves 0 and fails, as even an empty plaintext fills a padded block.
    if (ciphertextLength == 0 || ciphertextLength % 16 != 0)
        return OpenError::DecryptionFailure;
    return std::nullopt;
}

SealedBytes::Sealing SealedBytes::seal(const QByteArray& plaintext, const QByteArray& password,
                                       const SealParameters& parameters) {
    if (password.isEmpty())
        return {{}, SealError::EmptyPassword};
    // The layout has no length fields, so wrong sizes would shift all that follows. The cipher
    // also reads 16 IV bytes through a bare pointer.
    if (parameters.encryptionSalt.size() != kSaltLength || parameters.hmacSalt.size() != kSaltLength ||
        parameters.iv.size() != kIvLength)
        return {{}, SealError::EncryptionFailure};
    if (!fitsCipherLength(plaintext.size()))
        return {{}, SealError::EncryptionFailure};

    DerivedKey encryptionKey;
    DerivedKey hmacKey;
    if (!deriveKey(password, parameters.encryptionSalt, encryptionKey) ||
        !deriveKey(password, parameters.hmacSalt, hmacKey))
        return {{}, SealError::KeyDerivationFailure};

    QByteArray sealed;
    sealed.reserve(sealedLength(plaintext.size()));
    sealed.append(kVersion).append(kPasswordOption);
    sealed.append(parameters.encryptionSalt).append(parameters.hmacSalt).append(parameters.iv);

    // The spare block holds the padding that the final step may write beyond the plaintext's
    // length.
    QByteArray ciphertext(plaintext.size() + EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
    CipherContext context = newCipherContext();
    int written = 0;
    int finalWritten = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, encryptionKey.bytes,
                           bytesOf(parameters.iv)) != 1 ||
        EVP_EncryptUpdate(context.get(), bytesOf(ciphertext), &written, bytesOf(plaintext),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytesOf(ciphertext) + written, &finalWritten) != 1)
        return {{}, SealError::EncryptionFailure};
    // For 20 plaintext bytes the update writes 16 and the final step another 16, which makes 32
    // bytes of ciphertext.
    ciphertext.truncate(written + finalWritten);
    sealed.append(ciphertext);

    unsigned char tag[kTagLength];
    // Must run after the ciphertext is appended and before the tag is, so that the version,
    // options, salts and IV are authenticated along with the ciphertext.
    if (!computeTag(hmacKey, sealed.constData(), sealed.size(), tag))
        return {{}, SealError::EncryptionFailure};
    sealed.append(reinterpret_cast<const char*>(tag), kTagLength);
    return {sealed, std::nullopt};
}

SealedBytes::Opening SealedBytes::open(const QByteArray& sealed, const QByteArray& password) {
    if (sealed.isEmpty() || sealed.at(0) != kVersion)
        return {{}, OpenError::UnknownFormat};
    if (sealed.size() < kHeaderLength)
        return {{}, OpenError::MessageTooShort};
    if (sealed.at(1) != kPasswordOption)
        return {{}, OpenError::NotSealedWithPassword};
    // Without room for a whole tag the comparison cannot succeed.
    if (sealed.size() < kHeaderLength + kTagLength)
        return {{}, OpenError::AuthenticationFailure};

    DerivedKey encryptionKey;
    DerivedKey hmacKey;
    if (!deriveKey(password, sealed.mid(2, kSaltLength), encryptionKey) ||
        !deriveKey(password, sealed.mid(2 + kSaltLength, kSaltLength), hmacKey))
        return {{}, OpenError::KeyDerivationFailure};

    // The tag is the last 32 bytes. In an 82-byte message the first 50 are authenticated, and
    // bytes 34 to 49 of those are the ciphertext.
    const qsizetype authenticatedLength = sealed.size() - kTagLength;
    unsigned char expected[kTagLength];
    if (!computeTag(hmacKey, sealed.constData(), authenticatedLength, expected))
        return {{}, OpenError::AuthenticationFailure};
    // An ordinary memcmp may stop at the first difference, and its timing would then tell how much
    // of a tag was right.
    if (CRYPTO_memcmp(expected, sealed.constData() + authenticatedLength, kTagLength) != 0)
        return {{}, OpenError::AuthenticationFailure};

    const QByteArray ciphertext = sealed.mid(kHeaderLength, authenticatedLength - kHeaderLength);
    // Tested after the tag, so a bad length under a wrong password is reported as an
    // authentication failure.
    if (ciphertext.isEmpty() || ciphertext.size() % 16 != 0 || !fitsCipherLength(ciphertext.size()))
        return {{}, OpenError::DecryptionFailure};

    // The IV starts at 2 + 16 = 18 and ends at 34, where the ciphertext begins.
    const QByteArray iv = sealed.mid(2 + 2 * kSaltLength, kIvLength);
    QByteArray plaintext(ciphertext.size() + EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
    CipherContext context = newCipherContext();
    int written = 0;
    int finalWritten = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, encryptionKey.bytes, bytesOf(iv)) !=
            1 ||
        EVP_DecryptUpdate(context.get(), bytesOf(plaintext), &written, bytesOf(ciphertext),
                          static_cast<int>(ciphertext.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytesOf(plaintext) + written, &finalWritten) != 1) {
        // The update may already have written decrypted blocks before the final step rejects the
        // padding, so the buffer is wiped before it is released.
        OPENSSL_cleanse(plaintext.data(), static_cast<size_t>(plaintext.size()));
        return {{}, OpenError::DecryptionFailure};
    }
    // The final step drops the padding: 32 ciphertext bytes holding a 20-byte text give 16 from
    // the update and 4 from the final step.
    plaintext.truncate(written + finalWritten);
    return {plaintext, std::nullopt};
}

} // namespace tivra::sync
