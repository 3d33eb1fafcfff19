/*
 * Stores the last pause without its jitter, so that growth starts from the bare value, and a
 * one-shot flag lets a single try skip the wait.
 */
#include "core/backoff.h"

#include <QRandomGenerator>

#include <algorithm>

namespace tivra::core {

Backoff::Backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : m_first(first), m_longest(longest) {}

std::chrono::milliseconds Backoff::next() {
    if (m_atOnce) {
        m_atOnce = false;
        return std::chrono::milliseconds(0);
    }
    // With 1 s first, this gives 1000, 1500, then 2250 ms; jitter follows the cap, so 60 s can
    // return 75 s.
    m_last = std::min(m_longest, std::max(m_first, m_last * 3 / 2));
    const auto jitter = QRandomGenerator::global()->bounded(qint64(m_last.count() / 4 + 1));
    return m_last + std::chrono::milliseconds(jitter);
}

void Backoff::reset() {
    m_last = std::chrono::milliseconds(0);
    m_atOnce = false;
}

void Backoff::retryAtOnce() {
    reset();
    m_atOnce = true;
}

} // namespace tivra::core
