// Reading HKLM from a Wine prefix: parsing a system.reg of the size a used prefix has (tens of
// thousands of keys) and the game-folder lookup's registry reads over it.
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

std::string systemRegText(int keys) {
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n";
    for (int i = 0; i < keys; ++i) {
        text += "\n[Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(100000 + i) +
                "-0000-0000-C000-000000000046}\\\\InprocServer32] 1700000000\n#time=1d9f0e8c0c2a1b4\n"
                "@=\"C:\\\\windows\\\\system32\\\\ole32.dll\"\n\"ThreadingModel\"=\"Both\"\n"
                "\"Flags\"=dword:00000001\n\"Data\"=hex:01,02,03,04,05,06,07,08\n";
    }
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

} // namespace

BENCHMARK_MAIN();
