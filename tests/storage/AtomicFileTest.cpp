#include "storage/AtomicFile.h"
#include "storage/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvane::storage;
using sorvane::support::readBytes;
using sorvane::support::TempDir;
using sorvane::support::writeBytes;

namespace {

mode_t modeOf(const std::filesystem::path &path)
{
    struct stat st
    {
    };
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheFileAndLeavesNothingBeside)
{
    TempDir dir;
    const auto path = dir / "scgq.ini";
    const mode_t oldUmask = ::umask(022);
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    EXPECT_EQ(modeOf(path), 0644u); // not the 0600 of a private temporary file
    ::umask(oldUmask);

    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readBytes(path), "second");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(dir.listing(), "scgq.ini;");
}

TEST(AtomicFile, FailedSaveKeepsTheOldFileAndRemovesTheTemporary)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "adir");
    writeBytes(dir / "adir" / "inside", "x");

    // The path is a directory: the rename fails after everything was written.
    Result<void> r = writeFileAtomically(dir / "adir", "new");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::WriteFailed);
    EXPECT_EQ(readBytes(dir / "adir" / "inside"), "x");

    // The directory does not exist: nothing can be created.
    r = writeFileAtomically(dir / "missing" / "gcsz.ini", "new");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::WriteFailed);
    EXPECT_NE(r.error().message.find("missing"), std::string::npos);

    EXPECT_EQ(dir.listing(), "adir;");
}

// A full disk, simulated with a file size limit: the write fails half way.
TEST(AtomicFile, FullDiskNeverTruncatesTheOldFile)
{
    TempDir dir;
    const auto path = dir / "gcsz.ini";
    const std::string old(300, 'o');
    writeBytes(path, old);

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result<void> r = writeFileAtomically(path, std::string(1000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::WriteFailed);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(dir.listing(), "gcsz.ini;");
}

TEST(AtomicFile, ReadErrorsAreTyped)
{
    TempDir dir;
    writeBytes(dir / "eleven", "01234567890");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    EXPECT_EQ(readFile(dir / "none", 100).error().code, ErrorCode::NotFound);
    EXPECT_EQ(readFile(dir.path(), 100).error().code, ErrorCode::NotAFile);
    EXPECT_EQ(readFile(dir / "pipe", 100).error().code, ErrorCode::NotAFile); // must not block
    EXPECT_EQ(readFile(dir / "eleven", 10).error().code, ErrorCode::TooLarge);
    EXPECT_EQ(readFile(dir / "eleven", 11).value(), "01234567890");
    EXPECT_EQ(IniFile::load(dir / "none").error().code, ErrorCode::NotFound);
}

TEST(AtomicFile, IniDocumentRoundTripsThroughAFile)
{
    TempDir dir;
    const auto path = dir / "a.ini";
    IniFile doc;
    doc.set("GECI", "k", "v");
    ASSERT_TRUE(doc.save(path));
    EXPECT_EQ(readBytes(path), "[GECI]\r\nk=v\r\n");
    Result<IniFile> again = IniFile::load(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get("geci", "K"), "v");
}

} // namespace

namespace {

// Only our own temporary names go: "<name>.tmp-" and six letters or digits, regular files.
TEST(AtomicFile, StaleTemporariesOfThatFileAreRemovedAndNothingElse)
{
    TempDir dir;
    for (const char *name : { "scgq.ini", "scgq.ini.tmp-a1B2c3", "scgq.ini.tmp-ZZZZZZ", "scgq.ini.tmp-abcde",
             "scgq.ini.tmp-abcdefg", "scgq.ini.tmp-ab_def", "gcsz.ini.tmp-abcdef", "xscgq.ini.tmp-abcdef",
             "scgq.ini.tmp-abcdef.bak" })
        writeBytes(dir / name, "x");
    std::filesystem::create_directory(dir / "scgq.ini.tmp-dir000");
    std::filesystem::create_symlink(dir / "scgq.ini", dir / "scgq.ini.tmp-link00");

    EXPECT_EQ(removeStaleTemporaries(dir / "scgq.ini"), 2u);
    EXPECT_EQ(dir.listing(),
        "gcsz.ini.tmp-abcdef;scgq.ini;scgq.ini.tmp-ab_def;scgq.ini.tmp-abcde;scgq.ini.tmp-abcdef.bak;"
        "scgq.ini.tmp-abcdefg;scgq.ini.tmp-dir000;scgq.ini.tmp-link00;xscgq.ini.tmp-abcdef;");
    EXPECT_EQ(removeStaleTemporaries(dir / "missing" / "scgq.ini"), 0u);
}

// A process killed with SIGKILL in the middle of saving a large file leaves its temporary
// file; the next start removes it, and the file is the complete old or the complete new one.
TEST(AtomicFile, KillDuringSaveLeavesTheOldOrNewFileAndStartRemovesTheTemporary)
{
    TempDir dir;
    const auto path = dir / "scgq.ini";
    const std::string oldBytes(8 << 20, 'o');
    const std::string newBytes(12 << 20, 'n');
    writeBytes(path, oldBytes);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;)
            (void)writeFileAtomically(path, newBytes);
    }
    // Wait (at most 20 s) until a save is under way, then kill the saver.
    bool sawTemporary = false;
    for (int i = 0; i < 20000 && !sawTemporary; ++i) {
        sawTemporary = dir.listing().find("scgq.ini.tmp-") != std::string::npos;
        if (!sawTemporary)
            ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(sawTemporary);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Start-up.
    removeStaleTemporaries(path);
    EXPECT_EQ(dir.listing(), "scgq.ini;");
    const std::string now = readBytes(path);
    EXPECT_TRUE(now == oldBytes || now == newBytes) << now.size() << " bytes";
}

} // namespace
