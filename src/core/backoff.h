#pragma once

#include <chrono>

namespace tivra::core {

/// The pause before the next try of something that failed because the other side could not be
/// reached: the first pause, then half as long again each time up to the longest, each with up to a
/// quarter more at random so that many clients do not come back at once. Not thread-safe: one
/// owner asks.
class Backoff final {
public:
    explicit Backoff(std::chrono::milliseconds first = std::chrono::seconds(1),
                     std::chrono::milliseconds longest = std::chrono::seconds(60));

    /// The pause before the next try; the one after it grows.
    std::chrono::milliseconds next();
    /// A try got through: the next pause is the first one again.
    void reset();
    /// The next try goes at once, the one after it waits the first pause.
    void retryAtOnce();

private:
    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_longest;
    std::chrono::milliseconds m_last{0};
    bool m_atOnce = false;
};

} // namespace tivra::core
