#pragma once
// Lyric files and embedded lyrics turned into what the player's lyric lookup reads:
// one "[mm:ss.xx]words" line per time tag, sorted by time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane::station::library {

// The bytes of a lyric file as UTF-8: UTF-8 with or without a BOM, UTF-16 with a BOM,
// anything else as GB18030 (a byte that is no GB18030 character becomes U+FFFD).
std::string lyricFileToUtf8(std::string_view bytes);

// LRC text normalised for the player:
// - every line's leading time tags ([m:ss], [mm:ss.xx], [mm:ss.xxx], [mm:ss:xx]) each
//   give one line "[mm:ss.xx]words" (minutes two digits or more, hundredths of a second);
// - header tags such as [ti:…], [ar:…], [offset:…] are dropped; [offset:±ms] moves every
//   line, a positive offset showing lines earlier (never before 00:00.00);
// - word stamps <mm:ss.xx> inside the words are dropped; square brackets left in the
//   words become full-width ［］ (the player splits lyrics at every "[");
// - lines are sorted by time, lines of the same time keep the file's order;
// - lines are ended by "\n".
// Text without any time tag is kept as its lines of words (the player shows such
// lyrics as unsynchronised); nothing when no words are left at all.
std::optional<std::string> normaliseLrc(std::string_view utf8);

// Synchronised lyrics as (milliseconds, words) pairs, written as LRC text.
std::string timedLinesToLrc(const std::vector<std::pair<uint32_t, std::string>> &lines);

} // namespace sorvane::station::library
