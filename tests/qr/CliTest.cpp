// The sorvane-qr tool, run as a process.
#include "qr/Encoder.h"
#include "qr/QrTestSupport.h"
#include "share/QrPicture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The spawned tool gets the test's own environment through this, so whatever the test run sets is
// passed on unchanged.
extern char **environ;

namespace sorvane::qr {
namespace {

using test::gb;

// exitCode stays -1 when the spawn fails or the child ends by a signal, which keeps it apart from
// the codes 0, 1 and 2 the tests expect; out and err hold the whole captured streams.
struct ToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads the file in binary so picture bytes compare exactly; a missing file gives an empty string.
std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs the tool at the path in SORVANE_QR_TOOL with args, sends its stdout and stderr to two fixed
// files in the test temp dir, waits for it to end and reads both files back; runs reuse the same
// files, so they must happen one after another.
ToolRun runTool(const std::vector<std::string> &args)
{
    const char *tool = std::getenv("SORVANE_QR_TOOL");
    EXPECT_NE(tool, nullptr) << "SORVANE_QR_TOOL not set";
    // Without the variable, the default ToolRun (exit -1, empty output) makes every later
    // expectation fail as well.
    if (!tool)
        return {};
    const std::string outPath = testing::TempDir() + "sorvane-qr-cli.out";
    const std::string errPath = testing::TempDir() + "sorvane-qr-cli.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC clears what an earlier run left in the file before the child writes fd 1.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv[0] is the tool path; the pointers point into args, which outlives the spawn, and
    // posix_spawn needs a char * array, hence the casts.
    std::vector<char *> argv { const_cast<char *>(tool) };
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ToolRun run;
    // posix_spawn does no PATH search, so SORVANE_QR_TOOL must name a file path.
    if (posix_spawn(&pid, tool, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

// The symbol as the tool prints it, from the library.
std::string expectedMatrix(const std::string &utf8, const EcLevel &level)
{
    // Expected stdout built from the library: a header line, then one line per row y with '#' for
    // a set module and '.' otherwise, so version 1 gives 21 lines of 21 characters.
    二维码类 record;
    编码类().编码(gb(utf8), level, record);
    std::string s = "version " + std::to_string(record.version()) + " level " + level.name() + " mask "
        + std::to_string(record.maskPattern()) + "\n";
    for (int y = 0; y < record.matrixWidth(); ++y) {
        for (int x = 0; x < record.matrixWidth(); ++x)
            s += record.矩阵取值(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(SorvaneQrTool, PrintsTheMatrix)
{
    const ToolRun run = runTool({ "--matrix", "--level", "m", "01234567" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, expectedMatrix("01234567", levelRegistry().M));
    // "version 1 level M mask " is 23 characters long; the chosen mask number follows.
    EXPECT_EQ(run.out.substr(0, 23), "version 1 level M mask ");
    // Row 0 starts right after the first newline with seven dark finder modules and a light
    // separator.
    EXPECT_EQ(run.out.find("#######.", 0), run.out.find('\n') + 1); // first row starts with a finder

    // UTF-8 arguments are converted to the program's text before encoding.
    const ToolRun chinese = runTool({ "--matrix", "豆瓣电台" });
    EXPECT_EQ(chinese.exitCode, 0);
    // With no --level the tool encodes at L.
    EXPECT_EQ(chinese.out, expectedMatrix("豆瓣电台", levelRegistry().L));

    // "--" ends the options, so "-x-" is taken as content.
    const ToolRun dash = runTool({ "--matrix", "--", "-x-" });
    EXPECT_EQ(dash.exitCode, 0);
    EXPECT_EQ(dash.out, expectedMatrix("-x-", levelRegistry().L));
}

TEST(SorvaneQrTool, WritesThePicture)
{
    // Without --out the picture bytes go to stdout; the defaults match the library call below: 100
    // by 100 at level L with these two colour values.
    const ToolRun toStdout = runTool({ "https://douban.fm/channel/1?start=2" });
    EXPECT_EQ(toStdout.exitCode, 0);
    const share::Picture expected
        = share::创建二维码("https://douban.fm/channel/1?start=2", "L", 100, 100, 0xFFFFFF, 0x000000);
    EXPECT_TRUE(toStdout.out == std::string(expected.begin(), expected.end()));

    const std::string path = testing::TempDir() + "sorvane-qr-cli.bmp";
    // "300x120" sets width and height apart; with --out nothing is written to stdout.
    const ToolRun toFile = runTool({ "--size", "300x120", "--level", "H", "--out", path, "Sorvane" });
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_TRUE(toFile.out.empty());
    const share::Picture wide = share::创建二维码("Sorvane", "H", 300, 120, 0xFFFFFF, 0x000000);
    EXPECT_TRUE(readFile(path) == std::string(wide.begin(), wide.end()));

    // A single number gives a square picture.
    const ToolRun square = runTool({ "--size", "150", "--out", path, "Sorvane" });
    EXPECT_EQ(square.exitCode, 0);
    const share::Picture side150 = share::创建二维码("Sorvane", "L", 150, 150, 0xFFFFFF, 0x000000);
    EXPECT_TRUE(readFile(path) == std::string(side150.begin(), side150.end()));
}

TEST(SorvaneQrTool, BadArgumentsExit1)
{
    // Missing content, an option without its value, an unknown level, a zero, malformed or too
    // large size, an empty output path, an unknown option and two contents must all be rejected.
    const std::vector<std::vector<std::string>> cases = {
        {},
        { "--matrix" },
        { "--level", "X", "A" },
        { "--level" },
        { "--size", "0", "A" },
        { "--size", "12x", "A" },
        { "--size", "5000", "A" },
        { "--size", "abc", "A" },
        { "--out", "", "A" },
        { "--bogus", "A" },
        { "A", "B" },
    };
    for (const auto &args : cases) {
        const ToolRun run = runTool(args);
        std::string joined;
        for (const std::string &a : args)
            joined += a + " ";
        EXPECT_EQ(run.exitCode, 1) << joined;
        // rfind from position 0 returning 0 is a prefix test: stderr starts with the lowercase
        // usage line.
        EXPECT_EQ(run.err.rfind("usage: sorvane-qr", 0), 0u) << joined;
        EXPECT_TRUE(run.out.empty()) << joined;
    }
}

TEST(SorvaneQrTool, HelpAndVersionOnStdoutUnlessAfterDoubleDash)
{
    // --help wins even after other options, going to stdout with exit 0 and a capitalised "Usage",
    // unlike the error case.
    const ToolRun help = runTool({ "--level", "H", "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: sorvane-qr", 0), 0u);
    EXPECT_TRUE(help.err.empty());

    const ToolRun version = runTool({ "--version" });
    EXPECT_EQ(version.exitCode, 0);
    // SORVANE_VERSION is joined by string-literal concatenation, so it has to expand to a string
    // literal.
    EXPECT_EQ(version.out, "sorvane-qr " SORVANE_VERSION "\n");

    // After "--", "--help" is plain content and gets encoded.
    const ToolRun text = runTool({ "--matrix", "--", "--help" });
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out.rfind("version 1 level L", 0), 0u);
}

TEST(SorvaneQrTool, EncoderErrorsExit2)
{
    // 1274 bytes at H is one more than version 40 holds (1273 fits, see EncoderTest), so the
    // encoder's error reaches stderr and the exit code is 2.
    const ToolRun tooLong = runTool({ "--level", "H", std::string(1274, 'a') });
    EXPECT_EQ(tooLong.exitCode, 2);
    EXPECT_EQ(tooLong.err, "异常来源：[编码类]\n方法名称：初始化二维码()\n异常信息：\n");
    EXPECT_TRUE(tooLong.out.empty());

    // 2954 bytes at L is one past the 2953 limit.
    const ToolRun tooLongMatrix = runTool({ "--matrix", std::string(2954, 'a') });
    EXPECT_EQ(tooLongMatrix.exitCode, 2);
    EXPECT_NE(tooLongMatrix.err.find("初始化二维码"), std::string::npos);

    // Whitespace-only content fails in 编码() with its own message, also with exit 2.
    const ToolRun spaces = runTool({ "--matrix", "  　" });
    EXPECT_EQ(spaces.exitCode, 2);
    EXPECT_EQ(spaces.err, "异常来源：[二维码模块]\n方法名称：编码()()\n异常信息：没有编码内容\n");
}

} // namespace
} // namespace sorvane::qr
