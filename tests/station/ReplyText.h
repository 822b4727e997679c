#pragma once
// The client's way of reading a station reply, for tests that check what it would cut
// out: the text between a start marker and the first end marker after it (or nothing),
// a quoted JSON value by its key and the key after it, and the backslash escapes undone.

#include <cstddef>
#include <string>

namespace sorvane::station::reply_text {

inline std::string between(const std::string &text, const std::string &start, const std::string &end)
{
    const auto s = text.find(start);
    if (s == std::string::npos)
        return {};
    const auto e = text.find(end, s + start.size());
    if (e == std::string::npos)
        return {};
    return text.substr(s + start.size(), e - s - start.size());
}

inline std::string quotedValue(const std::string &reply, const std::string &key, const std::string &next)
{
    return between(reply, "\"" + key + "\":\"", "\",\"" + next);
}

inline std::string unescape(const std::string &value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        out.push_back(value[i]);
    }
    return out;
}

} // namespace sorvane::station::reply_text
