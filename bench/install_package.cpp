// `veltro install` against `tar -xf` of the same files, and ship registration into big tables.
// Run from a Release build: build/bench/bench_install_package. The data is generated once into
// a temporary folder and removed at the end.
#include "platform/CodePage.h"
#include "tgl/TGLFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// These sizes shape the data built once per run: kFiles files share kPackageBytes, so each file
// holds 209 715 200 / 5000 = 41 943 bytes (integer division), and each of the kShipPackages
// packages is installed against tables of kTableEntries entries.
constexpr int kFiles = 5000;
constexpr std::size_t kPackageBytes = 200u * 1024 * 1024;
constexpr int kShipPackages = 100;
constexpr int kTableEntries = 10000;

// The installer is found from this benchmark's own executable, read through /proc/self/exe, so
// this works only on Linux: two folders up, then program/veltro, e.g.
// build/bench/bench_install_package gives build/program/veltro.
fs::path veltroProgram() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "program" / "veltro"; }

// Any nonzero status from the shell throws, so a failed install or extraction is never timed as if
// it had succeeded.
void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Parent folders are made first so nested targets can be written directly; binary mode keeps the
// random bytes and CRLFs exactly as given.
void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file unchanged, used to embed a written TGL table as a package section.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds package text as the benchmarks feed it to the installer, all with CRLF line ends: a
// title, a blank line, one target per line, a ";" line closing the list, then each content
// followed by a "===Next File===" line. One file "\a.txt" holding "x" gives "Benchmark package",
// "", "\a.txt", ";", "x", "===Next File===".
std::string packageOf(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text = "Benchmark package\r\n\r\n";
    for (const auto& file : files) text += file.first + "\r\n";
    text += ";\r\n";
    for (const auto& file : files) text += file.second + "\r\n===Next File===\r\n";
    return text;
}

// The benchmark data, built once under a fresh temporary folder and removed with it when the
// static instance is destroyed at exit.
struct Workspace {
    fs::path root;
    fs::path package;
    fs::path tarball;
    std::vector<std::string> shipPackages;
    fs::path ships;
    fs::path quickBattle;

