/*
 * Reads and writes the library's index cache as a tab-separated text file: a header line, then one
 * line per library file with thirteen fields. saveIndex escapes text with appendEscaped, and
 * loadIndex splits on raw tabs and reverses the escaping with unescape, so fields may hold tabs
 * and line breaks. Any line that fails to parse makes loadIndex return an empty map, so a damaged
 * file reads as no cache at all. indexFileFor names one file per library root by hashing the root
 * path, and saveIndex replaces that file through a temporary file and a rename.
 */
#include "station/library/IndexCache.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace sorvane::station::library {

namespace fs = std::filesystem;

namespace {

// A first line that differs in any byte, version number included, makes loadIndex return an empty
// map.
constexpr std::string_view kHeader = "sorvane-library-index 1";
// Field order: path, size, mtime in ns, audio flag, title or skip reason, artist, album, genre,
// year, length, kbps, cover extension, lyrics flag.
constexpr size_t kFields = 13;

// This is the 64-bit FNV-1a hash; its value names the index file, so changing it leaves every
// existing cache file unfound.
uint64_t fnv1a(std::string_view bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
}

void appendEscaped(std::string &out, std::string_view field)
{
    for (char c : field) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out.push_back(c);
    }
}

std::string unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // A lone backslash at the very end of a field is kept as it is rather than read past the
        // field.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out.push_back(field[i]);
            continue;
        }
        const char c = field[++i];
        // Any other escaped byte stands for itself, which is how "\\" becomes a single backslash.
        out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return out;
}

bool toInt(const std::string &text, int64_t &out)
{
    // strtoll would accept "" as 0 with end at the terminator, so empty text is rejected here.
    if (text.empty())
        return false;
    char *end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    // Rejects trailing text: "12x" stops at 'x' and fails.
    return *end == '\0';
}

} // namespace

fs::path defaultCacheDir()
{
    // Only absolute values count; a relative XDG_CACHE_HOME falls through to HOME.
    if (const char *xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / "sorvane";
    if (const char *home = std::getenv("HOME"); home && *home == '/')
        return fs::path(home) / ".cache" / "sorvane";
    return {};
}

fs::path indexFileFor(const fs::path &cacheDir, const fs::path &root)
{
    // "library-" plus 16 hex digits plus ".index" is 30 bytes, well inside the buffer.
    char name[64];
    std::snprintf(
        name, sizeof name, "library-%016llx.index", static_cast<unsigned long long>(fnv1a(root.native())));
    return cacheDir / name;
}

IndexMap loadIndex(const fs::path &file)
{
    IndexMap index;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kHeader)
        return index;
    std::vector<std::string> fields;
    while (std::getline(in, line)) {
        fields.clear();
        size_t start = 0;
        for (;;) {
            const auto tab = line.find('\t', start);
            // When tab is npos, substr takes the rest of the line, so the last field needs no
            // trailing tab.
            fields.push_back(unescape(std::string_view(line).substr(start, tab - start)));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() != kFields)
            return {}; // not an index this version wrote: read everything afresh
        CachedFile entry;
        int64_t size = 0, audio = 0, year = 0, length = 0, kbps = 0, lyrics = 0;
        // Fields 0, 4–7 and 11 are text; every other field must parse as a whole integer or the
        // entire index is dropped.
        if (!toInt(fields[1], size) || !toInt(fields[2], entry.mtimeNs) || !toInt(fields[3], audio)
            || !toInt(fields[8], year) || !toInt(fields[9], length) || !toInt(fields[10], kbps)
            || !toInt(fields[12], lyrics))
            return {};
        entry.size = static_cast<std::uintmax_t>(size);
        entry.audio = audio != 0;
        // For a skipped file, field 4 holds the reason and the other text fields are ignored.
        if (entry.audio) {
            entry.tags.title = std::move(fields[4]);
            entry.tags.artist = std::move(fields[5]);
            entry.tags.album = std::move(fields[6]);
            entry.tags.genre = std::move(fields[7]);
            entry.tags.year = static_cast<int>(year);
            entry.tags.lengthSeconds = static_cast<int>(length);
            entry.tags.kbps = static_cast<int>(kbps);
            entry.tags.coverExt = std::move(fields[11]);
            entry.tags.hasLyrics = lyrics != 0;
        } else {
            entry.reason = std::move(fields[4]);
        }
        // A path that appears twice keeps its first line, because emplace does not overwrite.
        index.emplace(std::move(fields[0]), std::move(entry));
    }
    return index;
}

bool saveIndex(const fs::path &file, const IndexMap &index)
{
    std::error_code ec;
    // The error is ignored here; a missing folder surfaces as a failed write below.
    fs::create_directories(file.parent_path(), ec);
    std::string out(kHeader);
    out += '\n';
    for (const auto &[path, entry] : index) {
        const FileTags &t = entry.tags;
        appendEscaped(out, path);
        out += '\t' + std::to_string(entry.size) + '\t' + std::to_string(entry.mtimeNs) + '\t'
            + (entry.audio ? "1" : "0") + '\t';
        // Field 4 is the title or the skip reason, chosen by the audio flag just as loadIndex
        // reads it back.
        appendEscaped(out, entry.audio ? t.title : entry.reason);
        for (const std::string *field : { &t.artist, &t.album, &t.genre }) {
            out += '\t';
            appendEscaped(out, *field);
        }
        out += '\t' + std::to_string(t.year) + '\t' + std::to_string(t.lengthSeconds) + '\t'
            + std::to_string(t.kbps) + '\t' + t.coverExt + '\t' + (t.hasLyrics ? "1" : "0") + '\n';
    }
    // Writing a sibling file and renaming it over the target means the index file is either the
    // old one or the whole new one.
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream.write(out.data(), static_cast<std::streamsize>(out.size())) || !stream.flush())
            return false;
    }
    // The block above has already closed the stream; a failed write returns before this point, so
    // the old index stays in place.
    fs::rename(temporary, file, ec);
    return !ec;
}

} // namespace sorvane::station::library
