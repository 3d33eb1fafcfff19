/*
 * Hashes a secret with scrypt into a text that carries its own cost and salt, and checks later
 * entries against such a text. `verify` lets `parse` read the stored value and recomputes the hash
 * with the parameters found there; only when parsing fails does it consider a readable older
 * value. `parse` is the one place that decides what counts as protected, for `isProtected` and
 * `verify` alike, so changing its bounds changes which stored secrets can still be checked.
 */
#include "ui/lock/protectedsecret.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <optional>

namespace tivra::ui::lock {

namespace {

const QString algorithm = QStringLiteral("scrypt");
// scrypt cost: 2^15 × 128 × r bytes = 32 MiB and roughly 0.1 s per hash here.
constexpr int currentLogN = 15;
constexpr int currentR = 8;
constexpr int currentP = 1;
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
// Bounds for parameters read back, so that an edited settings file cannot ask for absurd work.
constexpr int maxLogN = 22;
constexpr int maxR = 32;
constexpr int maxP = 16;

// Shared by writing and reading. Without padding, the 16 salt bytes take 22 characters and the 32
// hash bytes take 43.
constexpr auto base64Options = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

struct Parameters {
    int logN = currentLogN;
    int r = currentR;
    int p = currentP;
};

struct Parsed {
    Parameters parameters;
    QByteArray salt;
    QByteArray hash;
};

std::optional<QByteArray> scrypt(const QByteArray& secret, const QByteArray& salt,
                                 const Parameters& parameters, int length) {
    QByteArray out(length, Qt::Uninitialized);
    const uint64_t n = uint64_t(1) << parameters.logN;
    // OpenSSL refuses work above this limit, and its default of 32 MiB is just too small for
    // today's cost. With N = 32768, r = 8 and p = 1 the first term is 1024 × 32771 = 33,557,504
    // bytes, slightly more than 32 MiB; another 1 MiB is added on top.
    const uint64_t maxMemory = 128 * uint64_t(parameters.r) * (n + uint64_t(parameters.p) + 2) + (1 << 20);
    const int status = EVP_PBE_scrypt(
        secret.constData(), size_t(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
        size_t(salt.size()), n, uint64_t(parameters.r), uint64_t(parameters.p), maxMemory,
        reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()));
    if (status != 1)
        return std::nullopt;
    return out;
}

// Reads one "name=value" field: "ln=15" with the name "ln" gives 15. Another name, a value that is
// not an integer or one outside `low` to `high` gives nothing.
std::optional<int> boundedInt(const QString& field, const QString& name, int low, int high) {
    if (!field.startsWith(name + QLatin1Char('=')))
        return std::nullopt;
    bool ok = false;
    const int value = field.mid(name.size() + 1).toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// Fails on the first invalid character, where Qt's default decoding would skip it, and also
// refuses an empty result, so a blank salt or hash cannot pass.
std::optional<QByteArray> strictBase64(const QString& text) {
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                  base64Options | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

std::optional<Parsed> parse(const QString& stored) {
    // "", "scrypt", "ln=..,r=..,p=..", salt, hash
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != algorithm)
        return std::nullopt;
    const QStringList fields = parts[2].split(QLatin1Char(','));
    if (fields.size() != 3)
        return std::nullopt;
    const auto logN = boundedInt(fields[0], QStringLiteral("ln"), 1, maxLogN);
    const auto r = boundedInt(fields[1], QStringLiteral("r"), 1, maxR);
    const auto p = boundedInt(fields[2], QStringLiteral("p"), 1, maxP);
    const auto salt = strictBase64(parts[3]);
    const auto hash = strictBase64(parts[4]);
    // The hash length is bounded because `verify` derives as many bytes as are stored: a very
    // short hash would be matched by many wrong secrets.
    if (!logN || !r || !p || !salt || !hash || hash->size() < 16 || hash->size() > 64)
        return std::nullopt;
    return Parsed{Parameters{*logN, *r, *p}, *salt, *hash};
}

// One lower parameter is enough: ln=14,r=8,p=1 is weaker, while ln=16,r=8,p=1 is not. The
// parameters are not weighed against each other, so ln=16,r=4,p=1 counts as weaker too.
bool weakerThanCurrent(const Parameters& parameters) {
    return parameters.logN < currentLogN || parameters.r < currentR || parameters.p < currentP;
}

// The size test comes first so that the comparison cannot read past the shorter array; the
// contents are then compared without stopping at the first difference.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

QString ProtectedSecret::protect(const QString& secret) {
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // The salt's bytes are uninitialised until this call fills them, so a failure must return
    // before they are used.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), saltBytes) != 1)
        return QString();
    QByteArray bytes = secret.toUtf8();
    const Parameters parameters;
    const auto hash = scrypt(bytes, salt, parameters, hashBytes);
    // Wipes this UTF-8 copy before the failure check, so that it is cleared on both paths.
    OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    if (!hash)
        return QString();
    return QStringLiteral("$%1$ln=%2,r=%3,p=%4$%5$%6")
        .arg(algorithm)
        .arg(parameters.logN)
        .arg(parameters.r)
        .arg(parameters.p)
        .arg(QString::fromLatin1(salt.toBase64(base64Options)),
             QString::fromLatin1(hash->toBase64(base64Options)));
}

ProtectedSecret::Verification ProtectedSecret::verify(const QString& secret, const QString& stored,
                                                      Legacy legacy) {
    if (const auto parsed = parse(stored)) {
        QByteArray bytes = secret.toUtf8();
        const auto hash = scrypt(bytes, parsed->salt, parsed->parameters, int(parsed->hash.size()));
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
        const bool matches = hash && constantTimeEqual(*hash, parsed->hash);
        // An upgrade is asked for only after a match, because only then is `secret` known to be
        // the right text to protect again.
        return Verification{matches, matches && weakerThanCurrent(parsed->parameters)};
    }
    if (isLegacy(stored, legacy)) {
        // A readable value needs replacing whenever it matches, hence the same flag for both
        // results.
        const bool matches = constantTimeEqual(secret.toUtf8(), stored.toUtf8());
        return Verification{matches, matches};
    }
    return Verification{};
}

bool ProtectedSecret::isProtected(const QString& stored) {
    return parse(stored).has_value();
}

// `\A` and `\z` tie the pattern to the whole text; `$` would also accept a trailing line break.
// "123456" is a six-digit value, "12345" and "1234567" are not.
bool ProtectedSecret::isLegacy(const QString& stored, Legacy legacy) {
    static const QRegularExpression sixDigits(QStringLiteral("\\A[0-9]{6}\\z"));
    // One or more "x,y" points joined by hyphens, each coordinate a decimal number.
    static const QRegularExpression patternText(QStringLiteral(
        "\\A[0-9]+(\\.[0-9]+)?,[0-9]+(\\.[0-9]+)?(-[0-9]+(\\.[0-9]+)?,[0-9]+(\\.[0-9]+)?)*\\z"));
    return (legacy == Legacy::SixDigits ? sixDigits : patternText).match(stored).hasMatch();
}

} // namespace tivra::ui::lock
