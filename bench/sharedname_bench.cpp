// The shared base site name test against the derivation it accompanies in the dialog.
#include "sharedsitename.h"
#include "sitepassword.h"

#include <benchmark/benchmark.h>

namespace {

// Cycles through six hosts of different shapes, one per iteration, so the timing is an average
// over all of them.
void BM_IsBaseSiteNameShared(benchmark::State& state) {
    const char* hosts[] = {"shop.example.co.uk", "www.example.com", "a.b.c.d.kawasaki.jp",
                           "192.168.0.1", "user.github.io", "localhost"};
    std::size_t i = 0;
    for (auto _ : state) {
        // `i++ % 6` visits the hosts in order and wraps after the last one.
        bool shared = qv::IsBaseSiteNameShared(hosts[i++ % 6]);
        benchmark::DoNotOptimize(shared);
    }
}
BENCHMARK(BM_IsBaseSiteNameShared);

// One derivation with fixed inputs, to set its cost beside that of a single shared-name test.
void BM_DeriveForComparison(benchmark::State& state) {
    char out[1024];
    for (auto _ : state) {
        bool ok = qv::DeriveSitePassword(3, "correct horse battery staple", "example.co.uk", out,
                                         sizeof out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DeriveForComparison);

} // namespace

BENCHMARK_MAIN();
