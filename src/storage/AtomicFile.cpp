/*
 * Reads whole regular files under a size limit and writes whole files through a temporary sibling
 * that is synced and then renamed into place. It also removes temporaries that an interrupted
 * write left behind. A temporary is named as the target's filename, then ".tmp-", then six
 * characters from randomSuffix. removeStaleTemporaries matches exactly that shape, so kTempInfix,
 * kTempSuffixLength and the alphabet must change together. Failures come back as Result errors
 * with an ErrorCode and a message that carries strerror text.
 */
#include "storage/AtomicFile.h"

#include "storage/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::storage {

namespace {

std::string describe(const std::string &what, const std::filesystem::path &path, int err)
{
    return what + " " + path.string() + ": " + std::strerror(err);
}

constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempSuffixLength = 6;

std::string randomSuffix()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Each thread seeds its own generator once, mixing in the process id, so no generator state is
    // shared between threads.
    thread_local std::mt19937_64 generator { std::random_device {}()
        ^ static_cast<std::uint64_t>(::getpid()) };
    // sizeof counts the terminating NUL, hence −2: indexes 0–61 pick only the 62 letters and
    // digits.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix(kTempSuffixLength, '\0');
    for (char &c : suffix)
        c = kAlphabet[pick(generator)];
    return suffix;
}

bool writeAll(int fd, std::string_view bytes)
{
    // write may accept only part of the buffer, so this loops until all bytes are out and retries
    // on EINTR. Any other error returns false with errno still set for the caller's fail lambda.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

Result<std::string> readFile(const std::filesystem::path &path, std::uintmax_t maxBytes)
{
    // O_NONBLOCK keeps open() from waiting for a writer when the path is a pipe.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        const int err = errno;
        return Error { err == ENOENT ? ErrorCode::NotFound : ErrorCode::ReadFailed,
            describe("open", path, err) };
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0)
        return Error { ErrorCode::ReadFailed, describe("stat", path, errno) };
    if (!S_ISREG(st.st_mode))
        return Error { ErrorCode::NotAFile, path.string() + " is not a regular file" };
    // The size is checked before the buffer is allocated, so a huge file is refused without
    // reserving memory for it.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return Error { ErrorCode::TooLarge,
            path.string() + " is larger than " + std::to_string(maxBytes) + " bytes" };

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    // A 10-byte file reads into a 10-byte buffer. The buffer is then full, so it grows to 4106.
    // The next read returns 0 and the string is cut back to 10. That extra read is how end of file
    // is seen.
    for (;;) {
        if (have == bytes.size()) {
            // The file may have grown since fstat; keep reading up to the limit.
            if (bytes.size() > maxBytes)
                return Error { ErrorCode::TooLarge,
                    path.string() + " is larger than " + std::to_string(maxBytes) + " bytes" };
            bytes.resize(bytes.size() + 4096);
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Error { ErrorCode::ReadFailed, describe("read", path, errno) };
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    // The last 4096-byte growth can let a file that grew pass the limit within one read. With a
    // limit of 10, a file grown to 12 bytes is caught here.
    if (have > maxBytes)
        return Error { ErrorCode::TooLarge,
            path.string() + " is larger than " + std::to_string(maxBytes) + " bytes" };
    bytes.resize(have);
    return bytes;
}

Result<void> writeFileAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    const std::filesystem::path dir
        = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    struct stat old
    {
    };
    // stat follows a symbolic link, so a link to a regular file lends the target's mode to the new
    // file.
    const bool keepMode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    std::filesystem::path temp;
    int rawFd = -1;
    // Only EEXIST moves on to a fresh name, for up to 100 names. Any other open error ends the
    // write at once.
    for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
        temp = dir / (path.filename().string() + std::string(kTempInfix) + randomSuffix());
        rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (rawFd < 0 && errno != EEXIST)
            return Error { ErrorCode::WriteFailed, describe("create", temp, errno) };
    }
    if (rawFd < 0)
        return Error { ErrorCode::WriteFailed, "no free temporary name beside " + path.string() };
    FileDescriptor fd(rawFd);

    const auto fail = [&](const char *what) -> Result<void> {
        // errno is saved first because the close and unlink below may overwrite it.
        const int err = errno;
        if (fd.get() >= 0)
            fd.close();
        ::unlink(temp.c_str());
        return Error { ErrorCode::WriteFailed, describe(what, temp, err) };
    };

    if (keepMode)
        ::fchmod(fd.get(), old.st_mode & 07777); // best effort: the content matters more
    if (!writeAll(fd.get(), bytes))
        return fail("write");
    if (::fsync(fd.get()) != 0)
        return fail("fsync");
    if (fd.close() != 0)
        return fail("close");
    // The rename is the one step where the target changes. Up to here the old file is untouched,
    // and a failure only removes the temporary.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Error { ErrorCode::WriteFailed, describe("rename over", path, err) };
    }
    // Makes the rename itself durable. The new file is in place already, so a file system
    // that cannot sync directories is no reason to report a failure.
    FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    return {};
}

std::size_t removeStaleTemporaries(const std::filesystem::path &path)
{
    const std::filesystem::path dir
        = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string prefix = path.filename().string() + std::string(kTempInfix);
    const auto isOurs = [&prefix](const std::string &name) {
        // For "a/conf.json" the prefix is "conf.json.tmp-". "conf.json.tmp-Ab3xYz" matches, but a
        // seven-character suffix or an underscore does not.
        if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix) != 0)
            return false;
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    };
    std::size_t removed = 0;
    std::error_code ec;
    // The first iteration error ends the sweep, and entries not yet visited are left alone.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isOurs(name))
            continue;
        struct stat st
        {
        };
        // lstat does not follow links, so only regular files of the matching name are unlinked.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace sorvane::storage
