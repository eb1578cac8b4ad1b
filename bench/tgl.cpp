// TGL tables of real ship-table shape: for each ship a name entry, a description of a few
// hundred characters and a quick-battle entry with an .mp3 sound name. Load and Update are
// measured beside a plain copy of the same file, the yardstick they are held to.
#include "tgl/TGLFile.h"
#include "tgl/TGLStringHasher.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using veltro::tgl::TGLFile;

namespace {

const fs::path& workFolder() {
    static const fs::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (base && *base ? std::string(base) : std::string("/tmp")) + "/veltro-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    // Registered once the folder exists, so the clean-up runs while it is still alive.
    static const bool cleanupRegistered =
        (std::atexit([] { std::error_code ec; fs::remove_all(workFolder(), ec); }), true);
    (void)cleanupRegistered;
    return folder;
}

std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void fillShipTable(TGLFile& file, int entries) {
    const std::string description =
        " is a ship of the line: long-range explorer and flagship, with phaser arrays along the saucer and the "
        "engineering hull, photon torpedo launchers fore and aft, and a crew of about a thousand. Her shields hold "
        "against most raiders, and her warp engines carry her across the quadrant in days. Some captains favour "
        "her for diplomatic missions; others for her endurance in long battles.";
    for (int i = 0; file.Strings().Count() < entries; ++i) {
        const std::string id = "Galaxy" + std::to_string(i);
        file.Strings().Add(ascii(id), ascii(id), u"");
        if (file.Strings().Count() == entries) break;
        file.Strings().Add(ascii(id + " Description"), ascii("The " + id + description), u"");
        if (file.Strings().Count() == entries) break;
        file.Strings().Add(ascii("QB" + id), ascii(id), ascii("sfx/QuickBattle/" + id + ".mp3"));
    }
}

// One written table per size, made once.
const fs::path& tableOf(int entries) {
    static std::map<int, fs::path> tables;
    auto& path = tables[entries];
    if (path.empty()) {
        path = workFolder() / ("ships" + std::to_string(entries) + ".TGL");
        TGLFile file;
        fillShipTable(file, entries);
        file.Update(path.string(), true);
    }
    return path;
}

void BM_HashString(benchmark::State& state) {
    const veltro::tgl::TGLStringHasher hasher;
    const std::u16string name = u"Galaxy Description";
    for (auto _ : state) benchmark::DoNotOptimize(hasher.HashString(name));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashString);

void BM_Load(benchmark::State& state) {
    const auto& path = tableOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TGLFile file;
        file.SetFilename(path.string());
        file.Load();
        benchmark::DoNotOptimize(file.Strings().Count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Update(benchmark::State& state) {
    TGLFile file;
    fillShipTable(file, static_cast<int>(state.range(0)));
    const auto out = workFolder() / "update.TGL";
    for (auto _ : state) file.Update(out.string(), true);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(out)));
}
BENCHMARK(BM_Update)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What the installer does: a table read from disk, a ship added, the table written back.
void BM_UpdateLoaded(benchmark::State& state) {
    TGLFile file;
    file.SetFilename(tableOf(static_cast<int>(state.range(0))).string());
    file.Load();
    file.Strings().Add(u"Defiant", u"Defiant", u"");
    const auto out = workFolder() / "update-loaded.TGL";
    for (auto _ : state) file.Update(out.string(), true);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(out)));
}
BENCHMARK(BM_UpdateLoaded)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The yardstick: copying the same file, replacing the previous copy.
void BM_CopyFile(benchmark::State& state) {
    const auto& path = tableOf(static_cast<int>(state.range(0)));
    const auto out = workFolder() / "copy.TGL";
    for (auto _ : state) fs::copy_file(path, out, fs::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_CopyFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
