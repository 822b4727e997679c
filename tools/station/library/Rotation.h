#pragma once
// A channel's shuffled rotation: every song of the channel plays once, in random order,
// before any plays again, and a new round never starts with the song that ended the
// last one. The channel's songs may change between calls (a library still being
// scanned, a channel of the newest files): new songs join the current round at random
// places, songs that left the channel leave it.
//
// Not thread-safe: the owner serialises calls.

#include <cstdint>
#include <optional>
#include <random>
#include <unordered_set>
#include <vector>

namespace sorvane::station::library {

class Rotation
{
public:
    // The next song of the channel whose songs are `members` (song numbers, any order,
    // no duplicates); `version` changes whenever members may have changed. Nothing
    // when members is empty.
    std::optional<uint32_t> next(
        const std::vector<uint32_t> &members, uint64_t version, std::mt19937_64 &random);
    // The song the next call would give without new members, if the round has one left.
    std::optional<uint32_t> peek() const;

private:
    void follow(const std::vector<uint32_t> &members, std::mt19937_64 &random);

    std::vector<uint32_t> m_pending; // the rest of this round; the back plays next
    std::unordered_set<uint32_t> m_members;
    std::optional<uint32_t> m_last;
    std::optional<uint64_t> m_version;
};

} // namespace sorvane::station::library
