// Timing harness for the Windows derivation under Wine (not a test): DeriveSitePassword
// against the three bare MD5 digests it needs, and against the derivation as it was first
// built, which loaded the table with LoadStringA at every call. Interleaved blocks, best of.
// Usage: derive_timing
#include "md5digest.h"
#include "resourcemodule.h"
#include "sitepassword.h"

#include "listtiming.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCalls = 20000;
constexpr int kBlocks = 7;
const char kPersonal[] = "correct horse battery staple";
const char kSite[] = "mail.example.com";

bool DigestsOnly(char*) {
    static const char combined[65] =
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    std::uint8_t d[qv::kMd5Size];
    return qv::Md5(kPersonal, sizeof kPersonal - 1, d) && qv::Md5(kSite, sizeof kSite - 1, d) &&
           qv::Md5(combined, 64, d);
}

bool Derive(char* out) {
    return qv::DeriveSitePassword(qv::Max, kPersonal, kSite, out, 1024);
}

bool DeriveLoadingTheTable(char* out) {
    char table[qv::kCharacterTableBufferSize];
    int length = LoadStringA(qv::ResourceModule(), qv::kCharacterTableResource, table,
                             static_cast<int>(sizeof table));
    return length > 0 && qv::DeriveSitePasswordWithTable(table, static_cast<std::size_t>(length),
                                                         qv::Max, kPersonal, kSite, out, 1024);
}

double Block(bool (*f)(char*)) {
    char out[1024];
    double t0 = qvtest::NowMicroseconds();
    for (int i = 0; i < kCalls; ++i) {
        if (!f(out))
            return -1;
    }
    return (qvtest::NowMicroseconds() - t0) / kCalls;
}

} // namespace

int main() {
    double digests = 1e9, derive = 1e9, loading = 1e9;
    for (int b = 0; b < kBlocks; ++b) {
        digests = std::min(digests, Block(&DigestsOnly));
        derive = std::min(derive, Block(&Derive));
        loading = std::min(loading, Block(&DeriveLoadingTheTable));
    }
    if (digests <= 0 || derive <= 0 || loading <= 0) {
        std::printf("a derivation failed\n");
        return 1;
    }
    std::printf("three bare digests %.2f us | DeriveSitePassword %.2f us (%.2fx) | "
                "loading the table at every call %.2f us (%.2fx)\n",
                digests, derive, derive / digests, loading, loading / digests);
    return 0;
}
