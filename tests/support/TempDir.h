// A fresh directory under the system's temporary directory, removed with its contents.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::support {

class TempDir
{
public:
    TempDir()
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable string
        // owned here.
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
        // A test cannot run without its directory, so failure ends the program.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // Copying is deleted, since two copies would each remove the same directory.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    // Names of the entries in the directory, sorted.
    std::string listing() const
    {
        std::string names;
        std::vector<std::string> all;
        // directory_iterator order is unspecified; sorting makes the result comparable, for
        // example files b and a give "a;b;".
        for (const auto &entry : std::filesystem::directory_iterator(m_path))
            all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        for (const auto &n : all)
            names += n + ";";
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline std::string readBytes(const std::filesystem::path &path)
{
    // Reads the bytes unchanged; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void writeBytes(const std::filesystem::path &path, std::string_view bytes)
{
    // Creates or truncates the file and writes the bytes with no line-end translation.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace sorvane::support
