/*
 * Runs the station executable as a child process and checks it from outside: what it prints on
 * stdout and stderr, how it answers HTTP on loopback, and its exit status and memory. Child forks,
 * points the child's stdout and stderr at pipes and execs the program. Each test first reads the
 * "listening on" line to learn the port, then sends requests, then calls finish to signal the
 * child and reap it. The destructor kills and reaps any child that finish has not reaped.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "MusicFiles.h"
#include "RawClient.h"
#include "station/Catalogue.h"

namespace {

// The station program run as a child with its stdout and stderr on pipes.
class Child
{
public:
    explicit Child(std::vector<std::string> args)
    {
        // If either pipe fails, no child is started and pid_ stays -1, so the destructor sends no
        // kill.
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        pid_ = fork();
        // In the child, the pipe write ends become fds 1 and 2, and all four original descriptors
        // are closed so only fds 1 and 2 hold the pipes.
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]), close(err[0]), close(out[1]), close(err[1]);
            // execv needs a null-terminated argv; a.data() points into the child's copy of args,
            // which stays alive until execv replaces the process.
            std::vector<char *> argv { const_cast<char *>(SORVANE_STATION_EXE) };
            for (auto &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // _exit rather than return, so the forked copy runs no test code or destructors when
            // execv fails; finish then reports 127.
            _exit(127);
        }
        // The parent must drop its write ends, or a read would never see end of file after the
        // child exits and readLine would only stop at its 10 s timeout.
        close(out[1]), close(err[1]);
        out_ = out[0], err_ = err[0];
    }
    ~Child()
    {
        // SIGKILL followed by waitpid, so a child left running by a failed assertion neither keeps
        // serving nor stays a zombie.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_), close(err_);
    }

    // Reads from fd until a newline or until nothing more comes within 10 s.
    static std::string readLine(int fd)
    {
        // Reads one byte at a time so nothing past the newline is consumed and the next line stays
        // in the pipe for the next call; the newline itself is dropped, and timeout or end of file
        // returns what has arrived so far, possibly "".
        std::string line;
        char c;
        pollfd p { fd, POLLIN, 0 };
        while (poll(&p, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }
    std::string stdoutLine() { return readLine(out_); }
    pid_t pid() const { return pid_; }
    // The port of the "listening on" line, 0 when it does not come.
    int port()
    {
        // Consumes the next stdout line, so it must be the first read of stdout and must be called
        // only once.
        std::smatch m;
        const std::string ready = stdoutLine();
        return std::regex_match(ready, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))
            ? std::stoi(m[1])
            : 0;
    }
    std::string stderrLine() { return readLine(err_); }

    // Exit status after the signal (or after exiting by itself), -1 when it is killed.
    int finish(int signal)
    {
        // A signal of 0 sends nothing and only waits for the child to exit by itself, as
        // RefusesBadArguments needs.
        if (signal)
            kill(pid_, signal);
        int status = 0;
        // 1000 polls of 10 ms each; a child killed by a signal gives -1, and one still running
        // after 10 s gives -2.
        for (int i = 0; i < 1000; ++i) { // at most 10 s
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -2;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool exited_ = false;
};

TEST(StationProgram, ServesUntilTerminated)
{
    Child child({ "--catalogue", sorvane::station::shortCatalogueDir().string(), "--delay-ms", "1" });
    std::smatch m;
    const std::string ready = child.stdoutLine();
    ASSERT_TRUE(std::regex_match(ready, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))) << ready;

    httplib::Client client("127.0.0.1", std::stoi(m[1]));
    client.set_read_timeout(10);
    auto res = client.Get("/j/v2/playlist?channel=-10");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("\"title\":\"茉莉花\""), std::string::npos);
    // Without --quiet, each request is logged on stderr as method, target and status.
    EXPECT_EQ(child.stderrLine(), "GET /j/v2/playlist?channel=-10 200");
    EXPECT_EQ(child.finish(SIGTERM), 0);
}

TEST(StationProgram, DefaultsToTheDemoCatalogue)
{
    // No --catalogue: the lyric checked below must come from the default catalogue, and --port 0
    // lets the system pick a free port.
    Child child({ "--quiet", "--port", "0" });
    const std::string ready = child.stdoutLine();
    ASSERT_EQ(ready.rfind("listening on http://127.0.0.1:", 0), 0u) << ready;
    httplib::Client client("127.0.0.1", std::stoi(ready.substr(ready.rfind(':') + 1)));
    auto res = client.Get("/j/v2/lyric?sid=1001&ssid=4e7a");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("好一朵美丽的茉莉花"), std::string::npos);
    EXPECT_EQ(child.finish(SIGINT), 0);
}

// A field of /proc/PID/status in KiB ("VmRSS", "VmHWM"), -1 when it is missing.
long statusKiB(pid_t pid, const std::string &field)
{
    // A line reads like "VmRSS:   5120 kB"; stol skips the spaces after "VmRSS:" and stops at "
    // kB", giving 5120.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

std::vector<std::string> shortStation(std::vector<std::string> more = {})
{
    std::vector<std::string> args { "--quiet", "--catalogue",
        sorvane::station::shortCatalogueDir().string() };
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Any web page the listener opens can send GETs to a loopback port: a station started
// without --control (the demo) must not let them set faults or delays.
TEST(StationProgram, ControlAddressesNeedTheFlag)
{
    // With --control the fault set below turns the next channel_info reply into 503; without the
    // flag all four addresses are 404 and channel_info stays 200.
    for (const bool control : { false, true }) {
        SCOPED_TRACE(control ? "--control" : "no flag");
        Child child(
            shortStation(control ? std::vector<std::string> { "--control" } : std::vector<std::string> {}));
        const int port = child.port();
        ASSERT_NE(port, 0);
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10);
        for (const char *target : { "/_station/log", "/_station/delay?ms=0", "/_station/reset",
                 "/_station/fault?path=/j/v2/channel_info&kind=status&value=503" }) {
            auto res = client.Get(target);
            ASSERT_TRUE(res) << target;
            EXPECT_EQ(res->status, control ? 200 : 404) << target;
        }
        auto res = client.Get("/j/v2/channel_info?id=1");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, control ? 503 : 200);
        EXPECT_EQ(child.finish(SIGTERM), 0);
    }
}

// Clients that send their request a header line every few seconds hold a connection
// each, never the station.
TEST(StationProgram, SlowClientsDoNotHoldUpOthers)
{
    using namespace std::chrono;
    using sorvane::station::rawtest::RawClient;
    Child child(shortStation());
    const int port = child.port();
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<RawClient>> slow;
    // Each client sends a request line and a Host line but never the blank line, so no request is
    // ever complete.
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(slow.back()->send("GET /j/v2/playlist?channel=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    std::atomic<bool> done { false };
    std::thread feeder([&] {
        // Every 2 s (40 sleeps of 50 ms) each client gets one more header line; done is checked
        // between sleeps, so join returns within about 50 ms.
        for (int line = 0; !done; ++line) {
            for (auto &client : slow)
                client->send("X-Slow-" + std::to_string(line) + ": 1\r\n");
            for (int i = 0; i < 40 && !done; ++i)
                std::this_thread::sleep_for(milliseconds(50));
        }
    });
    // By 2.5 s the feeder has sent header lines at 0 s and 2 s to every client.
    std::this_thread::sleep_for(milliseconds(2500)); // each has sent its second line

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10);
    const auto start = steady_clock::now();
    auto res = client.Get("/j/v2/channel_info?id=1");
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
    done = true;
    feeder.join();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(took, seconds(1));
    std::cout << "answered in " << took.count() << " ms beside 8 slow clients\n";
    EXPECT_EQ(child.finish(SIGTERM), 0);
}

// A 100 MB body, announced or chunked, is refused and never held: the station reads a
// small budget of it and closes.
TEST(StationProgram, HugeBodiesAreRefusedWithoutTakingMemory)
{
    using sorvane::station::rawtest::RawClient;
    constexpr size_t kBody = 100 * 1000 * 1000, kPiece = 1024 * 1024;
    const std::string head = "POST /j/v2/playlist?channel=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const struct
    {
        const char *name;
        std::string head;
        bool chunked;
    } cases[] = {
        { "announced", head + "Content-Length: " + std::to_string(kBody) + "\r\n\r\n", false },
        { "chunked", head + "Transfer-Encoding: chunked\r\n\r\n", true },
    };
    Child child(shortStation());
    const int port = child.port();
    ASSERT_NE(port, 0);
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10);
    ASSERT_TRUE(client.Get("/j/v2/channel_info?id=1"));
    // The baseline is taken after one request has been served, so memory allocated at startup is
    // not counted as growth.
    const long before = statusKiB(child.pid(), "VmRSS");
    ASSERT_GT(before, 0);

    const std::string piece(kPiece, 'x');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(port);
        ASSERT_TRUE(raw.send(c.head));
        size_t sent = 0;
        while (sent < kBody) {
            // A chunk size line is hexadecimal: 0x100000 is 1048576, one kPiece. A failed send
            // means the station has closed the connection, which ends the loop.
            const bool ok = c.chunked ? raw.send("100000\r\n" + piece + "\r\n") : raw.send(piece);
            if (!ok)
                break;
            sent += kPiece;
        }
        // An empty reply means the station closed the connection without answering.
        const std::string reply = raw.receive(std::chrono::seconds(5));
        // Refused (413 or 400 for the chunks), or cut off; never served.
        EXPECT_TRUE(reply.empty() || reply.rfind("HTTP/1.1 4", 0) == 0) << reply.substr(0, 100);
        std::cout << c.name << ": " << sent / kPiece << " MiB sent before the station hung up, reply \""
                  << reply.substr(0, reply.find('\r')) << "\"\n";
    }
    // VmHWM is the peak resident size; a peak under 20 × 1024 KiB above the baseline, after 100 MB
    // sent per case, shows the body was never held in memory.
    const long peak = statusKiB(child.pid(), "VmHWM"), after = statusKiB(child.pid(), "VmRSS");
    std::cout << "VmRSS before " << before << " KiB, after " << after << " KiB, VmHWM " << peak << " KiB\n";
    EXPECT_LT(peak - before, 20 * 1024) << "the station grew while refusing";
    auto res = client.Get("/j/v2/channel_info?id=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(child.finish(SIGTERM), 0);
}

TEST(StationProgram, ServesAMusicLibrary)
{
    char pattern[] = "/tmp/sorvane-program-library-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path base = pattern;
    std::filesystem::create_directories(base / "music");
    sorvane::music_files::writeWav(base / "music" / "Someone - A Tone.wav", 1.0);
    // Set before the fork so the child inherits it; the check after finish expects the index cache
    // under base/cache/sorvane.
    setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);

    Child child({ "--library", (base / "music").string(), "--quiet" });
    const std::string ready = child.stdoutLine();
    ASSERT_EQ(ready.rfind("listening on http://127.0.0.1:", 0), 0u) << ready;
    httplib::Client client("127.0.0.1", std::stoi(ready.substr(ready.rfind(':') + 1)));
    client.set_read_timeout(20);
    auto res = client.Get("/j/v2/playlist?channel=-10");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find(R"("title":"A Tone","sid")"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find(R"("artist":"Someone","is_royal")"), std::string::npos) << res->body;
    // The scan summary still reaches stderr under --quiet.
    EXPECT_EQ(child.stderrLine().rfind("sorvane-station: library scanned: 1 songs, 0 files skipped", 0), 0u);
    EXPECT_EQ(child.finish(SIGTERM), 0);
    // The index cache was written where XDG says.
    EXPECT_FALSE(std::filesystem::is_empty(base / "cache" / "sorvane"));
    // Unset so later tests in this process do not pass the cache folder to their children.
    unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(base);
}

TEST(StationProgram, RefusesBadArguments)
{
    // Status 2 for arguments that do not parse or that conflict, 1 for a catalogue or library path
    // that cannot be used.
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        { { "--port", "70000" }, 2, "bad argument \"--port\"" },
        { { "--delay-ms" }, 2, "bad argument \"--delay-ms\"" },
        { { "--colour" }, 2, "bad argument \"--colour\"" },
        { { "--catalogue", "/nonexistent" }, 1, "/nonexistent/catalogue.ini: cannot open" },
        { { "--library", "/nonexistent" }, 1, "/nonexistent: not a folder" },
        { { "--catalogue", "/tmp", "--library", "/tmp" }, 2, "bad argument \"--library\"" },
    };
    for (const auto &c : cases) {
        Child child(c.args);
        // The child exits on its own; its error message stays in the stderr pipe and is read after
        // the child has been reaped.
        EXPECT_EQ(child.finish(0), c.status) << c.args[0];
        EXPECT_NE(child.stderrLine().find(c.message), std::string::npos) << c.args[0];
    }
}

} // namespace
