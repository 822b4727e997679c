/*
 * Loads a catalogue folder into memory and answers lookups on it. load makes two passes. First it
 * reads catalogue.ini into one key map per [song] section, stopping at the first malformed line.
 * Then it validates each section and reads the audio, cover and lyric files it names into a Song.
 * Every error becomes a "file:line: reason" message. The constructor, also public, fills each
 * song's default album path and its SHA-256 digest. findSid and albumSongs scan in catalogue order
 * and return pointers into the catalogue's own vector.
 */
#include "station/Catalogue.h"

#include "text/Encoding.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <system_error>

namespace sorvane::station {

namespace fs = std::filesystem;

namespace {

// 64 shifted left 20 bits, so 64 MiB per named file, checked against the size on disk before any
// byte is read.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// Strips spaces, tabs and CRs at both ends, so CRLF files and spaces around '=' both parse.
// All-blank input gives an empty string.
std::string trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// True when the string is non-empty, at most maxLength long and every character passes ok. The
// length caps keep numeric fields short, for example six digits for length.
bool allOf(std::string_view s, size_t maxLength, const std::function<bool(char)> &ok)
{
    return !s.empty() && s.size() <= maxLength && std::all_of(s.begin(), s.end(), ok);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An optional leading minus then 1 to 9 digits, so "-10" passes and "-" or "+5" fail.
bool isInteger(std::string_view s)
{
    if (!s.empty() && s[0] == '-')
        s.remove_prefix(1);
    return allOf(s, 9, isDigit);
}

// Lower-cased text after the last dot, so "Song.MP3" gives "mp3". A name with no dot or a trailing
// dot gives an empty string.
std::string extensionOf(const std::string &name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return {};
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Reads a file named in the catalogue; the name may not leave the folder.
bool readNamedFile(const fs::path &dir, const std::string &name, std::string &bytes, std::string &reason)
{
    // Only a single path component is accepted: not empty, not "." or "..", with no slash and no
    // NUL.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos) {
        reason = "file name \"" + name + "\" must be a plain name in the catalogue folder";
        return false;
    }
    const fs::path path = dir / name;
    std::error_code ec;
    // is_regular_file follows symlinks. A missing file and a directory both end here.
    if (!fs::is_regular_file(path, ec)) {
        reason = "no file \"" + name + "\"";
        return false;
    }
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        reason = "file \"" + name + "\" is too large or unreadable";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // The buffer is sized from file_size first. A file that shrank before reading makes read fail
    // and gives "cannot read".
    bytes.assign(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        reason = "cannot read \"" + name + "\"";
        return false;
    }
    return true;
}

} // namespace

// An empty albumPath defaults to /subject/<sid>/. The digest is computed here for every song,
// whether it came from load or from code.
Catalogue::Catalogue(std::vector<Song> songs)
    : m_songs(std::move(songs))
{
    for (auto &song : m_songs) {
        if (song.albumPath.empty())
            song.albumPath = "/subject/" + song.sid + "/";
        song.sha256 = sha256Hex(song.audio);
    }
}

// Computes the digest in one call to EVP_Digest. Each byte becomes two lower-case hex digits, high
// nibble first, so SHA-256 gives 64 characters.
std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::optional<Catalogue> Catalogue::load(const fs::path &dir, std::string &error)
{
    const fs::path file = dir / "catalogue.ini";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot open";
        return std::nullopt;
    }

    struct Entry
    {
        std::map<std::string, std::string> values;
        int line = 0;
    };
    std::vector<Entry> entries;
    static const std::set<std::string> known { "sid", "ssid", "title", "artist", "audio", "album",
        "album_path", "channel", "cover", "lyric", "kbps", "length" };
    int lineNo = 0;
    // Returns nullopt so each check can be written as "return fail(...)".
    auto fail = [&](int line, const std::string &reason) {
        error = file.string() + ":" + std::to_string(line) + ": " + reason;
        return std::nullopt;
    };
    for (std::string raw; std::getline(in, raw);) {
        ++lineNo;
        if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0)
            raw.erase(0, 3); // a BOM left by an editor
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (!sorvane::text::isUtf8(line))
            return fail(lineNo, "not UTF-8");
        // A header counts only when it is exactly [song] after trimming. "[Song]" falls through to
        // the key check and fails for lack of '='.
        if (line == "[song]") {
            entries.push_back({ {}, lineNo });
            continue;
        }
        // Splits at the first '=', so a value may itself contain '='. An empty value is stored and
        // later counts as missing for required keys and as invalid for the optional ones that are
        // checked.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            return fail(lineNo, "expected \"key = value\" or \"[song]\"");
        if (entries.empty())
            return fail(lineNo, "a \"[song]\" line must come first");
        const std::string key = trim(std::string_view(line).substr(0, eq));
        if (!known.count(key))
            return fail(lineNo, "unknown key \"" + key + "\"");
        // emplace refuses a key already present, so a repeated key is an error instead of the
        // later value winning.
        if (!entries.back().values.emplace(key, trim(std::string_view(line).substr(eq + 1))).second)
            return fail(lineNo, "\"" + key + "\" given twice");
    }

