// The pure parts of the music library: reading Latin-1-labelled texts, lyric files and
// their normalisation, the channel table and the shuffled rotation.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "station/Replies.h"
#include "station/library/ChannelTable.h"
#include "station/library/LyricText.h"
#include "station/library/Rotation.h"
#include "station/library/TagText.h"

using namespace sorvane::station;
using namespace sorvane::station::library;

TEST(Latin1Rule, GbBytesWithChineseAreGbAnythingElseLatin1)
{
    const struct
    {
        std::string bytes, utf8;
    } cases[] = {
        { "\xDC\xD4\xC0\xF2\xBB\xA8", "茉莉花" }, // GBK
        { "\x95\x34\xB2\x35", "𠮷" }, // a four-byte GB18030 character
        { "Caf\xE9", "Café" }, // E9 at the end cuts a GB character off
        { "\xE9t\xE9", "été" }, // E9 74 is a GB character, the last E9 starts none
        { "\xA1\xA1", "\xE3\x80\x80" }, // GB ideographic space: CJK punctuation
        { "\xA3\xC1", "£Á" }, // valid GB, but a fullwidth A is no CJK character
        { "plain ASCII", "plain ASCII" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(latin1OrGb18030(c.bytes), c.utf8) << c.bytes;
    // An ID3v1 field (30 bytes) may cut its last GB character in half.
    std::string cut = "A";
    for (int i = 0; i < 14; ++i)
        cut += "\xDC\xD4"; // 茉
    cut += "\xDC";
    ASSERT_EQ(cut.size(), 30u);
    std::string fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen += "茉";
    EXPECT_EQ(id3v1Field(cut, 30), "A" + fourteen);
    EXPECT_EQ(id3v1Field("Caf\xE9", 30), "Café");
    EXPECT_EQ(id3v1Field(cut.substr(1), 30), latin1OrGb18030(cut.substr(1))); // not full: the rule alone

    // The reading of unknown bytes prefers UTF-8.
    EXPECT_EQ(anyBytesToUtf8("茉莉花"), "茉莉花");
    EXPECT_EQ(anyBytesToUtf8("\xB8\xE8"), "歌");
}

std::string utf16(std::u16string_view text, bool littleEndian)
{
    std::string out;
    for (char16_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out += littleEndian ? std::string { lo, hi } : std::string { hi, lo };
    }
    return out;
}

TEST(LyricFile, EveryEncodingReadsAsUtf8)
{
    const std::string text = "[00:01.00]乚字 ]\n";
    const struct
    {
        const char *name;
        std::string bytes;
    } cases[] = {
        { "UTF-8", text },
        { "UTF-8 with BOM", "\xEF\xBB\xBF" + text },
        { "UTF-16LE with BOM", utf16(u"\uFEFF[00:01.00]乚字 ]\n", true) },
        { "UTF-16BE with BOM", utf16(u"\uFEFF[00:01.00]乚字 ]\n", false) },
        // 乚 ends in the byte of "]": only a reader that steps by character keeps it whole.
        { "GB18030", "[00:01.00]\x81\x5D\xD7\xD6 ]\n" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(lyricFileToUtf8(c.bytes), text) << c.name;
}

TEST(LyricNormalising, LinesComeOneTagEachSortedAndShifted)
{
    const struct
    {
        const char *name;
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        { "headers dropped, two tags expanded, sorted",
            "[ti:歌]\n[ar:人]\n[00:03.00]三\n[00:01.00][00:05.50]一和五\n[00:02]二\n",
            "[00:01.00]一和五\n[00:02.00]二\n[00:03.00]三\n[00:05.50]一和五\n" },
        { "positive offset shows lines earlier, never before zero",
            "[offset:+500]\n[00:00.20]a\n[00:10.00]b\n", "[00:00.00]a\n[00:09.50]b\n" },
        { "negative offset shows them later", "[00:01.00]a\n[offset:-1500]\n", "[00:02.50]a\n" },
        { "word stamps dropped", "[00:01.00]<00:01.00>好<00:01.50>一朵\n", "[00:01.00]好一朵\n" },
        { "brackets in the words made full-width", "[00:01.00][Chorus] la\n", "[00:01.00]［Chorus］ la\n" },
        { "milliseconds and colon fractions", "[01:02.345]a\r\n[01:03:40]b\r\n",
            "[01:02.34]a\n[01:03.40]b\n" },
        { "same time keeps the file's order", "[00:01.00]x\n[00:01.00]y\n", "[00:01.00]x\n[00:01.00]y\n" },
        { "a tag with empty words stays (it clears the line)", "[00:01.00]a\n[00:02.00]\n",
            "[00:01.00]a\n[00:02.00]\n" },
        { "long songs keep minutes above 99", "[120:00.00]late\n", "[120:00.00]late\n" },
        { "untimed text kept as lines", "first\n\nsecond\n", "first\nsecond\n" },
        { "headers only: no lyrics", "[ti:x]\n[ar:y]\n", std::nullopt },
        { "empty: no lyrics", "", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(normaliseLrc(c.in), c.out) << c.name;
}

TEST(ChannelTable, ScriptsOfTitleAndArtist)
{
    const struct
    {
        const char *text;
        Script script;
    } cases[] = {
        { "茉莉花 江苏民歌", Script::Han },
        { "花 ひらく", Script::Kana },
        { "사랑 歌", Script::Hangul },
        { "Björk Jóga", Script::Latin },
        { "Кино Latin", Script::None },
        { "1999 - 2000", Script::None },
    };
    for (const auto &c : cases)
        EXPECT_EQ(scriptOf(c.text), c.script) << c.text;
}

TEST(ChannelTable, RulesMatchScriptsYearsAndWholeGenreWords)
{
    auto rule = [](std::string_view id) {
        for (const auto &r : channelTable())
            if (r.id == id)
                return r;
        ADD_FAILURE() << id;
        return ChannelRule {};
    };
    const struct
    {
        const char *channel;
        Script script;
        const char *genre;
        int year;
        bool member;
    } cases[] = {
        { "1", Script::Han, "", 0, true },
        { "1", Script::Latin, "Mandopop", 0, true },
        { "2", Script::Han, "", 0, false },
        { "4", Script::None, "", 1985, true },
        { "4", Script::None, "", 1990, false },
        { "194", Script::None, "J-Pop", 0, true },
        { "194", Script::None, "Pop/Rock", 0, true },
        { "194", Script::None, "Popcorn", 0, false },
        { "7", Script::None, "POST-ROCK", 0, true },
        { "10", Script::None, "Post-rock", 0, false }, // "ost" is a word of its own only
        { "13", Script::None, "爵士乐", 0, true },
        { "6", Script::Han, "", 0, false }, // Cantonese is told by genre words only
        { "6", Script::Han, "粤语流行", 0, true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(matches(rule(c.channel), c.script, c.genre, c.year), c.member)
            << c.channel << " " << c.genre << " " << c.year;

    // Every channel of the player's list has one row, and only those.
    std::set<std::string_view> ids;
    for (const auto &r : channelTable()) {
        EXPECT_TRUE(channelName(r.id)) << r.id;
        EXPECT_TRUE(ids.insert(r.id).second) << r.id;
    }
    EXPECT_EQ(ids.size(), 29u);
}

// The README's table is the same table as the code's.
TEST(ChannelTable, ReadmeShowsTheTable)
{
    const char *source = std::getenv("SORVANE_SOURCE_DIR"); // set by CTest
    if (!source)
        GTEST_SKIP() << "SORVANE_SOURCE_DIR is not set";
    std::ifstream in(std::string(source) + "/tools/station/README.md");
    ASSERT_TRUE(in);
    std::map<std::string, std::string> rows; // id -> the rest of the row
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("| `"))
            continue;
        const auto close = line.find('`', 3);
        rows[line.substr(3, close - 3)] = line;
    }
    for (const auto &r : channelTable()) {
        ASSERT_TRUE(rows.count(std::string(r.id))) << r.id;
        std::ostringstream expected;
        expected << "| `" << r.id << "` | " << *channelName(r.id) << " | ";
        if (r.kind == ChannelKind::Whole)
            expected << "the whole library | | |";
        else if (r.kind == ChannelKind::Newest)
            expected << "the " << kNewestCount << " newest files | | |";
        else {
            expected << scriptName(r.script) << " | ";
            if (r.yearFrom)
                expected << r.yearFrom << "–" << r.yearTo;
            std::string words(r.genreWords);
            for (size_t bar; (bar = words.find('|')) != std::string::npos;)
                words.replace(bar, 1, ", ");
            expected << " | " << words << " |";
        }
        std::string want = expected.str();
        // Empty cells read "| |" in the README.
        for (size_t at; (at = want.find("|  |")) != std::string::npos;)
            want.replace(at, 4, "| |");
        EXPECT_EQ(rows[std::string(r.id)], want);
    }
}

TEST(Rotation, EverySongOnceARoundAndNoRepeatAcrossRounds)
{
    std::mt19937_64 random(7);
    Rotation rotation;
    const std::vector<uint32_t> members { 1, 2, 3, 4, 5 };
    std::optional<uint32_t> last;
    for (int round = 0; round < 200; ++round) {
        std::set<uint32_t> seen;
        for (size_t i = 0; i < members.size(); ++i) {
            const auto song = rotation.next(members, 1, random);
            ASSERT_TRUE(song);
            EXPECT_TRUE(seen.insert(*song).second) << "repeated in round " << round;
            if (i == 0 && last) {
                EXPECT_NE(*song, *last) << "round " << round << " starts with the song that ended the last";
            }
            last = song;
        }
    }
    // One song: it repeats; none: nothing.
    Rotation single;
    EXPECT_EQ(single.next({ 9 }, 1, random), 9u);
    EXPECT_EQ(single.next({ 9 }, 1, random), 9u);
    EXPECT_EQ(Rotation().next({}, 1, random), std::nullopt);
}

TEST(Rotation, SongsJoiningOrLeavingChangeTheCurrentRound)
{
    std::mt19937_64 random(11);
    Rotation rotation;
    std::vector<uint32_t> members { 1, 2, 3 };
    std::set<uint32_t> played { *rotation.next(members, 1, random) };
    members = { 1, 2, 3, 4, 5 }; // two songs found since
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(played.insert(*rotation.next(members, 2, random)).second);
    EXPECT_EQ(played.size(), 5u);

    // A song that left its channel is not played; a channel that changes wholesale
    // (the whole library standing in until its own songs come) plays its own at once.
    Rotation other;
    other.next({ 1, 2, 3, 4 }, 1, random);
    EXPECT_EQ(other.next({ 7 }, 2, random), 7u);
}
