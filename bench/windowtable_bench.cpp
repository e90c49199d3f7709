// The window lookup the resize guard makes for every message of a browser window: a read of
// the shared window table under its generation count, no lock.
#include "windowtable.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

// A full table (100 windows of five processes); the window looked for is at `position`.
std::unique_ptr<SharedSettings> FullTable(std::uint32_t position) {
    auto settings = std::make_unique<SharedSettings>(kInitialSettings);
    for (std::uint32_t i = 0; i < kMaxBrowserWindows; ++i) {
        std::uint32_t window = i == position ? 42 : 1000 + i;
        AddBrowserWindow(*settings, BrowserWindowEntry{window, 5000 + i, 7, 100 + i % 5});
    }
    return settings;
}

void WindowLookup(benchmark::State& state) {
    std::uint32_t position = static_cast<std::uint32_t>(state.range(0));
    auto settings = FullTable(position);
    TableGeneration generation{0};
    std::uint32_t process = 100 + position % 5;
    for (auto _ : state) {
        std::uint32_t object = 0;
        benchmark::DoNotOptimize(ReadObjectForWindow(*settings, generation, 42, process, &object));
        benchmark::DoNotOptimize(object);
    }
}
BENCHMARK(WindowLookup)->Arg(0)->Arg(99);

// A window that is not in the table: the whole table is read, then the thread's entry.
void WindowLookupMissThenThread(benchmark::State& state) {
    auto settings = FullTable(kMaxBrowserWindows);
    TableGeneration generation{0};
    for (auto _ : state) {
        std::uint32_t object = 0;
        benchmark::DoNotOptimize(ReadObjectForWindow(*settings, generation, 42, 104, &object));
        benchmark::DoNotOptimize(ReadObjectForThread(*settings, generation, 7, 104, &object));
        benchmark::DoNotOptimize(object);
    }
}
BENCHMARK(WindowLookupMissThenThread);

} // namespace

BENCHMARK_MAIN();
