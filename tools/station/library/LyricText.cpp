/*
 * Turns lyric file bytes and embedded lyrics into the LRC text the player reads. lyricFileToUtf8
 * picks an encoding from a BOM or from the bytes themselves. normaliseLrc splits the UTF-8 text
 * into lines, peels the leading bracket tags off each line with parseTime and isHeaderTag, cleans
 * the remaining words with cleanWords, then applies the offset and a stable sort before writing
 * one timeTag line per time. timedLinesToLrc writes already timed pairs in the same format.
 */
#include "station/library/LyricText.h"

#include <algorithm>
#include <cstdio>

#include "station/library/TagText.h"
#include "text/Encoding.h"
#include "text/Iconv.h"

namespace sorvane::station::library {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "[mm:ss.xx]" for a time in milliseconds.
std::string timeTag(int64_t ms)
{
    // Truncates to hundredths, then splits them: 83456 ms gives 8345 hundredths, so 1 minute, 23
    // seconds and 45, which prints "[01:23.45]"; minutes past 99 print more digits.
    const int64_t hundredths = ms / 10;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[%02lld:%02lld.%02lld]", static_cast<long long>(hundredths / 6000),
        static_cast<long long>(hundredths / 100 % 60), static_cast<long long>(hundredths % 100));
    return buffer;
}

// Reads a time tag's inside ("01:23", "1:23.45", "01:23.456", "01:23:45") as
// milliseconds.
std::optional<int64_t> parseTime(std::string_view tag)
{
    size_t i = 0;
    // Reads up to maxDigits digits from position i, advancing i, and reports whether at least one
    // digit was read; a longer run stops early, so the character check that follows fails.
    auto number = [&](size_t maxDigits, int64_t &out) {
        const size_t start = i;
        out = 0;
        while (i < tag.size() && isDigit(tag[i]) && i - start < maxDigits)
            out = out * 10 + (tag[i++] - '0');
        return i > start;
    };
    int64_t minutes = 0, seconds = 0, fraction = 0;
    // Minutes take one to four digits and seconds one or two digits below 60: "1:23" passes, while
    // "1:75" and "12345:00" do not.
    if (!number(4, minutes) || i >= tag.size() || tag[i++] != ':' || !number(2, seconds) || seconds >= 60)
        return std::nullopt;
    int64_t ms = (minutes * 60 + seconds) * 1000;
    if (i < tag.size() && (tag[i] == '.' || tag[i] == ':')) {
        ++i;
        const size_t start = i;
        if (!number(3, fraction))
            return std::nullopt;
        const size_t digits = i - start;
        // The fraction is scaled by its digit count, so ".4", ".40" and ".400" each add 400 ms; a
        // colon separator is read the same way as a dot.
        ms += digits == 1 ? fraction * 100 : digits == 2 ? fraction * 10 : fraction;
    }
    if (i != tag.size())
        return std::nullopt;
    return ms;
}

// A header tag "[key:value]" whose key is letters only.
bool isHeaderTag(std::string_view inside, std::string_view &key, std::string_view &value)
{
    const auto colon = inside.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    key = inside.substr(0, colon);
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    value = inside.substr(colon + 1);
    return true;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Drops word stamps "<mm:ss.xx>" from a line's words. Square brackets left in the words
// become their full-width forms: the player splits lyrics at every "[", so a bracket in
// the words would hide the line.
std::string cleanWords(std::string_view words)
{
    std::string out;
    size_t i = 0;
    while (i < words.size()) {
        if (words[i] == '<') {
            const auto close = words.find('>', i);
            // A "<" that does not close around a valid time is kept as text and falls through to
            // the bracket check below.
            if (close != std::string_view::npos && parseTime(words.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        if (words[i] == '[')
            out += "［";
        else if (words[i] == ']')
            out += "］";
        else
            out.push_back(words[i]);
        ++i;
    }
    return std::string(trim(out));
}

std::optional<int64_t> parseOffset(std::string_view value)
{
    value = trim(value);
    bool negative = false;
    if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
        negative = value[0] == '-';
        value.remove_prefix(1);
    }
    // Allowing at most nine digits keeps stoll far from overflow; a lone sign, inner spaces or any
    // other character give nothing.
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), isDigit))
        return std::nullopt;
    const int64_t ms = std::stoll(std::string(value));
    return negative ? -ms : ms;
}

} // namespace

