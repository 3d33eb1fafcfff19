// Times sealing and opening texts of 0 B, 1 KB and 100 KB next to the floor they cannot beat: one
// PBKDF2-HMAC-SHA1 derivation of 10,000 iterations, measured in the same run (a seal and an open
// each run two). Build in release (cmake --preset ci) and run build/bench/tivra_sealbench [rounds].

#include "sync/sealedbytes.h"
#include "sync/sealedtext.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using tivra::sync::SealedBytes;
using tivra::sync::SealedText;

namespace {

using Clock = std::chrono::steady_clock;

/// The median of `rounds` timed runs of `work`, in milliseconds.
double medianMilliseconds(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

volatile unsigned char sink;

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const QString password = QStringLiteral("benchmark-user-id-0123456789");
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray salt("8 bytes!");

    const double derivation = medianMilliseconds(rounds, [&] {
        unsigned char key[SealedBytes::kKeyLength];
        PKCS5_PBKDF2_HMAC_SHA1(passwordBytes.constData(), static_cast<int>(passwordBytes.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()),
                               static_cast<int>(salt.size()), SealedBytes::kIterations, sizeof key, key);
        sink = key[0];
    });
    std::printf("PBKDF2-HMAC-SHA1, %d iterations: %.3f ms (median of %d)\n", SealedBytes::kIterations,
                derivation, rounds);
    std::printf("floor for one seal or one open (two derivations): %.3f ms\n\n", 2 * derivation);
    std::printf("%-8s %12s %12s %14s %14s\n", "text", "seal ms", "open ms", "seal/floor", "open/floor");

    struct Size {
        const char* label;
        int bytes;
    };
    for (const Size size : {Size{"0 B", 0}, Size{"1 KB", 1024}, Size{"100 KB", 100 * 1024}}) {
        const QString text(size.bytes, QLatin1Char('n'));
        QString sealed;
        const double seal =
            medianMilliseconds(rounds, [&] { sealed = SealedText::seal(text, password).text; });
        bool opened = true;
        const double open =
            medianMilliseconds(rounds, [&] { opened = SealedText::open(sealed, password).ok() && opened; });
        if (!opened) {
            std::fprintf(stderr, "opening the %s text failed\n", size.label);
            return 1;
        }
        std::printf("%-8s %12.3f %12.3f %14.2f %14.2f\n", size.label, seal, open, seal / (2 * derivation),
                    open / (2 * derivation));
    }
    return 0;
}
