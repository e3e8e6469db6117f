/*
 * Measures how long an assets registry takes to parse and how long a complete load takes from a
 * practice server started by the benchmark. The parse cases share one timed loop and differ in
 * their text: the generated registry read from disk, or a larger one built from its entry counts.
 * The load cases drive a loader by running frames by hand until one of its callbacks sets a flag,
 * and differ only in whether the download directory is removed before each pass. Texts and server
 * are ready before the timed loops begin.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "assets/AssetsDataLoader.h"
#include "assets/AssetsRegistry.h"
#include "runtime/FrameLoop.h"
#include "runtime/Log.h"
#include "runtime/VirtualFrameClock.h"
#include "server/PracticeServer.h"
#include "shell/Scheduler.h"

namespace {

namespace fs = std::filesystem;
using namespace zq;

// Binary mode keeps the bytes as they are on disk, so the string's size is the file's size. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string& PracticeRegistry() {
    // Read on the first call only; later calls return the same string, so callers may hold the
    // reference.
    static const std::string text = ReadAll(fs::path(ZQ_GENERATED_DIR) / "catalog/dynamic/assets/registry.json");
    return text;
}

// A catalogue shaped like the practice one with ten times its entries (byte-keyed maps stop at
// their 256 codes).
std::string SyntheticRegistry(int scale) {
    // Only the entry counts of the practice registry are used; the entries written below are made
    // up.
    const AssetsRegistry practice = AssetsRegistry::Parse(PracticeRegistry());
    // Multiplies a count by the scale and then caps it: at scale 10, 12 entries become 120, while
    // 30 entries with a cap of 256 become 256, not 300.
    auto n = [&](std::size_t count, std::size_t cap = 30000) { return std::min<std::size_t>(count * scale, cap); };
    const std::size_t regions = n(practice.regionDict->size());
    std::ostringstream j;
    j << R"({"revision":99,"textureDict":{)";
    // Four textures per unit of scale. The regions below take their texture modulo the same 4 *
    // scale, so each names one that exists: at scale 10, region 43 uses tex3.
    for (int t = 0; t < 4 * scale; ++t)
        j << (t ? "," : "") << "\"tex" << t << R"(":{"relativePath":"/t/tex)" << t << R"(.png","fileSize":123456,"sha256":"ab"})";
    j << R"(},"colorDict":{)";
    for (std::size_t c = 0; c < n(practice.colorDict->size()); ++c) j << (c ? "," : "") << "\"c" << c << "\":\"ff8800\"";
    j << R"(},"textDict":{)";
    // The practice registry may have no texts; a count of 10 then takes their place before
    // scaling.
    for (std::size_t t = 0; t < n(practice.textDict ? practice.textDict->size() : 10); ++t)
        j << (t ? "," : "") << "\"t" << t << R"(":{"en":"Text","fr":"Texte","de":"Text","ru":"Tekst","es":"Texto","uk":"Tekst"})";
    j << R"(},"regionDict":{)";
    for (std::size_t r = 0; r < regions; ++r)
        j << (r ? "," : "") << "\"r" << r << R"(":{"texture":"tex)" << r % (4 * scale) << R"(","x":)" << r % 900
          << R"(,"y":)" << r % 700 << R"(,"w":42,"h":80,"px":75,"py":64,"pw":128,"ph":128})";
    // Returns a quoted region name and wraps the index, so callers can pass i + 1 or i + 3 at the
    // end of a list: with 500 regions, 501 gives "r1". It needs at least one region, as it divides
    // by their number.
    auto region = [&](std::size_t i) { return "\"r" + std::to_string(i % regions) + "\""; };
    j << R"(},"teamDict":{)";
    for (std::size_t t = 0; t < n(practice.teamDict->size(), 256); ++t)
        j << (t ? "," : "") << "\"" << t << R"(":{"title":"t0","skin":{"prime":"c0","glow":[)" << region(t)
          << R"(]},"portion":{"glow":)" << region(t) << "}}";
    // Closes teamDict only. The root object stays open, so each later section begins with a comma.
    j << "}";
    const char* kinds[] = {"eyes", "mouth", "hat", "glasses"};
    // Same order as kinds: index k must pick the name and the count of the same wear.
    const std::size_t wearCounts[] = {practice.eyesDict->size(), practice.mouthDict->size(), practice.hatDict->size(),
                                      practice.glassesDict->size()};
    for (int k = 0; k < 4; ++k) {
        j << ",\"" << kinds[k] << R"(Unknown":{"base":[{"region":)" << region(0) << "}]}";
        j << ",\"" << kinds[k] << "Dict\":{";
        for (std::size_t w = 0; w < n(wearCounts[k]); ++w)
            j << (w ? "," : "") << "\"" << w << R"(":{"description":"t0","price":100,"prime":"c1","base":[{"region":)"
              << region(w) << R"(},{"region":)" << region(w + 1) << "}]}";
        j << "},\"" << kinds[k] << R"(VariantArray":[[0,1],[2]])";
    }
    j << R"(,"skinGroupArrayDict":[)";
    for (std::size_t g = 0; g < n(practice.skinGroupArrayDict->size()); ++g)
        j << (g ? "," : "") << R"({"id":"g)" << g << R"(","name":{"en":"Group"},"list":[1,2,3]})";
    j << R"(],"skinUnknown":{"id":0,"prime":"c0","base":[)" << region(0) << R"(],"glow":[)" << region(1) << "]}";
    j << R"(,"skinArrayDict":[)";
    // Ids start at 1, as skinUnknown has already taken 0; the groups above list skins 1 to 3.
    for (std::size_t s = 0; s < n(practice.skinArrayDict->size()); ++s)
        j << (s ? "," : "") << R"({"id":)" << s + 1 << R"(,"prime":"c0","price":50,"guest":true,"base":[)" << region(s)
          << "," << region(s + 1) << "," << region(s + 2) << R"(],"glow":[)" << region(s + 3) << "]}";
    j << R"(],"portionUnknown":{"base":)" << region(0) << R"(,"glow":)" << region(1) << R"(},"portionDict":{)";
    for (std::size_t p = 0; p < n(practice.portionDict->size(), 256); ++p)
        j << (p ? "," : "") << "\"" << p << R"(":{"base":)" << region(p) << R"(,"glow":)" << region(p + 1) << "}";
    j << R"(},"abilityUnknown":{"base":)" << region(0) << R"(},"abilityDict":{)";
    for (std::size_t a = 0; a < n(practice.abilityDict->size(), 256); ++a)
        j << (a ? "," : "") << "\"" << a << R"(":{"base":)" << region(a) << "}";
    // Closes abilityDict and then the root object.
    j << "}}";
    return j.str();
}

// The caller prepares the text, so only parsing and destroying the registry are timed.
void ParseBench(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        AssetsRegistry r = AssetsRegistry::Parse(text);
        benchmark::DoNotOptimize(r.regionDict);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
}

void BM_ParsePracticeRegistry(benchmark::State& state) { ParseBench(state, PracticeRegistry()); }
BENCHMARK(BM_ParsePracticeRegistry)->Unit(benchmark::kMicrosecond);

void BM_ParseRegistryTenTimesLarger(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count; the
    // static builds the large text just once.
    static const std::string text = SyntheticRegistry(10);
    ParseBench(state, text);
}
BENCHMARK(BM_ParseRegistryTenTimesLarger)->Unit(benchmark::kMillisecond);

// One full load from the practice resource server; `cold` empties the cache first.
void LoadBench(benchmark::State& state, bool cold) {
    LogChannel::SetLevel(LogChannel::Level::Off);
    server::PracticeServerOptions o;
    o.bots = 0;
    server::PracticeServer practice(o);
    practice.Start();
    // The random suffix gives each call a directory of its own, so the warm case also starts with
    // nothing stored and fills the cache on its first pass.
    const fs::path data = fs::temp_directory_path() / ("zq_assets_bench_" + std::to_string(std::random_device{}()));
    VirtualFrameClock clock(0.02);
    FrameLoop loop(clock);
    Scheduler scheduler(loop);
    HttpClient client;
    int textures = 0;
    for (auto _ : state) {
        // Runs inside the timed loop, so the deletion is part of the cold figure. A directory that
        // does not exist yet is not an error.
        if (cold) fs::remove_all(data / "download_assets");
        bool done = false;
        std::string error;
        auto loader = AssetsDataLoader::Create(scheduler, client, practice.ResourceUrl(), data.string(),
                                               AssetsRegistry::EMPTY_REVISION);
        loader->SetOnSuccessCallback([&](const AssetsData& d) {
            textures = static_cast<int>(d.GetResources().TextureCount());
            // The texture count is read first, then each pass disposes of its resources so that
            // they do not pile up over the iterations.
            d.GetResources().Dispose();
            done = true;
        });
        loader->SetOnErrorCallback([&](const std::string& e) {
            error = e;
            done = true;
        });
        // Both callbacks are set before the start, so neither outcome can be missed; the loop
        // below ends only when one of them has run.
        loader->Start();
        while (!done) loop.RunFrame();
        if (!error.empty()) {
            // Marks the run as failed and leaves the loop, but the temporary directory is still
            // removed below.
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["textures"] = textures;
    fs::remove_all(data);
}

void BM_LoadColdFromPracticeServer(benchmark::State& state) { LoadBench(state, true); }
// Wall time, because the server's share of the work does not show in this thread's CPU time.
BENCHMARK(BM_LoadColdFromPracticeServer)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_LoadWarmFromPracticeServer(benchmark::State& state) { LoadBench(state, false); }
BENCHMARK(BM_LoadWarmFromPracticeServer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
