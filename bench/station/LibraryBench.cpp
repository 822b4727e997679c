// Scanning a music library: 1000 MP3 files in 20 folders, each with ID3v2.3 tags (every
// other one with an embedded cover), written once per run. The cold scan has no index
// cache (the files themselves are in the page cache, having just been written); the warm
// scan finds every file in the index cache. Targets: cold at least 1000 files/s, warm
// under 100 ms.
#include <benchmark/benchmark.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "MusicFiles.h"
#include "station/library/Library.h"

using namespace sorvane::station::library;
using namespace sorvane::music_files;
namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 1000;

struct BenchLibrary
{
    fs::path base, root, cache;

    BenchLibrary()
    {
        char pattern[] = "/tmp/sorvane-library-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        base = pattern;
        root = base / "music";
        cache = base / "cache";
        const fs::path wav = base / "tone.wav", mp3 = base / "tone.mp3";
        writeWav(wav, 2.0);
        if (!encodeMp3(wav, mp3))
            std::abort();
        const std::string png = pngBytes();
        for (int i = 0; i < kFiles; ++i) {
            const fs::path folder
                = root / ("Artist " + std::to_string(i % 20)) / ("Album " + std::to_string(i % 7));
            fs::create_directories(folder);
            const fs::path file = folder / ("Song " + std::to_string(i) + ".mp3");
            fs::copy_file(mp3, file);
            TagLib::MPEG::File tagged(file.c_str());
            auto *tag = tagged.ID3v2Tag(true);
            tag->setTitle(TagLib::String("歌曲 " + std::to_string(i), TagLib::String::UTF8));
            tag->setArtist("Artist " + std::to_string(i % 20));
            tag->setAlbum("Album " + std::to_string(i % 7));
            tag->setGenre(i % 3 ? "Pop" : "Jazz");
            tag->setYear(1970 + i % 50);
            if (i % 2) {
                auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
                picture->setMimeType("image/png");
                picture->setPicture(TagLib::ByteVector(png.data(), static_cast<unsigned>(png.size())));
                tag->addFrame(picture);
            }
            tagged.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3);
        }
    }
    ~BenchLibrary()
    {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

BenchLibrary &library()
{
    static BenchLibrary instance;
    return instance;
}

double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One scan; adds the CPU time of every thread of the process to cpuMs. On this shared
// machine the wall time is mostly a wait for a core, so the CPU time is reported too.
void scan(benchmark::State &state, const BenchLibrary &files, double &cpuMs)
{
    const double before = processCpuMs();
    {
        Library library(files.root, { files.cache, 0, {} });
        if (!library.waitUntilScanned(std::chrono::minutes(5)) || library.progress().songs != kFiles)
            state.SkipWithError("the scan did not find every file");
    }
    cpuMs += processCpuMs() - before;
}

void BM_ColdScan(benchmark::State &state)
{
    const BenchLibrary &files = library();
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(files.cache);
        state.ResumeTiming();
        scan(state, files, cpuMs);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
}

void BM_WarmScan(benchmark::State &state)
{
    const BenchLibrary &files = library();
    double cpuMs = 0;
    scan(state, files, cpuMs); // fills the index cache
    cpuMs = 0;
    for (auto _ : state)
        scan(state, files, cpuMs);
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
}

double minimum(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}
double maximum(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(BM_ColdScan)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum);
BENCHMARK(BM_WarmScan)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum);
