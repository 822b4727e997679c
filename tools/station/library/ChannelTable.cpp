/*
 * Sorts songs into the player's channels. scriptOf reduces a title-and-artist string to one
 * Script. matches tries a Rules channel's script, then its year range, then its genre words, and
 * the first test that holds decides. Each "|"-separated genre word goes to holdsWord: non-ASCII
 * words match as plain substrings, and ASCII words match case-insensitively at word boundaries.
 * Whole and Newest channels never match here.
 */
#include "station/library/ChannelTable.h"

#include <algorithm>
#include <array>

namespace sorvane::station::library {

namespace {

using enum ChannelKind;

// Keep the station's README in step with this table.
constexpr std::array kTable = {
    ChannelRule { "-10", Whole, Script::None, 0, 0, "" },
    ChannelRule { "1", Rules, Script::Han, 0, 0, "华语|華語|国语|國語|mandopop|c-pop|cpop|chinese" },
    ChannelRule { "2", Rules, Script::Latin, 0, 0, "欧美|歐美|western" },
    ChannelRule { "3", Rules, Script::None, 1970, 1979, "" },
    ChannelRule { "4", Rules, Script::None, 1980, 1989, "" },
    ChannelRule { "5", Rules, Script::None, 1990, 1999, "" },
    ChannelRule { "6", Rules, Script::None, 0, 0, "粤语|粵語|广东|廣東|cantopop|cantonese|hk-pop" },
    ChannelRule { "17", Rules, Script::Kana, 0, 0, "日语|日語|j-pop|jpop|j-rock|japanese|enka|演歌" },
    ChannelRule { "18", Rules, Script::Hangul, 0, 0, "韩语|韓語|k-pop|kpop|korean" },
    ChannelRule { "61", Newest, Script::None, 0, 0, "" },
    ChannelRule { "194", Rules, Script::None, 0, 0, "流行|pop" },
    ChannelRule { "7", Rules, Script::None, 0, 0, "摇滚|搖滾|金属|朋克|rock|metal|punk|grunge" },
    ChannelRule { "8", Rules, Script::None, 0, 0, "民谣|民謠|folk|country|singer-songwriter" },
    ChannelRule {
        "9", Rules, Script::None, 0, 0, "轻音乐|輕音樂|纯音乐|新世纪|easy listening|new age|instrumental" },
    ChannelRule { "10", Rules, Script::None, 0, 0, "原声|原聲|配乐|soundtrack|ost|score|film|movie" },
    ChannelRule { "13", Rules, Script::None, 0, 0, "爵士|jazz|swing|bebop" },
    ChannelRule { "27", Rules, Script::None, 0, 0, "古典|歌剧|交响|classical|baroque|opera|symphony" },
    ChannelRule { "28", Rules, Script::None, 0, 0, "动漫|動漫|动画|動畫|游戏|anime|anisong|game|vgm" },
    ChannelRule { "187", Rules, Script::None, 0, 0, "世界音乐|民族|world|ethnic|celtic|reggae|african" },
    ChannelRule { "188", Rules, Script::None, 0, 0, "布鲁斯|蓝调|藍調|blues" },
    ChannelRule {
        "189", Rules, Script::None, 0, 0, "拉丁|探戈|latin|salsa|bossa nova|tango|samba|reggaeton|flamenco" },
    // The mood channels, by the genres that suit each mood.
    ChannelRule { "153", Rules, Script::None, 0, 0,
        "古典|轻音乐|纯音乐|钢琴|classical|ambient|instrumental|piano|new age|lo-fi|post-rock" },
    ChannelRule { "151", Rules, Script::None, 0, 0, "民谣|摇滚|folk|country|rock|reggae|world" },
    ChannelRule {
        "152", Rules, Script::None, 0, 0, "轻音乐|钢琴|ambient|new age|acoustic|piano|lounge|chillout" },
    ChannelRule { "154", Rules, Script::None, 0, 0,
        "摇滚|电子|舞曲|说唱|rock|metal|punk|electronic|dance|edm|techno|house|hip hop|hip-hop|rap" },
    ChannelRule { "155", Rules, Script::None, 0, 0,
        "抒情|民谣|轻音乐|ballad|acoustic|folk|soft rock|bossa nova|new age" },
    ChannelRule {
        "77", Rules, Script::None, 0, 0, "流行|轻音乐|easy listening|soft rock|pop|lounge|acoustic" },
    ChannelRule {
        "32", Rules, Script::None, 0, 0, "爵士|布鲁斯|jazz|bossa nova|lounge|soul|blues|chanson|acoustic" },
    ChannelRule { "257", Rules, Script::None, 0, 0,
        "电子|舞曲|说唱|electronic|dance|edm|techno|house|trance|drum and bass|hip hop|hip-hop|rap|rock" },
};

// Folds only A–Z, so bytes of multi-byte UTF-8 sequences pass through unchanged.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether word occurs in genre: ASCII words as whole words in any case.
bool holdsWord(std::string_view genre, std::string_view word)
{
    // Any byte of 0x80 or above makes the word non-ASCII, so Han words such as "流行" skip the
    // boundary test and match anywhere, byte for byte.
    const bool ascii
        = std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return genre.find(word) != std::string_view::npos;
    if (word.size() > genre.size())
        return false;
    for (size_t i = 0; i + word.size() <= genre.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < word.size() && same; ++k)
            same = lowerAscii(genre[i + k]) == word[k];
        if (!same)
            continue;
        // For "pop" in "J-Pop", the match at i=2 follows '-' and ends at the string's end, so it
        // counts. In "Popcorn", the match at i=0 is followed by 'c', so it is rejected and the
        // scan goes on to later positions.
        const bool startsWord = i == 0 || !isAsciiAlnum(genre[i - 1]);
        const bool endsWord = i + word.size() == genre.size() || !isAsciiAlnum(genre[i + word.size()]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace

// The span views the namespace-level constexpr array, so it stays valid for the whole program.
std::span<const ChannelRule> channelTable()
{
    return kTable;
}

Script scriptOf(std::string_view utf8)
{
    bool han = false, kana = false, hangul = false, latin = false, other = false;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length. For "é" (0xC3 0xA9): n=2, c starts as 0x03, and
        // (0x03<<6)|0x29 gives 0xE9, which falls in the Latin range. A sequence cut short at the
        // end decodes from the bytes present, and then i passes the end and stops the loop.
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        // The Latin range leaves out 0xD7 (×) and 0xF7 (÷). Digits, spaces and ASCII punctuation
        // set no flag, so a string of them alone yields None.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7))
            latin = true;
        else if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
            kana = true;
        else if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
            hangul = true;
        else if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)
            || (c >= 0x20000 && c <= 0x3FFFF))
            han = true;
        else if (c >= 0x370 && c < 0x3000)
            other = true; // Greek, Cyrillic, Arabic, Thai, …
    }
    // The order sets precedence: a Japanese title mixing kanji and kana gives Kana, and Han with
    // Latin (a Chinese title with an English artist) gives Han. Latin counts only when no Greek,
    // Cyrillic or similar letter appears.
    if (kana)
        return Script::Kana;
    if (hangul)
        return Script::Hangul;
    if (han)
        return Script::Han;
    if (latin && !other)
        return Script::Latin;
    return Script::None;
}

std::string_view scriptName(Script script)
{
    switch (script) {
    case Script::Han:
        return "Han";
    case Script::Latin:
        return "Latin";
    case Script::Kana:
        return "Kana";
    case Script::Hangul:
        return "Hangul";
    case Script::None:
        break;
    }
    // None leaves the switch and gets the empty name.
    return "";
}

bool matches(const ChannelRule &rule, Script script, std::string_view genre, int year)
{
    if (rule.kind != ChannelKind::Rules)
        return false;
    // A rule whose script is None never matches on script, even for a song whose script is also
    // None.
    if (rule.script != Script::None && rule.script == script)
        return true;
    // For example, year 1985 against channel "4" (1980–1989) matches. A song's year of 0 matches
    // no range.
    if (rule.yearFrom != 0 && year >= rule.yearFrom && year <= rule.yearTo)
        return true;
    std::string_view words = rule.genreWords;
    // An empty genre skips the word tests. With "rock|metal", "rock" is tried first; then bar=4
    // trims the list to "metal", for which find gives npos, so substr takes the rest and the loop
    // breaks after it.
    while (!words.empty() && !genre.empty()) {
        const auto bar = words.find('|');
        if (holdsWord(genre, words.substr(0, bar)))
            return true;
        if (bar == std::string_view::npos)
            break;
        words.remove_prefix(bar + 1);
    }
    return false;
}

} // namespace sorvane::station::library
