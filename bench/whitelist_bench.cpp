// The white list on 100 000 entries: Find against the bare set lookups it makes, and loading
// the list file against a raw read of the same bytes.
#include "listfile.h"
#include "urlmatch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100000;

// Built once on first use and never freed, so every benchmark shares the same 100 000 entries.
qv::EntrySet& Entries() {
    static qv::EntrySet* set = [] {
        auto* s = new qv::EntrySet;
        char entry[64];
        for (int i = 0; i < kEntries; ++i) {
            // One in ten entries names a folder of a site rather than the whole site.
            std::snprintf(entry, sizeof entry,
                          i % 10 ? "www.site%06d.example.com" : "www.site%06d.example.com/forum",
                          i);
            s->Insert(entry);
        }
        return s;
    }();
    return *set;
}

// Written once from Entries. If the file cannot be created, the path is still returned and reads
// of it yield no bytes.
const std::string& ListFilePath() {
    static const std::string path = [] {
        std::string p = "/tmp/qv-whitelist-bench-" + std::to_string(kEntries) + ".qtx";
        std::string bytes = qv::FormatListFile(Entries());
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

// Reads in 16 KiB chunks. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[16 * 1024];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, got);
        std::fclose(f);
    }
    return bytes;
}

struct FindCase {
    const char* url;
    // Keys are listed in lookup order, from the full path down to the bare host, with the query
    // dropped.
    std::vector<const char*> keys; // the lookups Find makes for it
};

// Case 0 hits on its first key. Case 1 hits only on its last key, because site 050001 is a
// whole-site entry. Case 2 misses all four keys.
const FindCase kCases[] = {
    {"http://www.site050001.example.com/", {"www.site050001.example.com"}},
    {"http://www.site050001.example.com/a/b/page.html?x=1",
     {"www.site050001.example.com/a/b/page.html", "www.site050001.example.com/a/b",
      "www.site050001.example.com/a", "www.site050001.example.com"}},
    {"http://www.nowhere.org/a/b/page.html?x=1",
     {"www.nowhere.org/a/b/page.html", "www.nowhere.org/a/b", "www.nowhere.org/a",
      "www.nowhere.org"}},
};

// The benchmark argument picks the case by index, from 0 to 2.
void BM_Find(benchmark::State& state) {
    const FindCase& c = kCases[state.range(0)];
    const qv::EntrySet& set = Entries();
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::IsUrlCovered(set, c.url));
}
BENCHMARK(BM_Find)->DenseRange(0, 2);

// Stops at the first key found, so the number of lookups matches Find's for each case.
void BM_BareLookups(benchmark::State& state) {
    const FindCase& c = kCases[state.range(0)];
    const qv::EntrySet& set = Entries();
    for (auto _ : state) {
        bool found = false;
        for (const char* key : c.keys) {
            if ((found = set.Contains(key)))
                break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BareLookups)->DenseRange(0, 2);

// A fresh set each iteration, so every parse fills an empty set. The timing includes the read,
// which BM_RawRead measures alone.
void BM_LoadListFile(benchmark::State& state) {
    const std::string& path = ListFilePath();
    for (auto _ : state) {
        qv::EntrySet set;
        qv::ParseListFile(ReadAll(path), set);
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_LoadListFile)->Unit(benchmark::kMillisecond);

// Reads the same file without parsing, as the floor for BM_LoadListFile.
void BM_RawRead(benchmark::State& state) {
    const std::string& path = ListFilePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll(path).size());
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

// Formats the list text only; nothing is written to disk.
void BM_SaveFormat(benchmark::State& state) {
    const qv::EntrySet& set = Entries();
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::FormatListFile(set).size());
}
BENCHMARK(BM_SaveFormat)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
