/*
 * Keeps one shuffled round of song numbers for a channel. next compares the version and lets
 * follow reconcile the round with the current members, refills and reshuffles an exhausted round,
 * then pops the back. peek reads the back without changing anything.
 */
#include "station/library/Rotation.h"

#include <algorithm>

namespace sorvane::station::library {

void Rotation::follow(const std::vector<uint32_t> &members, std::mt19937_64 &random)
{
    std::unordered_set<uint32_t> now(members.begin(), members.end());
    std::erase_if(m_pending, [&](uint32_t song) { return !now.count(song); });
    for (uint32_t song : members) {
        if (m_members.count(song))
            continue;
        // A newcomer plays somewhere in the rest of this round.
        std::uniform_int_distribution<size_t> place(0, m_pending.size());
        m_pending.insert(m_pending.begin() + static_cast<std::ptrdiff_t>(place(random)), song);
    }
    m_members = std::move(now);
}

std::optional<uint32_t> Rotation::next(
    const std::vector<uint32_t> &members, uint64_t version, std::mt19937_64 &random)
{
    // m_version starts empty, so the first call always runs follow.
    if (m_version != version) {
        follow(members, random);
        m_version = version;
    }
    if (m_members.empty())
        return std::nullopt;
    if (m_pending.empty()) {
        m_pending.assign(m_members.begin(), m_members.end());
        std::shuffle(m_pending.begin(), m_pending.end(), random);
        // With songs 4, 7 and 9 and last song 7, a shuffle ending in 7 swaps it with index 0 or 1.
        if (m_pending.size() > 1 && m_last && m_pending.back() == *m_last) {
            std::uniform_int_distribution<size_t> other(0, m_pending.size() - 2);
            std::swap(m_pending.back(), m_pending[other(random)]);
        }
    }
    const uint32_t song = m_pending.back();
    m_pending.pop_back();
    m_last = song;
    return song;
}

std::optional<uint32_t> Rotation::peek() const
{
    if (m_pending.empty())
        return std::nullopt;
    return m_pending.back();
}

} // namespace sorvane::station::library
