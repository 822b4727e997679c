/*
 * Chooses and creates the program's data directory and supplies the environment lookups that this
 * choice and the cache directory use. dataDirectory tries SORVANE_DATA_DIR first. It then tries
 * the executable's own directory when that is writable, and last XDG_CONFIG_HOME/sorvane or
 * HOME/.config/sorvane, creating the chosen path through ensureDirectory. The environment comes in
 * as an EnvironmentGetter; processEnvironment wraps getenv.
 */
#include "storage/DataDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::storage {

namespace {

bool isWritableDirectory(const std::filesystem::path &dir)
{
    std::error_code ec;
    // An empty path, which dataDirectory() passes when /proc/self/exe cannot be read, counts as
    // not writable. AT_EACCESS checks with the effective ids.
    return !dir.empty() && std::filesystem::is_directory(dir, ec)
        && ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

std::optional<std::string> nonEmptyVariable(const EnvironmentGetter &environment, const char *name)
{
    std::optional<std::string> value = environment(name);
    // A variable that is set but empty is treated as unset.
    if (value && value->empty())
        return std::nullopt;
    return value;
}

EnvironmentGetter processEnvironment()
{
    return [](const char *name) -> std::optional<std::string> {
        const char *value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
}

Result<std::filesystem::path> ensureDirectory(const std::filesystem::path &dir)
{
    std::filesystem::path partial;
    // Each prefix is created in turn, e.g. "/", "/a", "/a/b", with mode 0700. EEXIST is accepted,
    // so existing components keep their modes.
    for (const std::filesystem::path &part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            const int err = errno;
            return Error { ErrorCode::NoDataDirectory,
                "mkdir " + partial.string() + ": " + std::strerror(err) };
        }
    }
    std::error_code ec;
    // EEXIST is also returned when a plain file has the name, hence this final check.
    if (!std::filesystem::is_directory(dir, ec))
        return Error { ErrorCode::NoDataDirectory, dir.string() + " is not a directory" };
    return dir;
}

Result<std::filesystem::path> dataDirectory(
    const std::filesystem::path &executableDir, const EnvironmentGetter &environment)
{
    // A relative override is made absolute against the current directory at the time of the call.
    if (const auto overridden = nonEmptyVariable(environment, "SORVANE_DATA_DIR"))
        return ensureDirectory(std::filesystem::absolute(*overridden));

    if (isWritableDirectory(executableDir))
        return executableDir;

    std::filesystem::path config;
    // XDG_CONFIG_HOME must be absolute to count, while HOME is taken as it stands.
    if (const auto xdg = nonEmptyVariable(environment, "XDG_CONFIG_HOME"); xdg && xdg->front() == '/')
        config = *xdg;
    else if (const auto home = nonEmptyVariable(environment, "HOME"))
        config = std::filesystem::path(*home) / ".config";
    else
        return Error { ErrorCode::NoDataDirectory,
            "the program's directory is not writable and neither XDG_CONFIG_HOME nor HOME is set" };
    return ensureDirectory(config / "sorvane");
}

Result<std::filesystem::path> executableDirectory()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return Error { ErrorCode::NoDataDirectory, "cannot read /proc/self/exe: " + ec.message() };
    return exe.parent_path();
}

Result<std::filesystem::path> dataDirectory()
{
    const EnvironmentGetter environment = processEnvironment();
    const Result<std::filesystem::path> exeDir = executableDirectory();
    return dataDirectory(exeDir ? exeDir.value() : std::filesystem::path(), environment);
}

} // namespace sorvane::storage
