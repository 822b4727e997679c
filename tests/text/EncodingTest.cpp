/*
 * Tests the conversions between UTF-8, UTF-16 and the program's GB18030 text, which the helpers
 * treat as a byte string. It checks round trips, one replacement character for each bad unit,
 * declared charsets, the euro sign as byte 0x80, and the character-aware length, search and cut.
 * As the expectations show, the replacement character appears as EF BF BD in UTF-8 and as 84 31 A4
 * 37 in GB18030.
 */
#include "text/Encoding.h"

#include <gtest/gtest.h>

using namespace sorvane::text;

namespace {

struct RoundTrip
{
    const char *utf8;
    const char *gb;
};

class EncodingRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(EncodingRoundTrip, Utf8AndGb18030AreInverse)
{
    const auto &c = GetParam();
    EXPECT_EQ(utf8ToGb(c.utf8), c.gb);
    EXPECT_EQ(gbToUtf8(c.gb), c.utf8);
    // Going through UTF-16 as well means both conversion routes must give the same bytes.
    EXPECT_EQ(utf16ToGb(gbToUtf16(c.gb)), c.gb);
}

INSTANTIATE_TEST_SUITE_P(Texts, EncodingRoundTrip,
    testing::Values(
        RoundTrip { "", "" }, RoundTrip { "AC/DC", "AC/DC" }, RoundTrip { "\xE4\xB8\xAD", "\xD6\xD0" }, // 中
        RoundTrip { "M\xC3\xB6tley Cr\xC3\xBC"
                    "e",
            "M\x81\x30\x8B\x32tley Cr\xA8\xB9"
            "e" },
        RoundTrip { "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36" } // an emoji: four GB18030 bytes
        ));

TEST(Encoding, InvalidBytesBecomeReplacementCharacter)
{
    EXPECT_EQ(gbToUtf8("a\xFF"
                       "b"),
        "a\xEF\xBF\xBD"
        "b");
    EXPECT_EQ(gbToUtf8("a\x81"), "a\xEF\xBF\xBD"); // cut-off lead byte
    // A cut-off UTF-8 lead byte at the end becomes one replacement.
    EXPECT_EQ(utf8ToGb("x\xC3"), "x\x84\x31\xA4\x37");
    EXPECT_EQ(utf8ToGb("\xED\xA0\x80"), "\x84\x31\xA4\x37"); // an encoded surrogate is one bad character
    EXPECT_EQ(gbToUtf16("\xFF"), u"\uFFFD");
    // A character GB18030 has no bytes for is one replacement, whatever its length.
    EXPECT_EQ(utf8ToGb("a\xEE\xA0\xB2"
                       "b"),
        "a\x84\x31\xA4\x37"
        "b");
    EXPECT_EQ(utf16ToGb(u"a\uE832b"),
        "a\x84\x31\xA4\x37"
        "b");
    // A lone high surrogate at the end of UTF-16 also becomes one replacement.
    EXPECT_EQ(utf16ToGb(u"a\xD800"), "a\x84\x31\xA4\x37");
}

TEST(Encoding, DeclaredCharsetIsHonoured)
{
    EXPECT_EQ(toGb("\xD6\xD0", "GBK"), "\xD6\xD0");
    // An empty, unknown or differently cased name all read the bytes as UTF-8.
    EXPECT_EQ(toGb("\xE4\xB8\xAD", ""), "\xD6\xD0");
    EXPECT_EQ(toGb("\xE4\xB8\xAD", "Utf-8"), "\xD6\xD0");
    EXPECT_EQ(toGb("\xE4\xB8\xAD", "no-such-charset"), "\xD6\xD0");
    EXPECT_EQ(toGb("\xF6", "iso-8859-1"), "\x81\x30\x8B\x32"); // ö
    // In windows-1252, 0x80 is the euro sign, which the program text also stores as 0x80.
    EXPECT_EQ(toGb("5\x80", "windows-1252"), "5\x80"); // the euro sign
}

TEST(Encoding, CharLength)
{
    // The layout is 'a' at 0, a two-byte character at 1-2, a four-byte one at 3-6, a stray FF at 7
    // and a lone lead byte at 8.
    const std::string_view t = "a\xD6\xD0\x81\x30\x8B\x32\xFF\x81";
    EXPECT_EQ(charLength(t, 0), 1u);
    EXPECT_EQ(charLength(t, 1), 2u);
    EXPECT_EQ(charLength(t, 3), 4u);
    EXPECT_EQ(charLength(t, 7), 1u); // 0xFF never starts a character
    EXPECT_EQ(charLength(t, 8), 1u); // lead byte at the end
    // The four-byte form needs all four bytes, so two of them give a length of 1.
    EXPECT_EQ(charLength("\x81\x30", 0), 1u); // four-byte form cut off
}

TEST(Encoding, FindStepsByCharacter)
{
    // 乕 = 81 5B ends in '[', 乗 = 81 5C ends in '\', 乚 = 81 5D ends in ']'.
    const std::string text = "\x81\x5B"
                             "\x81\x5C"
                             "\x81\x5D"
                             "[x]";
    // The '[' inside 81 5B is a trail byte, so the only match is the real one at byte 6.
    EXPECT_EQ(find(text, "["), 6u);
    EXPECT_EQ(find(text, "]"), 8u);
    EXPECT_EQ(find(text, "\\"), std::string_view::npos);
    // 5B 81 would start on a trail byte and span two characters, so it is not found.
    EXPECT_EQ(find(text, "\x5B\x81"), std::string_view::npos);
    EXPECT_EQ(find(text, "\x81\x5D"), 4u);
    EXPECT_EQ(find(text, "x", 7), 7u);
    // Searching from 7 starts past the '[' at 6.
    EXPECT_EQ(find(text, "[", 7), std::string_view::npos);
    // Offset 3 is the trail byte of 81 5C at 2-3, so the empty needle matches at the next
    // boundary, 4.
    EXPECT_EQ(find(text, "", 3), 4u);
    // A start past the end gives npos, not a failure.
    EXPECT_EQ(find(text, "a", 100), std::string_view::npos);
    EXPECT_TRUE(contains(text, "x]"));
}

// Gives one code point's encoding as a string, for single-value checks.
GbString appendCodePointTo(char32_t cp)
{
    GbString s;
    appendCodePoint(s, cp);
    return s;
}

TEST(Encoding, AppendCodePoint)
{
    GbString s;
    appendCodePoint(s, U'A');
    appendCodePoint(s, U'\u4E2D');
    appendCodePoint(s, U'\U0001F600');
    // A lone surrogate code point gets the replacement bytes.
    appendCodePoint(s, 0xD800);
    EXPECT_EQ(s, "A\xD6\xD0\x94\x39\xFC\x36\x84\x31\xA4\x37");
}

std::string repeat(std::string_view unit, std::size_t times)
{
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Hostile input: every bad unit becomes exactly one replacement, whatever surrounds it,
// and long runs of them convert completely (the run lengths are those a reply can carry).
struct Hostile
{
    const char *name;
    std::string gb; // program text
    std::string utf8; // what gbToUtf8 gives for it
};

class EncodingHostile : public testing::TestWithParam<Hostile>
{
};

// Compares long byte strings without printing them whole.
testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    // Finds the first differing byte; when one string is a prefix of the other, i ends at the
    // shorter size.
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    return testing::AssertionFailure()
        << "sizes " << actual.size() << " and " << expected.size() << ", first difference at byte " << i;
}

TEST_P(EncodingHostile, EachBadUnitIsOneReplacement)
{
    const Hostile &c = GetParam();
    // gbToUtf8 must give the expected text exactly, including long runs.
    EXPECT_TRUE(sameBytes(gbToUtf8(c.gb), c.utf8));
    const std::u16string utf16 = gbToUtf16(c.gb);
    const GbString gb = utf8ToGb(c.utf8);
    // The UTF-16 route must agree with converting the expected UTF-8.
    EXPECT_TRUE(sameBytes(utf16ToGb(utf16), gb));
    // Converting the expected UTF-8 to GB18030 and back must be stable.
    EXPECT_TRUE(sameBytes(gbToUtf8(gb), c.utf8));
}

const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(Inputs, EncodingHostile,
    testing::Values(Hostile { "AllFF", repeat("\xFF", 300000), repeat(kFffd, 300000) },
        Hostile { "LeadBeforeBadTrail", repeat("\x81\x7F", 100000), repeat(kFffd + "\x7F", 100000) },
        Hostile { "BadBetweenGood",
            repeat("\xFF\xD6\xD0"
                   "a",
                50000),
            repeat(kFffd
                    + "\xE4\xB8\xAD"
                      "a",
                50000) },
        Hostile { "CutFourByteForms",
            repeat("\x81\x30\xFF"
                   "x",
                40000),
            repeat(kFffd + "0" + kFffd + "x", 40000) },
        Hostile { "LeadAtTheEnd", repeat("a", 70000) + "\x81", repeat("a", 70000) + kFffd },
        Hostile { "LeadThenControl", repeat("\xFE\x0A", 40000), repeat(kFffd + "\n", 40000) },
        Hostile { "EuroBytes", repeat("\x80", 70000), repeat("\xE2\x82\xAC", 70000) }),
    [](const testing::TestParamInfo<Hostile> &info) { return std::string(info.param.name); });

TEST(Encoding, HostileUtf8AndUtf16Input)
{
    // Stray continuation bytes, cut sequences and surrogates, each one replacement.
    const std::string fffd = "\x84\x31\xA4\x37";
    EXPECT_TRUE(sameBytes(utf8ToGb(repeat("\x80", 100000)), repeat(fffd, 100000)));
    // A cut sequence followed by another lead byte: one replacement per byte.
    EXPECT_TRUE(sameBytes(utf8ToGb(repeat("\xE4\xB8", 50000)), repeat(fffd + fffd, 50000)));
    EXPECT_TRUE(sameBytes(utf8ToGb(repeat("\xED\xA0\x80"
                                          "a",
                              30000)),
        repeat(fffd + "a", 30000)));
    // Unpaired low surrogates are each replaced.
    EXPECT_TRUE(sameBytes(utf16ToGb(std::u16string(100000, u'\xDC00')), repeat(fffd, 100000)));
    EXPECT_TRUE(sameBytes(toGb(repeat("\xFF", 100000), "gbk"), repeat(fffd, 100000)));
    EXPECT_TRUE(sameBytes(toGb(repeat("\xFF", 100000), "utf-8"), repeat(fffd, 100000)));
}

// The euro sign is 0x80 in program texts, as in files written with code page 936.
struct Euro
{
    const char *gb;
    const char *utf8;
};

class EncodingEuro : public testing::TestWithParam<Euro>
{
};

TEST_P(EncodingEuro, ByteEightyIsTheEuroSignBothWays)
{
    const Euro &c = GetParam();
    EXPECT_EQ(gbToUtf8(c.gb), c.utf8);
    EXPECT_EQ(utf8ToGb(c.utf8), c.gb);
    EXPECT_EQ(utf16ToGb(gbToUtf16(c.gb)), c.gb);
    // Declaring GBK keeps 0x80 as the euro sign.
    EXPECT_EQ(toGb(c.gb, "GBK"), c.gb);
}

INSTANTIATE_TEST_SUITE_P(Texts, EncodingEuro,
    testing::Values(Euro { "\x80", "\xE2\x82\xAC" }, Euro { "5\x80", "5\xE2\x82\xAC" },
        Euro { "\xD6\xD0\x80\x80\xD6\xD0", "\xE4\xB8\xAD\xE2\x82\xAC\xE2\x82\xAC\xE4\xB8\xAD" },
        Euro { "\x84\x31\xA4\x37\x80", "\xEF\xBF\xBD\xE2\x82\xAC" }));

TEST(Encoding, GbEuroFormReadsAsEuroAndIsWrittenAsByteEighty)
{
    // A2 E3 reads as the euro sign but is written back as 0x80, so this form does not come back as
    // A2 E3.
    EXPECT_EQ(gbToUtf8("\xA2\xE3"), "\xE2\x82\xAC");
    EXPECT_EQ(utf16ToGb(gbToUtf16("\xA2\xE3")), "\x80");
    EXPECT_EQ(appendCodePointTo(U'\u20AC'), "\x80");
}

TEST(Encoding, CutToLengthEndsOnACharacterBoundary)
{
    EXPECT_EQ(cutToLength("abc", 3), "abc");
    EXPECT_EQ(cutToLength("abcd", 3), "abc");
    EXPECT_EQ(cutToLength("a\xD6\xD0", 2), "a"); // 中 does not fit
    // The four-byte character does not fit in 3 bytes, so nothing is kept.
    EXPECT_EQ(cutToLength("\x81\x30\x8B\x32x", 3), "");
    // Invalid bytes count as one-byte characters and are cut like any other byte.
    EXPECT_EQ(cutToLength("\xFF\xFF\xFF", 2), "\xFF\xFF");
    const std::string longTitle = repeat("\xD6\xD0", 100000);
    // With the default limit, only whole two-byte characters that fit are kept.
    EXPECT_EQ(cutToLength(longTitle), repeat("\xD6\xD0", kMaxShownTextBytes / 2));
}

} // namespace
