// Reading HKLM from a Wine prefix: parsing a system.reg of the size a used prefix has (tens of
// thousands of keys) and the game-folder lookup's registry reads over it; and the search through
// every Wine front-end's prefixes when none of them holds the game (the most it reads).
#include "app/Settings.h"
#include "helpers/Win32Helpers.h"
#include "platform/RegFile.h"
#include "platform/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string systemRegText(int keys, bool withGameEntry = true) {
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n";
    for (int i = 0; i < keys; ++i) {
        text += "\n[Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(100000 + i) +
                "-0000-0000-C000-000000000046}\\\\InprocServer32] 1700000000\n#time=1d9f0e8c0c2a1b4\n"
                "@=\"C:\\\\windows\\\\system32\\\\ole32.dll\"\n\"ThreadingModel\"=\"Both\"\n"
                "\"Flags\"=dword:00000001\n\"Data\"=hex:01,02,03,04,05,06,07,08\n";
    }
    if (!withGameEntry) return text;
    text += "\n[Software\\\\Wow6432Node\\\\Activision\\\\Star Trek: Bridge Commander\\\\V1.0] 1700000000\n"
            "\"INSTALLPATH\"=\"C:\\\\Program Files (x86)\\\\Activision\\\\Bridge Commander\"\n";
    return text;
}

// A private prefix and config folder, so nothing of the real home is read or written.
const fs::path& sandbox() {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "veltro-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("WINEPREFIX", (fs::path(pattern) / "prefix").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (fs::path(pattern) / "config").c_str(), 1);
        setenv("HOME", (fs::path(pattern) / "home").c_str(), 1);
        fs::create_directories(fs::path(pattern) / "prefix");
        return fs::path(pattern);
    }();
    static const bool cleanupRegistered =
        (std::atexit([] { std::error_code ec; fs::remove_all(sandbox(), ec); }), true);
    (void)cleanupRegistered;
    return root;
}

void BM_ParseSystemReg(benchmark::State& state) {
    const std::string text = systemRegText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(veltro::win32::RegFile::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSystemReg)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_ReadInstallPath(benchmark::State& state) {
    std::ofstream(sandbox() / "prefix" / "system.reg") << systemRegText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(veltro::helper_RegReadString(
            veltro::win32::kHkeyLocalMachine, "SOFTWARE\\Activision\\Star Trek: Bridge Commander\\V1.0",
            "INSTALLPATH"));
    }
}
BENCHMARK(BM_ReadInstallPath)->Arg(30000)->Unit(benchmark::kMillisecond);

// Arg 0: how many Lutris prefixes, each with a used prefix's system.reg; arg 1: 1 when each has the
// game's entry (naming a folder without the game, so every prefix is still read), 0 when none has.
void BM_FindGameInstallsInFrontEndPrefixes(benchmark::State& state) {
    const std::string text = systemRegText(30000, state.range(1) != 0);
    const fs::path games = sandbox() / "home" / "Games";
    fs::remove_all(games);
    for (int i = 0; i < state.range(0); ++i) {
        fs::create_directories(games / std::to_string(i));
        std::ofstream(games / std::to_string(i) / "system.reg") << text;
    }
    for (auto _ : state) benchmark::DoNotOptimize(veltro::app::FindGameInstalls());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0) * text.size()));
}
BENCHMARK(BM_FindGameInstallsInFrontEndPrefixes)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
