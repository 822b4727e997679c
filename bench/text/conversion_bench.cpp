// Conversion speed where every byte is invalid (a hostile reply of 0xFF bytes, up to the
// 8 MiB reply cap) against ordinary Chinese text of the same size: both must be linear,
// so MB/s stays flat from 1 to 8 MiB.
#include "text/Encoding.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace sorvane::text;

namespace {

std::string invalidBytes(std::size_t size)
{
    return std::string(size, '\xFF');
}

std::string chineseText(std::size_t size)
{
    std::string out;
    out.reserve(size);
    const std::string unit = utf8ToGb("時間都去哪兒了 ");
    while (out.size() + unit.size() <= size)
        out += unit;
    return out;
}

template <std::string (*Make)(std::size_t)> void BM_GbToUtf8(benchmark::State &state)
{
    const std::string input = Make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(gbToUtf8(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK_TEMPLATE(BM_GbToUtf8, invalidBytes)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GbToUtf8, chineseText)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// A reply declared as UTF-8 that holds 0xFF bytes: the other direction.
void BM_Utf8ToGbInvalid(benchmark::State &state)
{
    const std::string input = invalidBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(utf8ToGb(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Utf8ToGbInvalid)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_GbToUtf16Invalid(benchmark::State &state)
{
    const std::string input = invalidBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(gbToUtf16(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_GbToUtf16Invalid)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

} // namespace
