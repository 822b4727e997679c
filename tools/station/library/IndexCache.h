#pragma once
// The library's index cache: what was read from each file, keyed by the file's path
// in the library, its size and its modification time, so a restart reads tags only of
// files that are new or changed.
//
// One file per library folder in the cache folder ($XDG_CACHE_HOME/sorvane), named
// after a hash of the folder's path. Text, one file per line, fields separated by
// tabs; tabs, line breaks and backslashes inside fields are escaped. A file that does
// not read as an index counts as empty; saving writes a new file and renames it over
// the old one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "station/library/TagReader.h"

namespace sorvane::station::library {

struct CachedFile
{
    std::uintmax_t size = 0;
    int64_t mtimeNs = 0;
    bool audio = false; // false: skipped, for the reason below
    std::string reason;
    FileTags tags;
};

// Keyed by the path relative to the library folder (bytes as on disk).
using IndexMap = std::unordered_map<std::string, CachedFile>;

// The cache folder: $XDG_CACHE_HOME/sorvane, else $HOME/.cache/sorvane; empty when
// neither is set.
std::filesystem::path defaultCacheDir();
std::filesystem::path indexFileFor(const std::filesystem::path &cacheDir, const std::filesystem::path &root);

IndexMap loadIndex(const std::filesystem::path &file);
// False when the file cannot be written (the library works on without a cache).
bool saveIndex(const std::filesystem::path &file, const IndexMap &index);

} // namespace sorvane::station::library
