/*
 * Wraps the byte format for use with strings: sealing goes from text to UTF-8 to sealed bytes to
 * Base64, and opening walks the same path back. Errors of the byte layer pass through unchanged,
 * while this layer adds its own for the random generator, oversized input and invalid UTF-8.
 * Malformed Base64 becomes empty bytes, which the byte layer reports as an unknown format, so
 * decoding needs no error of its own.
 */
#include "sync/sealedtext.h"

#include "sync/sealedbytes.h"

#include <QStringDecoder>

#include <openssl/crypto.h>

namespace tivra::sync {

namespace {

// "=" is left out on purpose: decodeBase64 counts it separately, as it may stand only at the end.
bool isBase64Character(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'/';
}

/// The password's UTF-8 bytes, wiped when no longer needed.
class PasswordBytes {
public:
    explicit PasswordBytes(const QString& password) : m_bytes(password.toUtf8()) {}
    ~PasswordBytes() {
        if (!m_bytes.isEmpty())
            OPENSSL_cleanse(m_bytes.data(), static_cast<size_t>(m_bytes.size()));
    }
    // A copy would share the buffer, and data() in the destructor would then detach and wipe a
    // duplicate instead of the original bytes.
    PasswordBytes(const PasswordBytes&) = delete;
    PasswordBytes& operator=(const PasswordBytes&) = delete;
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

SealedText::Sealed SealedText::seal(const QString& text, const QString& password) {
    if (password.isEmpty())
        return {{}, SealError::EmptyPassword};
    const std::optional<SealParameters> parameters = SealedBytes::drawParameters();
    if (!parameters)
        return {{}, SealError::RandomGeneratorFailure};
    const PasswordBytes passwordBytes(password);
    const SealedBytes::Sealing sealing = SealedBytes::seal(text.toUtf8(), passwordBytes.bytes(), *parameters);
    if (sealing.error)
        return {{}, sealing.error};
    // Base64 is plain ASCII, so Latin-1 loses nothing. An empty text seals to 82 bytes and so to
    // 112 characters.
    return {QString::fromLatin1(sealing.bytes.toBase64()), std::nullopt};
}

SealedText::Opened SealedText::open(const QString& sealedText, const QString& password) {
    // Checked before decoding, so oversized input costs neither a decoded copy nor a key
    // derivation. The limit counts characters: 1,048,576 still pass.
    if (sealedText.size() > maxSealedLength)
        return {{}, OpenError::UnknownFormat};
    const PasswordBytes passwordBytes(password);
    const SealedBytes::Opening opening = SealedBytes::open(decodeBase64(sealedText), passwordBytes.bytes());
    if (opening.error)
        return {{}, opening.error};

    // Keep a leading U+FEFF: it is part of the text that was sealed.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode() returns a lazy result, and assigning it to a QString runs the conversion. With
    // `auto` here, hasError() would be asked before any byte was read.
    QString text = decoder.decode(opening.plaintext);
    if (decoder.hasError())
        return {{}, OpenError::InvalidUtf8};
    return {text, std::nullopt};
}

std::optional<OpenError> SealedText::formProblem(const QString& sealedText) {
    if (sealedText.size() > maxSealedLength)
        return OpenError::UnknownFormat;
    return SealedBytes::formProblem(decodeBase64(sealedText));
}

QByteArray SealedText::decodeBase64(const QString& text) {
    if (text.size() % 4 != 0)
        return {};
    qsizetype padding = 0;
    // "TQ==" passes and gives one byte; "T=Q=" stops at the Q, because data follows padding.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'=') {
            ++padding;
        } else if (padding > 0 || !isBase64Character(c)) {
            return {}; // an outside character, or data after the padding
        }
    }
    // A group such as "A===" gets through the loop but carries too few bits for even one byte.
    if (padding > 2)
        return {};
    // toLatin1 is lossless here, since the loop has admitted nothing but ASCII characters.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

QString SealedText::describe(OpenError error) {
    // Without a default case, compilers can warn when a new enumerator has no text. The return
    // after the switch serves values outside the enumeration.
    switch (error) {
    case OpenError::UnknownFormat:
        return QStringLiteral("unknown format");
    case OpenError::MessageTooShort:
        return QStringLiteral("message too short");
    case OpenError::NotSealedWithPassword:
        return QStringLiteral("not sealed with a password");
    case OpenError::AuthenticationFailure:
        return QStringLiteral("authentication failure");
    case OpenError::DecryptionFailure:
        return QStringLiteral("decryption failure");
    case OpenError::InvalidUtf8:
        return QStringLiteral("invalid UTF-8");
    case OpenError::KeyDerivationFailure:
        return QStringLiteral("key derivation failure");
    }
    return QStringLiteral("unknown error");
}

QString SealedText::describe(SealError error) {
    switch (error) {
    case SealError::EmptyPassword:
        return QStringLiteral("empty password");
    case SealError::RandomGeneratorFailure:
        return QStringLiteral("random generator failure");
    case SealError::KeyDerivationFailure:
        return QStringLiteral("key derivation failure");
    case SealError::EncryptionFailure:
        return QStringLiteral("encryption failure");
    }
    return QStringLiteral("unknown error");
}

} // namespace tivra::sync
