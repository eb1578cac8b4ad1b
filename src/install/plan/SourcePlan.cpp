#include "install/plan/SourcePlan.h"

#include "install/plan/SafeTarget.h"
#include "platform/CodePage.h"
#include "platform/NativePath.h"

#include <climits>

namespace veltro::install {

bool SourcePlan::anythingRefused() const {
    for (const PlannedEntry& planned : entries) {
        if (planned.refusal || planned.shipError) return true;
    }
    return false;
}

FileFingerprint installedFingerprint(std::string_view content) {
    constexpr std::string_view kLineEnd = "\r\n";
    ContentHasher hasher;
    hasher.update(content);
    hasher.update(kLineEnd);
    return {content.size() + kLineEnd.size(), hasher.hexDigest()};
}

std::optional<std::string> tooLongReason(const std::string& base, const std::string& target) {
#ifdef _WIN32
    // Windows' wide paths reach 32767 characters; its file systems hold names of up to 255 UTF-16
    // units, and a longer one would fail only after the folders before it were made.
    constexpr std::size_t kLongestName = 255;
    const auto nameLength = [](std::string_view name) { return codepage::utf8ToUtf16(name).size(); };
    const char* nameUnit = "characters";
#else
    constexpr std::size_t kLongestName = NAME_MAX;
    const auto nameLength = [](std::string_view name) { return name.size(); };
    const char* nameUnit = "bytes";
#endif
    std::size_t start = 0;
    while (start < target.size()) {
        std::size_t end = target.find_first_of("\\/", start);
        if (end == std::string::npos) end = target.size();
        const std::string_view name = std::string_view(target).substr(start, end - start);
        if (nameLength(name) > kLongestName) {
            return "\"" + printableName(name) + "\" is longer than the system allows (" +
                   std::to_string(kLongestName) + " " + nameUnit + ")";
        }
        start = end + 1;
    }
#ifdef _WIN32
    constexpr std::size_t kLongestPath = 32767;
    if (target.size() + base.size() < kLongestPath) return std::nullopt;
    return "the path is longer than the system allows";
#else
    constexpr std::size_t kLongestPath = PATH_MAX - 1;
    if (base.size() + target.size() > kLongestPath) {
        return "the path is longer than the system allows (" + std::to_string(kLongestPath) + " bytes)";
    }
    return std::nullopt;
#endif
}

std::optional<TargetThroughLink> throughLink(const std::string& gamePath, const std::string& target,
                                             const std::filesystem::path& resolved) {
    const std::filesystem::path game = nativePath(gamePath);
    const std::optional<LinkOnTheWay> way = linkOutOf(game, resolved);
    if (!way) return std::nullopt;
    std::string link;
    for (const auto& part : way->link.lexically_relative(game)) link += "\\" + utf8PathText(part);
    return TargetThroughLink{target, link, utf8PathText(way->lands)};
}

std::optional<TargetThroughLink> ThroughLinks::of(const std::string& target, const std::filesystem::path& resolved) {
    std::string folder = utf8PathText(resolved.parent_path());
    if (foldersWithoutLinkOut_.count(folder)) return std::nullopt;
    std::optional<TargetThroughLink> way = throughLink(gamePath_, target, resolved);
    if (!way) foldersWithoutLinkOut_.insert(std::move(folder));
    return way;
}

std::string throughLinkText(const TargetThroughLink& way) {
    return "written through the link " + way.link + " to " + way.lands;
}

const char* sourceKindNoun(SourceKind kind) {
    switch (kind) {
    case SourceKind::Package: return "package";
    case SourceKind::Archive: return "archive";
    case SourceKind::Folder: return "folder";
    }
    return "package";
}

// A package saved with LF line ends, or a header run straight into the list, has no blank line:
// the cut then reads its list from the fourth byte on and yields nonsense targets.
std::optional<std::string> packageLayoutProblem(std::string_view text) {
    if (text.find("\r\n\r\n") != std::string_view::npos) return std::nullopt;
    std::string problem = "The package has no blank line (CR LF CR LF) after its header";
    const std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos && (lf == 0 || text[lf - 1] != '\r')) {
        problem += ": its lines end in LF alone, and a package's lines must end in CR LF";
    } else {
        problem += ", so its target list cannot be found";
    }
    return problem + ".";
}

namespace {

// What the install writes for a section: its content and a line end, nothing for an empty one.
std::uint64_t installedSize(const PackageEntry& entry) { return entry.content.empty() ? 0 : entry.content.size() + 2; }

} // namespace

std::string unreadablePackageMessage(const std::string& path) {
    return "The package " + printableName(systemPathText(path)) + " is empty or cannot be read.";
}

SourcePlan planPackage(std::string_view packageText, const PlanFolders& folders) {
    SourcePlan plan;
    plan.layoutProblem = packageLayoutProblem(packageText);
    PackageCutter cutter(packageText);
    try {
        while (auto entry = cutter.next()) {
            PlannedEntry planned;
            planned.entry = std::move(*entry);
            const std::uint64_t installed = installedSize(planned.entry);
            plan.sourceIndex.push_back(plan.entries.size());
            plan.byteLimit.push_back(installed);
            plan.modified.emplace_back();
            plan.totalBytes += installed;
            plan.entries.push_back(std::move(planned));
        }
    } catch (const Error& e) {
        // Cut from the wrong place, the package breaks where it happens to; the cause is the layout.
        Error cause = plan.layoutProblem ? Error(e.source(), *plan.layoutProblem) : e;
        if (plan.entries.empty()) throw cause;
        plan.cutError = std::move(cause);
    }
    for (PlannedEntry& planned : plan.entries) {
        const PackageEntry& entry = planned.entry;
        planned.refusal = refusalReason(entry);
        if (!planned.refusal) {
            planned.refusal = tooLongReason(entry.isShipTable ? folders.programFolder : folders.gamePath, entry.targetPath);
        }
        // An empty section writes no table, so registration reads the one already there.
        if (planned.refusal || !entry.isShipTable || entry.content.empty()) continue;
        try {
            planned.ship = shipEntriesFromContent(entry.shipId, entry.content);
        } catch (const Error& e) {
            planned.shipError = e;
        }
    }
    return plan;
}

} // namespace veltro::install
