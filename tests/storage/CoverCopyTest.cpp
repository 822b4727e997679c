/*
 * Tests the storage of cover pictures: choosing a private cache directory from the environment,
 * telling picture types apart by their leading bytes, percent-encoding file URLs, and CoverCopy
 * storing each cover under alternating names. Environments are faked with a map-backed getter so
 * no real variable is read, and every test works inside a fresh TempDir. The CoverCopy tests check
 * which files remain after each store, their modes, and that symbolic links planted there are
 * never written through.
 */
#include "storage/CoverCopy.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using namespace sorvane::storage;
using sorvane::support::readBytes;
using sorvane::support::TempDir;
using sorvane::support::writeBytes;

namespace {

// Each starts with the real signature followed by filler, so only the leading bytes can make
// pictureType accept it.
const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF body";
const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "IHDR body";

EnvironmentGetter fakeEnvironment(std::map<std::string, std::string> vars)
{
    // The lambda owns its copy of the map, so the getter outlives the argument.
    return [vars = std::move(vars)](const char *name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

unsigned modeOf(const std::filesystem::path &path)
{
    struct stat st
    {
    };
    // lstat reports a symbolic link's own mode rather than its target's.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::filesystem::path pathOf(const std::string &url)
{
    EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
    return url.substr(7);
}

} // namespace

TEST(CoverCacheDirectory, XdgThenHomeCreatedPrivate)
{
    TempDir root;
    const auto xdg = cacheDirectory(fakeEnvironment(
        { { "XDG_CACHE_HOME", (root / "xdg").string() }, { "HOME", (root / "home").string() } }));
    ASSERT_TRUE(xdg) << xdg.error().message;
    EXPECT_EQ(xdg.value(), root / "xdg" / "sorvane");
    EXPECT_EQ(modeOf(xdg.value()), 0700u);

    // A relative XDG_CACHE_HOME is passed over in favour of HOME/.cache.
    const auto home = cacheDirectory(
        fakeEnvironment({ { "XDG_CACHE_HOME", "relative" }, { "HOME", (root / "home").string() } }));
    ASSERT_TRUE(home);
    EXPECT_EQ(home.value(), root / "home" / ".cache" / "sorvane");

    EXPECT_FALSE(cacheDirectory(fakeEnvironment({})));
}

TEST(PictureSignature, TellsPicturesFromOtherBytes)
{
    struct Case
    {
        std::string bytes;
        PictureType type;
    };
    // The bytes after "BM" are what set this apart from the plain text starting with BM further
    // down.
    std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string(8, '\0');
    // The two RIFF cases show that the form type at offset 8 is checked: WEBP is a picture, WAVE
    // is not.
    const Case cases[] = {
        { jpeg, PictureType::Jpeg }, { png, PictureType::Png }, { "GIF89a....", PictureType::Gif },
        { std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), PictureType::WebP }, { bmp, PictureType::Bmp },
        { "", PictureType::None }, { "<html><body>404</body></html>", PictureType::None },
        { "BM is also how a text may start, long enough", PictureType::None },
        { std::string("RIFF\x10\0\0\0WAVEfmt ", 16), PictureType::None },
        { std::string("\xFF\xD8", 2), PictureType::None }, // cut off
    };
    for (const Case &c : cases)
        EXPECT_EQ(pictureType(c.bytes), c.type) << c.bytes;
}

TEST(FileUrl, EncodesWhatAUrlCannotCarry)
{
    EXPECT_EQ(fileUrl("/home/a b/缓存/cover-a.jpg"), "file:///home/a%20b/%E7%BC%93%E5%AD%98/cover-a.jpg");
    // Slashes stay, while %, # and ? are escaped; non-ASCII text is encoded byte by byte as UTF-8
    // in upper-case hex.
    EXPECT_EQ(fileUrl("/x/%#?"), "file:///x/%25%23%3F");
}

TEST(CoverCopy, WritesPrivateFilesUnderAlternatingNames)
{
    TempDir dir;
    CoverCopy cover(dir.path());
    const auto first = cover.store(jpeg);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(pathOf(first.value()), dir / "cover-a.jpg");
    EXPECT_EQ(readBytes(dir / "cover-a.jpg"), jpeg);
    EXPECT_EQ(modeOf(dir / "cover-a.jpg"), 0600u);

    const auto second = cover.store(png);
    ASSERT_TRUE(second);
    EXPECT_EQ(pathOf(second.value()), dir / "cover-b.png");
    EXPECT_EQ(cover.url(), second.value());
    // The previous picture stays while a peer may still read it.
    EXPECT_EQ(dir.listing(), "cover-a.jpg;cover-b.png;");

    // The third store reuses the a slot with the new type's extension, and cover-a.jpg is removed.
    const auto third = cover.store(png);
    ASSERT_TRUE(third);
    EXPECT_EQ(pathOf(third.value()), dir / "cover-a.png");
    EXPECT_EQ(dir.listing(), "cover-a.png;cover-b.png;");
}

TEST(CoverCopy, NonPictureClearsInsteadOfKeepingTheOldCover)
{
    TempDir dir;
    CoverCopy cover(dir.path());
    ASSERT_TRUE(cover.store(jpeg));
    ASSERT_TRUE(cover.store(png));
    // A rejected store drops the current URL and removes both stored files.
    const auto page = cover.store("<html>not found</html>");
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code, ErrorCode::NotAPicture);
    EXPECT_TRUE(cover.url().empty());
    EXPECT_EQ(dir.listing(), "");
}

TEST(CoverCopy, PlantedLinkIsReplacedNotFollowed)
{
    TempDir dir;
    TempDir elsewhere;
    writeBytes(elsewhere / "victim", "precious");
    std::filesystem::create_symlink(elsewhere / "victim", dir / "cover-a.jpg");
    std::filesystem::create_symlink(elsewhere / "victim", dir / "cover-b.jpg");

    // Left-overs of an earlier run, links included, are removed at start...
    CoverCopy cover(dir.path());
    EXPECT_EQ(dir.listing(), "");
    // ...and one planted after that is replaced by our own file.
    std::filesystem::create_symlink(elsewhere / "victim", dir / "cover-a.jpg");
    // store replaces the planted link with a new file rather than writing through it.
    const auto stored = cover.store(jpeg);
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "cover-a.jpg"));
    EXPECT_EQ(readBytes(dir / "cover-a.jpg"), jpeg);
    EXPECT_EQ(readBytes(elsewhere / "victim"), "precious");
}

TEST(CoverCopy, RefusesADirectoryThatIsALinkAndNarrowsAWideOne)
{
    TempDir root;
    std::filesystem::create_directory(root / "real");
    std::filesystem::create_directory_symlink(root / "real", root / "link");
    CoverCopy linked(root / "link");
    const auto refused = linked.store(jpeg);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::WriteFailed);
    EXPECT_TRUE(std::filesystem::is_empty(root / "real"));

    ::chmod((root / "real").c_str(), 0755);
    CoverCopy wide(root / "real");
    ASSERT_TRUE(wide.store(jpeg));
    EXPECT_EQ(modeOf(root / "real"), 0700u);
}