    std::vector<Song> songs;
    std::set<std::string> sids;
    // Sections are checked in file order and the first bad one stops the load. The sids set
    // catches duplicates across all sections.
    for (const auto &entry : entries) {
        const auto &v = entry.values;
        auto get = [&](const char *key) {
            auto it = v.find(key);
            return it == v.end() ? std::string() : it->second;
        };
        for (const char *key : { "sid", "ssid", "title", "artist", "audio" })
            if (get(key).empty())
                return fail(entry.line, std::string("song lacks \"") + key + "\"");
        Song song;
        song.sid = get("sid");
        song.ssid = get("ssid");
        if (!allOf(song.sid, 12, isDigit))
            return fail(entry.line, "sid must be 1-12 digits");
        if (!sids.insert(song.sid).second)
            return fail(entry.line, "sid " + song.sid + " appears twice");
        if (!allOf(song.ssid, 16, [](char c) { return isDigit(c) || (c >= 'a' && c <= 'z'); }))
            return fail(entry.line, "ssid must be 1-16 lower-case letters or digits");
        song.title = get("title");
        song.artist = get("artist");
        song.albumTitle = get("album");
        song.albumPath = get("album_path");
        // Optional keys are tested with count rather than get, so an absent key keeps the Song
        // default while a present but empty value fails validation.
        if (v.count("channel")) {
            song.channel = get("channel");
            if (!isInteger(song.channel))
                return fail(entry.line, "channel must be an integer");
        }
        if (v.count("kbps")) {
            song.kbps = get("kbps");
            if (!allOf(song.kbps, 5, isDigit))
                return fail(entry.line, "kbps must be digits");
        }
        if (v.count("length")) {
            const std::string length = get("length");
            if (!allOf(length, 6, isDigit))
                return fail(entry.line, "length must be whole seconds");
            // At most six digits, so stoi cannot overflow: the largest value is 999999.
            song.lengthSeconds = std::stoi(length);
        }
        std::string reason;
        if (!readNamedFile(dir, get("audio"), song.audio, reason))
            return fail(entry.line, reason);
        // The extension comes from the name as written. A name without one leaves it empty,
        // replacing the "mp3" default.
        song.audioExt = extensionOf(get("audio"));
        if (v.count("cover")) {
            if (!readNamedFile(dir, get("cover"), song.cover, reason))
                return fail(entry.line, reason);
            song.coverExt = extensionOf(get("cover"));
        }
        if (v.count("lyric")) {
            std::string text;
            if (!readNamedFile(dir, get("lyric"), text, reason))
                return fail(entry.line, reason);
            if (!sorvane::text::isUtf8(text))
                return fail(entry.line, "lyric file \"" + get("lyric") + "\" is not UTF-8");
            song.lyric = std::move(text);
        }
        songs.push_back(std::move(song));
    }
    // A file with no [song] section, or only comments, is an error without a line number.
    if (songs.empty()) {
        error = file.string() + ": no songs";
        return std::nullopt;
    }
    return Catalogue(std::move(songs));
}

const Song *Catalogue::findSid(std::string_view sid) const
{
    for (const auto &song : m_songs)
        if (song.sid == sid)
            return &song;
    return nullptr;
}

std::vector<const Song *> Catalogue::albumSongs(std::string_view albumPath) const
{
    std::vector<const Song *> out;
    for (const auto &song : m_songs)
        if (song.albumPath == albumPath)
            out.push_back(&song);
    return out;
}

// Reading /proc/self/exe needs procfs. Any error there, or no catalogue.ini under
// share/sorvane/demo two levels up, falls back to SORVANE_STATION_DEMO_DIR.
fs::path demoCatalogueDir()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = exe.parent_path().parent_path() / "share" / "sorvane" / "demo";
        if (fs::is_regular_file(beside / "catalogue.ini", ec))
            return beside;
    }
    return SORVANE_STATION_DEMO_DIR;
}

fs::path shortCatalogueDir()
{
    return SORVANE_STATION_SHORT_DIR;
}

} // namespace sorvane::station
