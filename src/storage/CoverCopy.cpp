/*
 * Locates the cache directory, recognises picture bytes by their signature, and keeps the current
 * cover under one of two alternating names. The CoverCopy constructor deletes every
 * cover-a/cover-b entry in the directory. store() checks the signature, reopens and verifies the
 * directory through openDirectory, writes a 0600 temporary, renames it over the slot name, and
 * updates m_current, m_previous and m_url. clear() unlinks the files those members name. Every
 * failure path in store() calls clear(), so url() and path() do not keep an address from an
 * earlier song. The directory is opened afresh on each store and closed again by FileDescriptor.
 */
#include "storage/CoverCopy.h"

#include "storage/FileDescriptor.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorvane::storage {

namespace {

Error writeError(const std::string &what, const std::filesystem::path &path, int err)
{
    return Error { ErrorCode::WriteFailed, what + " " + path.string() + ": " + std::strerror(err) };
}

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

const char *extension(PictureType type)
{
    switch (type) {
    case PictureType::Jpeg:
        return ".jpg";
    case PictureType::Png:
        return ".png";
    case PictureType::Gif:
        return ".gif";
    case PictureType::WebP:
        return ".webp";
    case PictureType::Bmp:
        return ".bmp";
    case PictureType::None:
        break;
    }
    return "";
}

// Our own cover files: "cover-a.jpg", "cover-b.png" and their temporaries.
bool isCoverName(std::string_view name)
{
    // This also matches the temporaries, since they begin with the final name, e.g.
    // "cover-b.png.tmp-x1y2z3w4".
    return startsWith(name, "cover-a.") || startsWith(name, "cover-b.");
}

std::string randomSuffix()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Eight characters from 36 lowercase letters and digits; sizeof − 2 skips the NUL.
    thread_local std::mt19937_64 generator { std::random_device {}() };
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix(8, '\0');
    for (char &c : suffix)
        c = kAlphabet[pick(generator)];
    return suffix;
}

// Opens the cache directory without following a link planted in its place, and makes
// sure no other user can read the pictures through it.
Result<int> openDirectory(const std::filesystem::path &dir)
{
    // On success the caller owns the returned descriptor and must close it.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return writeError("open", dir, errno);
    struct stat st
    {
    };
    // The owner is compared with the real user id from getuid().
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
        ::close(fd);
        return Error { ErrorCode::WriteFailed, dir.string() + " is not our own directory" };
    }
    // fchmod runs only when a group or other bit is set: 0755 & 077 is 055, so the directory
    // becomes 0700, while 0700 itself is left as it is.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        const int err = errno;
        ::close(fd);
        return writeError("chmod", dir, err);
    }
    return fd;
}

} // namespace

Result<std::filesystem::path> cacheDirectory(const EnvironmentGetter &environment)
{
    std::filesystem::path base;
    // XDG_CACHE_HOME counts only when it starts with '/'. A relative value such as "cache" falls
    // back to HOME.
    if (const auto xdg = nonEmptyVariable(environment, "XDG_CACHE_HOME"); xdg && xdg->front() == '/')
        base = *xdg;
    else if (const auto home = nonEmptyVariable(environment, "HOME"); home && home->front() == '/')
        base = std::filesystem::path(*home) / ".cache";
    else
        return Error { ErrorCode::NoDataDirectory, "neither XDG_CACHE_HOME nor HOME names a directory" };

    return ensureDirectory(base / "sorvane");
}

Result<std::filesystem::path> cacheDirectory()
{
    return cacheDirectory(processEnvironment());
}

PictureType pictureType(std::string_view bytes)
{
    if (startsWith(bytes, "\xFF\xD8\xFF"))
        return PictureType::Jpeg;
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n"))
        return PictureType::Png;
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))
        return PictureType::Gif;
    // A RIFF header with "WEBP" at offset 8 needs at least 12 bytes before substr(8, 4) is read.
    if (bytes.size() >= 12 && startsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP")
        return PictureType::WebP;
    // "BM" alone also starts plenty of text; the header's size fields must fit too.
    if (bytes.size() >= 26 && startsWith(bytes, "BM")) {
        const auto byteAt
            = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
        // Assembled little-endian from bytes 14–17. Bytes 28 00 00 00 give 40, one of the six
        // accepted values.
        const std::uint32_t dibSize = byteAt(14) | byteAt(15) << 8 | byteAt(16) << 16 | byteAt(17) << 24;
        if (dibSize == 12 || dibSize == 40 || dibSize == 52 || dibSize == 56 || dibSize == 108
            || dibSize == 124)
            return PictureType::Bmp;
    }
    return PictureType::None;
}

