// Storing a cover copy runs on the UI thread once per song: its cost for cover sizes
// from the service's usual ones up to a large picture.
#include "storage/CoverCopy.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace sorvane::storage;

namespace {

void BM_StoreCover(benchmark::State &state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    const std::filesystem::path dir = pattern;
    std::string bytes = "\xFF\xD8\xFF\xE0";
    bytes.resize(std::size_t(state.range(0)), 'x');
    {
        CoverCopy cover(dir);
        for (auto _ : state) {
            auto url = cover.store(bytes);
            benchmark::DoNotOptimize(url);
        }
    }
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_StoreCover)->Arg(30 << 10)->Arg(300 << 10)->Arg(3 << 20)->Unit(benchmark::kMicrosecond);
