// sorvane-station: serves a catalogue or a music library as the radio service and its music site on
// 127.0.0.1 until SIGINT or SIGTERM.
//
// The only line on stdout is "listening on http://127.0.0.1:PORT" once it serves;
// one line per request goes to stderr unless --quiet.

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "station/Catalogue.h"
#include "station/Station.h"
#include "station/library/IndexCache.h"
#include "station/library/Library.h"

namespace {

constexpr const char *kUsage
    = "usage: sorvane-station [--port N] [--catalogue DIR | --library DIR] [--delay-ms N]\n"
      "                       [--control] [--quiet] [--exit-with-parent]\n";

// Every option, for --help (and the manual page made from it) and after a bad argument.
constexpr const char *kOptions
    = "  --port N            port on 127.0.0.1; 0 (the default) takes a free one\n"
      "  --catalogue DIR     folder with catalogue.ini (default: the demo catalogue)\n"
      "  --library DIR       serve the music files under DIR instead of a catalogue\n"
      "  --delay-ms N        wait N ms (0 to 600000) before every reply\n"
      "  --control           serve the /_station/ addresses that set faults and delays and\n"
      "                      read the log (for tests: any local program could use them)\n"
      "  --quiet             do not log requests on stderr\n"
      "  --exit-with-parent  stop when the process that started this one ends\n"
      "  -h, --help          print this help and exit\n"
      "  --version           print the version and exit\n";

// Accepts only a whole base-10 number within [low, high] and leaves out untouched otherwise: "80x"
// fails because end stops at 'x', "" fails because end equals text, and an overflowing value is
// clamped by strtol, so it also fails the range check.
bool parseNumber(const char *text, int low, int high, int &out)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    out = static_cast<int>(v);
    return true;
}

// One line on stderr; lines from several threads never mix.
void logLine(const std::string &line)
{
    // Function-local static, so every caller shares one mutex, and it is created once even if the
    // first calls come from several threads.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    using namespace sorvane::station;
    int port = 0, delayMs = 0;
    bool quiet = false, control = false;
    std::filesystem::path catalogueDir, libraryDir;
    // An option whose value is missing or fails parseNumber falls through to the bad-argument
    // branch and exits with 2. For example, "--port 70000" fails the 0..65535 check and is
    // reported as bad argument "--port". The same happens to --catalogue after --library, or
    // --library after --catalogue, since each is only taken while the other is empty.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue && parseNumber(argv[i + 1], 0, 65535, port)) {
            ++i;
        } else if (arg == "--delay-ms" && hasValue && parseNumber(argv[i + 1], 0, kMaxDelayMs, delayMs)) {
            ++i;
        } else if (arg == "--catalogue" && hasValue && libraryDir.empty()) {
            catalogueDir = argv[++i];
        } else if (arg == "--control") {
            control = true;
        } else if (arg == "--library" && hasValue && catalogueDir.empty()) {
            libraryDir = argv[++i];
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--exit-with-parent") {
            // The kernel sends SIGTERM when the parent ends. SIGTERM is later blocked and taken by
            // sigwait, so it stops the station like any other stop signal.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // A parent that ended before prctl took effect would never trigger the signal; a
            // parent id of 1 is taken to mean that has already happened.
            if (getppid() == 1)
                return 0; // the parent is already gone
        } else if (arg == "--help" || arg == "-h") {
            std::printf(
                "Usage: sorvane-station [OPTION]...\n"
                "Serve a catalogue of songs as the radio service and its music site on 127.0.0.1\n"
                "until SIGINT, SIGTERM or SIGHUP, for tests and the player's demo mode.\n\nOptions:\n%s",
                kOptions);
            return 0;
        } else if (arg == "--version") {
            std::printf("sorvane-station %s\n", SORVANE_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "sorvane-station: bad argument \"%s\"\n%s%s", arg.c_str(), kUsage, kOptions);
            return 2;
        }
    }
    std::error_code ec;
    // Passing ec keeps is_directory from throwing, so an unreadable path is reported as "not a
    // folder" like a missing one.
    if (!libraryDir.empty() && !std::filesystem::is_directory(libraryDir, ec)) {
        std::fprintf(stderr, "sorvane-station: %s: not a folder\n", libraryDir.c_str());
        return 1;
    }
    std::shared_ptr<SongSource> source;
    // With --library the source stays empty here and is built only after the signals are blocked.
    if (libraryDir.empty()) {
        if (catalogueDir.empty())
            catalogueDir = demoCatalogueDir();
        std::string error;
        auto catalogue = Catalogue::load(catalogueDir, error);
        if (!catalogue) {
            std::fprintf(stderr, "sorvane-station: %s\n", error.c_str());
            return 1;
        }
        source = std::make_shared<CatalogueSource>(std::move(*catalogue));
    }

    // Signals are taken by sigwait below, so block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // Threads started after this inherit the blocked mask, so none of them takes these signals and
    // they wait for sigwait instead.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    StationOptions options;
    options.delay = std::chrono::milliseconds(delayMs);
    options.control = control;
    if (!quiet) {
        // Left unset with --quiet, so no request lines are written.
        options.onRequest = [](const RequestRecord &record) { logLine(record.line()); };
    }
    if (!libraryDir.empty()) {
        // The scan starts here, after the signals are blocked, so its threads leave
        // them to sigwait.
        library::LibraryOptions libraryOptions;
        libraryOptions.cacheDir = library::defaultCacheDir();
        libraryOptions.log = [](const std::string &line) { logLine("sorvane-station: " + line); };
        auto music = std::make_shared<library::Library>(libraryDir, std::move(libraryOptions));
        source = std::move(music);
    }
    Station station(std::move(source), std::move(options));
    // With port 0 the system picks a free port; the failure message then prints 0, while baseUrl
    // below shows the port actually taken.
    if (!station.start(port)) {
        std::fprintf(stderr, "sorvane-station: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on %s\n", station.baseUrl().c_str());
    // stdout is fully buffered when it is a pipe, so without this flush a parent waiting for the
    // listening line could wait indefinitely.
    std::fflush(stdout);

    int signal = 0;
    // Returns on the first SIGINT, SIGTERM or SIGHUP; the station is then stopped before the
    // process exits with 0.
    sigwait(&signals, &signal);
    station.stop();
    return 0;
}
