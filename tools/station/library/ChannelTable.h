#pragma once
// How a music library fills the player's channels: one table, reproduced in the
// station's README (tests/station checks the two agree).
//
// A song belongs to a channel when any of the channel's tests holds:
//  - script: the script of its title and artist together (see scriptOf);
//  - genre words: one of the words occurs in its genre tag; words of ASCII letters match
//    whole words only ("pop" matches "J-Pop" and "Pop/Rock", not "Popcorn"), any case;
//    other words match anywhere;
//  - years: its year tag lies in the range.
// The whole library and the newest files are channels of their own kind. A channel
// without songs plays the whole library.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sorvane::station::library {

enum class Script : uint8_t {
    None, // no letters, or letters of several kinds that fit no rule
    Han, // Chinese characters without kana or Hangul
    Latin, // Latin letters only
    Kana, // any kana (Japanese)
    Hangul, // any Hangul (Korean)
};

enum class ChannelKind : uint8_t {
    Whole, // every song
    Newest, // the kNewestCount most recently modified files
    Rules, // script, genre words and years
};

struct ChannelRule
{
    std::string_view id;
    ChannelKind kind = ChannelKind::Rules;
    Script script = Script::None; // None: no script test
    int yearFrom = 0, yearTo = 0; // 0: no year test
    std::string_view genreWords; // separated by "|"; empty: no genre test
};

inline constexpr size_t kNewestCount = 100;

// Every channel of the player's list, in the list's order.
std::span<const ChannelRule> channelTable();

Script scriptOf(std::string_view utf8);
std::string_view scriptName(Script script); // "Han", "Latin", "Kana", "Hangul", "" for None

// Whether a song with these tags belongs to a channel of kind Rules.
bool matches(const ChannelRule &rule, Script script, std::string_view genre, int year);

} // namespace sorvane::station::library