std::string fileUrl(const std::filesystem::path &absolutePath)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : absolutePath.string()) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

CoverCopy::CoverCopy(std::filesystem::path directory)
    : m_directory(std::move(directory))
{
    // Any failure here returns quietly with nothing removed. store() reports the directory error
    // later.
    Result<int> dirFd = openDirectory(m_directory);
    if (!dirFd)
        return;
    FileDescriptor dir(dirFd.value());
    // fdopendir takes over the descriptor it is given, so it gets a duplicate.
    DIR *listing = ::fdopendir(::dup(dir.get()));
    if (!listing)
        return;
    // Names are collected first and unlinked after closedir, because POSIX leaves unspecified
    // whether readdir sees entries removed while the listing is open.
    std::vector<std::string> stale;
    while (const dirent *entry = ::readdir(listing)) {
        if (isCoverName(entry->d_name))
            stale.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    // unlinkat works relative to the checked directory's descriptor. With flag 0 it removes no
    // directories, so a directory named "cover-a.x" stays.
    for (const std::string &name : stale)
        ::unlinkat(dir.get(), name.c_str(), 0);
}

Result<std::string> CoverCopy::store(std::string_view bytes)
{
    const PictureType type = pictureType(bytes);
    if (type == PictureType::None) {
        clear();
        return Error { ErrorCode::NotAPicture, "the cover bytes are not a picture" };
    }
    Result<int> dirFd = openDirectory(m_directory);
    if (!dirFd) {
        clear();
        return dirFd.error();
    }
    FileDescriptor dir(dirFd.value());

    // The slot comes from m_nextIsA and the extension from the signature. A second store holding
    // PNG bytes writes "cover-b.png".
    const std::string name = std::string(m_nextIsA ? "cover-a" : "cover-b") + extension(type);
    const std::string temporary = name + ".tmp-" + randomSuffix();
    FileDescriptor file(
        ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        const int err = errno;
        clear();
        return writeError("create", m_directory / temporary, err);
    }
    // Removes the temporary and clears the copy, so every error after creation leaves no file
    // under that temporary name and no address.
    const auto fail = [&](const char *what, int err) -> Error {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        clear();
        return writeError(what, m_directory / temporary, err);
    };
    // The umask could only narrow 0600, but an unusual one must not leave it wider.
    if (::fchmod(file.get(), 0600) != 0)
        return fail("chmod", errno);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t n = ::write(file.get(), rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("write", errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (file.close() != 0)
        return fail("close", errno);
    // rename replaces whatever sits at the name, a planted link included, without
    // following it.
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
        return fail("rename", errno);

    const std::filesystem::path written = m_directory / name;
    // The same slot may have held a picture of another type two songs ago.
    if (!m_previous.empty() && m_previous != written)
        removeFile(m_previous);
    // Trace: store a.jpg, then b.png, then a.png. After the third, m_current is a.png and
    // m_previous is b.png, the file two songs from being replaced.
    m_previous = m_current == written ? std::filesystem::path() : m_current;
    m_current = written;
    // The slot flips only after a successful store, and clear() does not reset it, so the
    // alternation carries on across clears and failures.
    m_nextIsA = !m_nextIsA;
    // absolute() resolves a relative directory against the current working directory at the time
    // of this call.
    m_url = fileUrl(std::filesystem::absolute(written));
    return m_url;
}

void CoverCopy::clear()
{
    if (!m_current.empty())
        removeFile(m_current);
    if (!m_previous.empty())
        removeFile(m_previous);
    m_current.clear();
    m_previous.clear();
    m_url.clear();
}

void CoverCopy::removeFile(const std::filesystem::path &name)
{
    ::unlink(name.c_str());
}

} // namespace sorvane::storage
