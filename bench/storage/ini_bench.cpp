// Parsing hostile INI files. Parsing n bytes must cost O(n) time and a small multiple of
// n in memory: "heap_per_byte" is the heap the parsed document holds per file byte
// (malloc's own count), "MB/s" the parse speed.
#include "favourites/Favourites.h"
#include "favourites/ListFile.h"
#include "storage/IniFile.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using sorvane::storage::IniFile;

namespace {

std::size_t heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// `size` bytes of one repeated line.
std::string lines(std::string_view line, std::size_t size)
{
    std::string out;
    out.reserve(size + line.size());
    while (out.size() < size)
        out += line;
    return out;
}

void parseBench(benchmark::State &state, const std::string &file)
{
    double heap = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        IniFile doc = IniFile::parse(file);
        heap = static_cast<double>(heapInUse() - before);
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        doc = IniFile();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["heap_per_byte"] = heap / static_cast<double>(file.size());
}

// Section headers only: "[a]" lines, 6 or 60 MB.
void BM_ParseSectionLines(benchmark::State &state)
{
    parseBench(state, lines("[a]\r\n", static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(BM_ParseSectionLines)->Arg(6)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

// Short key lines in one section.
void BM_ParseKeyLines(benchmark::State &state)
{
    parseBench(state, "[a]\r\n" + lines("k=v\r\n", static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(BM_ParseKeyLines)->Arg(6)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The 38-byte favourites file that claims 100 000 rows of 64 columns: loading it at start,
// then saving with one more row. "saved_bytes" is the size of the file written.
void BM_LoadAndSaveHugeRowCount(benchmark::State &state)
{
    using namespace sorvane::favourites;
    TempDir dir;
    const auto path = dir.path / kFavouritesFileName;
    std::uintmax_t saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << "[Rect]\r\nRows=100000\r\nCols=64\r\n[Cols]\r\n";
        state.ResumeTiming();
        ListModel list(favouriteColumns());
        if (!loadListFile(list, path))
            state.SkipWithError("load failed");
        list.appendRow({ "title", "artist" });
        if (!saveListFile(list, path))
            state.SkipWithError("save failed");
        saved = std::filesystem::file_size(path);
    }
    state.counters["saved_bytes"] = static_cast<double>(saved);
}
BENCHMARK(BM_LoadAndSaveHugeRowCount)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
