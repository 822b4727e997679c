// The private copy of the current song's cover that desktop peers (media widgets,
// notifications) read: they show only local pictures, so the downloaded bytes go into a
// file of our own cache directory and its file:// address is what we hand out.
#pragma once

#include "storage/DataDirectory.h"
#include "storage/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::storage {

// $XDG_CACHE_HOME/sorvane, or $HOME/.cache/sorvane when XDG_CACHE_HOME is unset, empty or
// not absolute. Missing directories are created with mode 0700. Returns NoDataDirectory
// when neither variable gives a directory or it cannot be created.
Result<std::filesystem::path> cacheDirectory(const EnvironmentGetter &environment);
// The same with the process environment.
Result<std::filesystem::path> cacheDirectory();

// The kind of picture the bytes start with, by their signature; None for anything else
// (an HTML error page, a truncated download, nothing at all).
enum class PictureType { None, Jpeg, Png, Gif, WebP, Bmp };
PictureType pictureType(std::string_view bytes);

// "file://" + the absolute path, percent-encoded outside the unreserved characters and "/".
std::string fileUrl(const std::filesystem::path &absolutePath);

// Keeps the cover file of the song that plays now. Not thread-safe: one owner, one thread
// at a time. store() writes with plain blocking I/O (about 1.5 ms for a cover of a few
// hundred KiB here, a few ms for several MiB; downloads are capped by the web layer), so
// the natural place to call it is where the cover download finishes, off the UI thread.
//
// The file name never comes from the network: the copy alternates between the two names
// "cover-a.<ext>" and "cover-b.<ext>" (ext from the picture's signature). One reused name
// would make desktop widgets and notification servers keep showing the previous picture,
// as they cache by address; with two names the address changes on every song, and the
// file being replaced is the one from two songs ago, which no peer is reading any more.
//
// Every file is created 0600 by this process under a fresh temporary name (O_EXCL, so a
// link planted there is never followed) and renamed over its final name, which replaces
// a planted symbolic link instead of writing through it. The directory itself is opened
// with O_NOFOLLOW and must be a directory owned by us; it is narrowed to 0700.
class CoverCopy
{
public:
    // `directory` must exist (see cacheDirectory()). Stale cover-a/cover-b files of an
    // earlier run are removed.
    explicit CoverCopy(std::filesystem::path directory);
    // The files stay on disk: a notification may still show the last picture.
    ~CoverCopy() = default;
    CoverCopy(const CoverCopy &) = delete;
    CoverCopy &operator=(const CoverCopy &) = delete;

    // Writes `bytes` as the new cover and returns its file:// address. When the bytes are
    // not a picture, or writing fails, the copy is cleared and the result is empty
    // (never the address of the previous song's picture); the error says why.
    Result<std::string> store(std::string_view bytes);

    // Forgets the current picture and removes both files (no song, or a song without a
    // cover).
    void clear();

    // The file:// address of the current picture, empty when there is none.
    const std::string &url() const { return m_url; }
    // Its path, empty when there is none.
    const std::filesystem::path &path() const { return m_current; }

private:
    void removeFile(const std::filesystem::path &name);

    std::filesystem::path m_directory;
    std::filesystem::path m_current; // full path of the file the address points to
    std::filesystem::path m_previous; // the other name's file, from the song before
    bool m_nextIsA = true;
    std::string m_url;
};

} // namespace sorvane::storage
