#include "station/library/TagText.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tstring.h>

#include <optional>

#include "text/Encoding.h"

namespace sorvane::station::library {

namespace {

bool isValidGb18030(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t n = text::charLength(bytes, i);
        if (n == 1)
            return false; // 0x80, 0xFF, a bad trail byte or a cut-off sequence
        i += n;
    }
    return true;
}

bool isCjk(char32_t c)
{
    return (c >= 0x3000 && c <= 0x303F) // CJK punctuation
        || (c >= 0x3040 && c <= 0x30FF) // kana
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0x20000 && c <= 0x3FFFF) // Han
        || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF); // Hangul
}

bool holdsCjk(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (isCjk(c))
            return true;
        i += n;
    }
    return false;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

TagLib::String fromUtf8(const std::string &utf8)
{
    return TagLib::String(utf8, TagLib::String::UTF8);
}

std::string_view view(const TagLib::ByteVector &data)
{
    return { data.data(), data.size() };
}

class Id3v2Latin1 : public TagLib::ID3v2::Latin1StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        // ID3v2 texts may end in NUL padding, which is no part of the text.
        std::string_view bytes = view(data);
        while (!bytes.empty() && bytes.back() == '\0')
            bytes.remove_suffix(1);
        return fromUtf8(latin1OrGb18030(bytes));
    }
};

class Id3v1Latin1 : public TagLib::ID3v1::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        // ID3v1 fields are padded with NULs or spaces.
        std::string_view bytes = view(data);
        const size_t width = bytes.size();
        if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
            bytes = bytes.substr(0, nul);
        while (!bytes.empty() && bytes.back() == ' ')
            bytes.remove_suffix(1);
        return fromUtf8(id3v1Field(bytes, width));
    }
};

// RIFF INFO texts of WAV files carry no encoding at all: UTF-8 when they are, else the
// rule (Chinese software writes GBK there too).
class RiffInfoText : public TagLib::RIFF::Info::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        std::string_view bytes = view(data);
        while (!bytes.empty() && bytes.back() == '\0')
            bytes.remove_suffix(1);
        return fromUtf8(anyBytesToUtf8(bytes));
    }
};

// TagLib's own complaints about a file would add lines to the one line the library logs
// for each file it skips.
class Silent : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String &) override { }
};

} // namespace

std::optional<std::string> gb18030WithCjk(std::string_view bytes)
{
    if (!isValidGb18030(bytes))
        return std::nullopt;
    std::string utf8 = text::gbToUtf8(bytes);
    if (!holdsCjk(utf8))
        return std::nullopt;
    return utf8;
}

std::string latin1OrGb18030(std::string_view bytes)
{
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return std::string(bytes);
    if (auto gb = gb18030WithCjk(bytes))
        return *gb;
    return latin1ToUtf8(bytes);
}

std::string id3v1Field(std::string_view bytes, size_t width)
{
    // A full field may end in the first byte of a character cut off by the width.
    if (bytes.size() == width && !bytes.empty() && static_cast<unsigned char>(bytes.back()) >= 0x81
        && !gb18030WithCjk(bytes))
        if (auto gb = gb18030WithCjk(bytes.substr(0, bytes.size() - 1)))
            return *gb;
    return latin1OrGb18030(bytes);
}

std::string anyBytesToUtf8(std::string_view bytes)
{
    if (text::isUtf8(bytes))
        return std::string(bytes);
    return latin1OrGb18030(bytes);
}

void installTagLibLatin1Rule()
{
    // TagLib keeps the pointers and never frees them: they live as long as the process.
    static const Id3v2Latin1 id3v2;
    static const Id3v1Latin1 id3v1;
    static const RiffInfoText riffInfo;
    static Silent silent;
    TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
    TagLib::ID3v1::Tag::setStringHandler(&id3v1);
    TagLib::RIFF::Info::Tag::setStringHandler(&riffInfo);
    TagLib::setDebugListener(&silent);
}

} // namespace sorvane::station::library
