// Any bytes given to the package cutter either cut or fail with our own error, and whatever the
// target checks let through stays inside the folder it is meant for: what a hostile package can
// reach is decided here, so this target looks for a name that slips past them. Nothing is
// written anywhere.
#include "install/plan/SafeTarget.h"
#include "install/source/PackageFile.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using veltro::install::PackageEntry;

void require(bool holds) {
    if (!holds) std::abort();
}

bool holdsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Whether `relative`, glued to a base folder the way the installer glues it (either slash a
// separator), names something strictly below that folder.
bool staysBelowBase(std::string_view relative) {
    std::string forward(relative);
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const fs::path base = "/base";
    const fs::path joined = (base.string() + forward);
    const fs::path normal = joined.lexically_normal();
    const auto rel = normal.lexically_relative(base);
    return !rel.empty() && rel != "." && *rel.begin() != "..";
}

void checkAccepted(const PackageEntry& entry) {
    if (entry.isShipTable) {
        require(!entry.shipId.empty());
        require(entry.shipId.find_first_of("/\\") == std::string::npos);
        require(entry.shipId != "..");
        require(!holdsControlCharacter(entry.shipId));
    } else {
        require(staysBelowBase(entry.targetPath));
        require(!holdsControlCharacter(entry.targetPath));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view package(reinterpret_cast<const char*>(data), size);
    veltro::install::PackageCutter cutter(package);
    std::size_t line = 0;
    try {
        while (const auto entry = cutter.next()) {
            require(entry->line == ++line);
            // A section is a view into the package itself, never past its end.
            require(entry->content.empty() || (entry->content.data() >= package.data() &&
                                               entry->content.data() + entry->content.size() <=
                                                   package.data() + package.size()));
            require(entry->isShipTable == veltro::install::isShipTableTarget(entry->targetPath));
            require(!holdsControlCharacter(veltro::install::printableName(entry->targetPath)));
            if (!veltro::install::refusalReason(*entry)) checkAccepted(*entry);
        }
    } catch (const veltro::Error&) {
        // A broken package stops the cut with its reason.
    }
    return 0;
}