std::string lyricFileToUtf8(std::string_view bytes)
{
    // A UTF-8 BOM is dropped, and the rest still goes through anyBytesToUtf8, which also accepts
    // bytes that are not UTF-8.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return anyBytesToUtf8(bytes.substr(3));
    const bool le = bytes.starts_with("\xFF\xFE"), be = bytes.starts_with("\xFE\xFF");
    if (le || be) {
        text::Iconv utf16("UTF-8", le ? "UTF-16LE" : "UTF-16BE");
        return utf16.convert(
            bytes.substr(2), "\xEF\xBF\xBD", [](std::string_view, size_t) -> size_t { return 2; });
    }
    if (text::isUtf8(bytes))
        return std::string(bytes);
    return text::gbToUtf8(bytes);
}

std::optional<std::string> normaliseLrc(std::string_view utf8)
{
    struct Line
    {
        int64_t ms;
        size_t order;
        std::string words;
    };
    std::vector<Line> timed;
    std::vector<std::string> plain;
    int64_t offset = 0;

    size_t start = 0;
    // The <= test together with the break below lets the text after the last "\n" count as a line;
    // empty input yields one empty line and so no result.
    while (start <= utf8.size()) {
        auto end = utf8.find('\n', start);
        if (end == std::string_view::npos)
            end = utf8.size();
        std::string_view line = trim(utf8.substr(start, end - start));
        start = end + 1;

        std::vector<int64_t> times;
        bool header = false;
        // Tags are peeled one at a time: "[00:01.00][00:05.00]hi" collects two times and leaves
        // "hi" as the words.
        while (line.starts_with('[')) {
            const auto close = line.find(']');
            if (close == std::string_view::npos)
                break;
            const std::string_view inside = line.substr(1, close - 1);
            std::string_view key, value;
            if (auto ms = parseTime(inside)) {
                times.push_back(*ms);
            } else if (isHeaderTag(inside, key, value)) {
                header = true;
                std::string lowerKey(key);
                std::transform(lowerKey.begin(), lowerKey.end(), lowerKey.begin(), ::tolower);
                if (lowerKey == "offset")
                    offset = parseOffset(value).value_or(offset);
            } else {
                break; // words that happen to start with a bracket
            }
            line = trim(line.substr(close + 1));
        }
        const std::string words = cleanWords(line);
        for (int64_t ms : times)
            timed.push_back({ ms, timed.size(), words });
        if (times.empty() && !header && !words.empty())
            plain.push_back(words);
        if (end == utf8.size())
            break;
    }

    std::string out;
    // Once any timed line exists, the untimed lines are discarded.
    if (!timed.empty()) {
        for (auto &line : timed)
            line.ms = std::max<int64_t>(0, line.ms - offset);
        std::stable_sort(
            timed.begin(), timed.end(), [](const Line &a, const Line &b) { return a.ms < b.ms; });
        for (const auto &line : timed)
            out += timeTag(line.ms) + line.words + "\n";
        return out;
    }
    if (plain.empty())
        return std::nullopt;
    for (const auto &words : plain)
        out += words + "\n";
    return out;
}

std::string timedLinesToLrc(const std::vector<std::pair<uint32_t, std::string>> &lines)
{
    std::string out;
    // The words are written as given, with no bracket replacement, trimming or sorting.
    for (const auto &[ms, words] : lines)
        out += timeTag(ms) + words + "\n";
    return out;
}

} // namespace sorvane::station::library