    Workspace() {
        // mkdtemp replaces the XXXXXX inside this array itself, so it must be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/veltro-bench-XXXXXX";
        root = mkdtemp(pattern);
        makeFilePackage();
        makeShipPackages();
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // 5 000 files of random bytes in 20 folders, as a package and as a tar archive.
    void makeFilePackage() {
        // A fixed seed writes the same bytes on every run, so timings compare across runs.
        std::mt19937_64 random(42);
        // The pool is one file's size plus 4096, so pool.substr(i % 4096, size) always has a full
        // file of bytes: the last start, 4095, plus 41 943 is 46 038, within the pool's 46 039.
        std::string pool(kPackageBytes / kFiles + 4096, '\0');
        for (char& c : pool) c = static_cast<char>(random());
        std::vector<std::pair<std::string, std::string>> files;
        const std::size_t size = kPackageBytes / kFiles;
        for (int i = 0; i < kFiles; ++i) {
            // i % 20 spreads the files over Pack0 to Pack19, 250 each; targets are Windows-style
            // with a leading backslash, e.g. i = 23 gives \data\Models\Pack3\file23.bin.
            const std::string folder = "\\data\\Models\\Pack" + std::to_string(i % 20);
            files.emplace_back(folder + "\\file" + std::to_string(i) + ".bin", pool.substr(i % 4096, size));
        }
        package = root / "big.Veltro";
        writeBytes(package, packageOf(files));
        const fs::path staging = root / "staging";
        for (const auto& [target, content] : files) {
            // The leading backslash is dropped and the rest turned to forward slashes, so the same
            // tree appears under staging for tar.
            std::string relative = target.substr(1);
            for (char& c : relative) c = c == '\\' ? '/' : c;
            writeBytes(staging / relative, content + "\r\n");
        }
        tarball = root / "big.tar";
        // tar runs inside staging, so its members start at data/ and extract to the same layout as
        // the package's targets; staging is removed afterwards and only the archive remains.
        run("tar -C '" + staging.string() + "' -cf '" + tarball.string() + "' data");
        fs::remove_all(staging);
    }

    // Ships.TGL and QuickBattle.TGL of 10 000 entries, and 100 packages each with a ship table.
    void makeShipPackages() {
        using veltro::codepage::utf8ToUtf16;
        // One 10 000-entry table is written twice, as the Ships.TGL and QuickBattle.TGL originals
        // that each iteration copies back in.
        veltro::tgl::TGLFile big;
        for (int i = 0; i < kTableEntries; ++i) {
            const std::u16string name = utf8ToUtf16("Ship" + std::to_string(i));
            big.Strings().Add(name, u"Some ship of the fleet", name + u".wav");
        }
        ships = root / "ships-original.TGL";
        quickBattle = root / "quickbattle-original.TGL";
        big.Update(ships.string(), true);
        big.Update(quickBattle.string(), true);
        for (int i = 0; i < kShipPackages; ++i) {
            const std::string id = "NewShip" + std::to_string(i);
            veltro::tgl::TGLFile table;
            table.Strings().Add(utf8ToUtf16(id), u"New ship", u"");
            table.Strings().Add(utf8ToUtf16(id + " Description"), u"A new ship of the line", u"");
            table.Strings().Add(utf8ToUtf16("QB" + id), u"New ship", u"");
            const fs::path tablePath = root / (id + ".TGL");
            table.Update(tablePath.string(), true);
            const fs::path packagePath = root / "ships" / (id + ".Veltro");
            writeBytes(packagePath, packageOf({{"\\ShipTGLs\\" + id + ".TGL", readBytes(tablePath)},
                                               {"\\scripts\\Custom\\Ships\\" + id + ".py", "# ship script"}}));
            shipPackages.push_back(packagePath.string());
        }
    }
};

// A function-local static, so the costly data is built only when the first benchmark asks for it,
// and only once per run.
Workspace& workspace() {
    static Workspace instance;
    return instance;
}

// Clears what the previous iteration left, so every run starts from the same empty folder.
void freshFolder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

void BM_VeltroInstall_5000Files_200MB(benchmark::State& state) {
    Workspace& w = workspace();
    const fs::path game = w.root / "game-veltro";
    for (auto _ : state) {
        // Timing pauses around the folder reset, so only the install command itself is measured.
        state.PauseTiming();
        freshFolder(game);
        std::ofstream(game / "stbc.exe").flush();  // the command installs only into a game folder
        state.ResumeTiming();
        // The installer runs as a child process, as tar does, so process start is timed in both;
        // its output is discarded.
        run("'" + veltroProgram().string() + "' install '" + w.package.string() + "' --game-path '" + game.string() +
            "' --program-dir '" + w.root.string() + "' --overwrite all >/dev/null 2>&1");
    }
    // Counts only the payload bytes, not the package's headers, so the throughput compares
    // directly with the tar benchmark's.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}

void BM_TarExtract_5000Files_200MB(benchmark::State& state) {
    Workspace& w = workspace();
    const fs::path game = w.root / "game-tar";
    for (auto _ : state) {
        state.PauseTiming();
        freshFolder(game);
        state.ResumeTiming();
        run("tar -C '" + game.string() + "' -xf '" + w.tarball.string() + "'");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}

// Each iteration restores both original tables and an empty ShipTGLs folder in the program folder,
// then installs all 100 packages in one command.
void BM_VeltroInstall_100ShipPackages_Into10000Entries(benchmark::State& state) {
    Workspace& w = workspace();
    const fs::path game = w.root / "game-ships";
    const fs::path program = w.root / "program-ships";
    for (auto _ : state) {
        state.PauseTiming();
        freshFolder(game);
        freshFolder(program / "ShipTGLs");
        fs::create_directories(game / "data" / "TGL" / "QuickBattle");
        fs::copy_file(w.ships, game / "data" / "TGL" / "Ships.TGL");
        fs::copy_file(w.quickBattle, game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL");
        // The long command line is built while timing is still paused.
        std::string command = "'" + veltroProgram().string() + "' install";
        for (const std::string& package : w.shipPackages) command += " '" + package + "'";
        command += " --game-path '" + game.string() + "' --program-dir '" + program.string() + "' --overwrite all >/dev/null 2>&1";
        state.ResumeTiming();
        run(command);
    }
}

} // namespace

// Real time with fixed iteration counts: the work happens in child processes, which this process's
// CPU time would miss, and each iteration moves hundreds of megabytes.
BENCHMARK(BM_TarExtract_5000Files_200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VeltroInstall_5000Files_200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VeltroInstall_100ShipPackages_Into10000Entries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
