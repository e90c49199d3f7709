// DeriveSitePassword against the three bare MD5 digests it computes on the same inputs.
#include "md5digest.h"
#include "sitepassword.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

const std::string kPersonal = "correct horse battery staple";
const std::string kSite = "mail.example.com";
// Same length as the combined hex text the derivation digests last.
const std::string kCombined(64, 'F');

void BM_DeriveSitePassword(benchmark::State& state) {
    char out[1024];
    for (auto _ : state) {
        bool ok = qv::DeriveSitePassword(static_cast<int>(state.range(0)), kPersonal.c_str(),
                                         kSite.c_str(), out, sizeof out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DeriveSitePassword)->Arg(1)->Arg(3)->Arg(4);

void BM_ThreeBareDigests(benchmark::State& state) {
    std::uint8_t d[qv::kMd5Size];
    for (auto _ : state) {
        qv::Md5(kPersonal.data(), kPersonal.size(), d);
        qv::Md5(kSite.data(), kSite.size(), d);
        qv::Md5(kCombined.data(), kCombined.size(), d);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_ThreeBareDigests);

} // namespace

BENCHMARK_MAIN();
