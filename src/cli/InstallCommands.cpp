#include "cli/Commands.h"

#include "install/PackageFile.h"
#include "install/SafeTarget.h"
#include "platform/Error.h"
#include "platform/NativePath.h"

#include <filesystem>
#include <iostream>

namespace veltro::cli {
namespace {

namespace fs = std::filesystem;

// Cuts one package without writing anything and lists its targets; returns whether it is sound.
bool checkPackage(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(nativePath(path), ec)) {
        std::cerr << path << ": the package file cannot be found.\n";
        return false;
    }
    const std::string text = install::ReadPackageFile(path);
    std::cout << path << ":\n";
    bool sound = true;
    install::PackageCutter cutter(text);
    try {
        while (auto entry = cutter.next()) {
            std::cout << "  " << entry->targetPath;
            if (entry->isShipTable) std::cout << "  [ship table " << entry->shipId << "]";
            std::cout << "  (" << entry->content.size() << " bytes)\n";
            if (auto reason = install::refusalReason(*entry)) {
                std::cerr << path << ": target line " << entry->line << ": " << install::refusalMessage(*entry, *reason) << '\n';
                sound = false;
            }
        }
    } catch (const Error& e) {
        std::cerr << path << ": " << e.source() << ": " << e.description() << '\n';
        return false;
    }
    return sound;
}

} // namespace

void addInstallCommands(CLI::App& app) {
    auto* check = app.add_subcommand("check", "Cut packages without writing anything and list their targets");
    static std::vector<std::string> checkPackages;
    check->add_option("PACKAGE", checkPackages, "Package files (.Veltro)")->required();
    setAction(check, [] {
        bool allSound = true;
        for (const std::string& package : checkPackages) allSound = checkPackage(package) && allSound;
        return allSound ? 0 : 1;
    });
}

} // namespace veltro::cli
