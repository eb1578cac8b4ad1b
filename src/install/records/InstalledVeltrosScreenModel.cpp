/*
 * Decides what the Installed Veltros screen shows and has the assistant say. showInstalled turns
 * an install's details into a date, lines for game files, ship names and openable documents, and
 * documentToOpen picks one of those documents. The *Asked functions run a switch, an uninstall or
 * a profile through InstalledVeltrosServices and report the result as messages. Each of them
 * catches Error and std::exception, turning either into a Critical message and a failed result. An
 * enable or a profile use runs with an AssistantHost, so the install's own questions and messages
 * go to the same assistant.
 */
#include "install/records/InstalledVeltrosScreenModel.h"

#include "effects/SoundFlags.h"
#include "install/plan/ArchivePlan.h"
#include "install/switching/Profiles.h"
#include "platform/CodePage.h"
#include "platform/Error.h"

#include <algorithm>

#include <variant>

namespace veltro::install {

namespace {

using assistant::Answer;
using assistant::MessageKind;

// A removed file gets " (removed)" before its state note, e.g. "\scripts\X.py (removed) (changed
// since)". AsInstalled adds nothing.
std::string fileLine(const FileChange& file, const ChangeStatus& status) {
    std::string line = file.target;
    if (!file.written) line += " (removed)";
    switch (status.state) {
    case ChangeState::AsInstalled: break;
    case ChangeState::ChangedSince: line += " (changed since)"; break;
    case ChangeState::ReplacedByLater: line += " (replaced by \"" + status.laterRecord + "\")"; break;
    case ChangeState::OriginalMissing: line += " (its original is missing from Veltro\\backup)"; break;
    }
    return line;
}

// "\ShipTGLs\Scout.TGL" -> "Scout".
std::string shipOf(const std::string& target) {
    const std::size_t slash = target.find_last_of('\\');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // dot > 0 keeps a name whose only dot comes first, so ".TGL" stays as it is instead of
    // becoming empty.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// The separator goes only after text already gathered: {"a","b"} with ", " gives "a, b", and {"",
// "b"} gives "b".
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

} // namespace

InstalledVeltroShown showInstalled(const InstalledVeltroDetails& details) {
    InstalledVeltroShown shown;
    // A damaged record shows "damaged" as its date and its damage message as the only file line;
    // nothing else of the details is read.
    if (details.summary.damaged) {
        shown.date = "damaged";
        shown.files.push_back(damagedRecordMessage(*details.summary.damaged));
        return shown;
    }
    shown.date = shownDate(details.summary.installedAt);
    shown.variant = details.variant;
    // The state text stays empty for an enabled install.
    if (details.summary.state == InstallState::Disabled) {
        shown.state = details.summary.keptDamage ? "disabled, its kept copy is damaged: " + *details.summary.keptDamage
                                                 : "disabled, its files kept (" + sizeText(details.summary.keptBytes) + ")";
    }
    // A document is a game file whose target starts with the install's documents folder, ignoring
    // case, and is longer than it, so the folder itself is never listed. Documents are collected
    // only while the install is enabled.
    const std::string documents = documentsFolder(details.summary.name);
    for (const ChangeStatus& status : details.changes) {
        const auto* file = std::get_if<FileChange>(&status.change);
        // Only file changes are shown. Program-root files are ship tables and are listed by ship
        // name instead of as file lines.
        if (file == nullptr) continue;
        if (file->root == FileRoot::Game) shown.files.push_back(fileLine(*file, status));
        else shown.ships.push_back(shipOf(file->target));
        if (details.summary.state == InstallState::Enabled && file->root == FileRoot::Game && file->target.size() > documents.size() &&
            codepage::equalsIgnoreCaseUtf8(std::string_view(file->target).substr(0, documents.size()), documents))
            shown.documents.push_back(file->target);
    }
    return shown;
}

// With several documents, a single one whose file name starts with "readme" in any case wins.
// Otherwise the first document's folder is returned, trailing backslash kept:
// "\Veltro\docs\X\a.txt" and "\Veltro\docs\X\b.txt" give "\Veltro\docs\X\".
std::optional<std::string> documentToOpen(const InstalledVeltroShown& shown) {
    if (shown.documents.empty()) return std::nullopt;
    if (shown.documents.size() == 1) return shown.documents.front();
    std::vector<std::string> readmes;
    for (const std::string& document : shown.documents) {
        // With no backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes
        // the name.
        const std::string name = document.substr(document.rfind('\\') + 1);
        // The min lets a name shorter than six characters be compared whole instead of overrunning
        // substr.
        if (codepage::equalsIgnoreCaseUtf8(std::string_view(name).substr(0, std::min<std::size_t>(name.size(), 6)), "readme"))
            readmes.push_back(document);
    }
    if (readmes.size() == 1) return readmes.front();
    return shown.documents.front().substr(0, shown.documents.front().rfind('\\') + 1);
}

// Only the length and the 'T' and 'Z' positions are checked. A match keeps the first ten
// characters and the hour and minute, and drops the seconds.
std::string shownDate(const std::string& installedAt) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (installedAt.size() != 20 || installedAt[10] != 'T' || installedAt[19] != 'Z') return installedAt;
    return installedAt.substr(0, 10) + " " + installedAt.substr(11, 5) + " UTC";
}

// Each change is named by what it changed, with where its earlier file was kept when keptBefore is
// set. The files are joined with ", ".
std::string keptChangesMessage(const std::string& name, const std::vector<KeptChange>& kept) {
    std::vector<std::string> files;
    for (const KeptChange& change : kept) {
        std::string file = change.what;
        if (!change.keptBefore.empty()) file += " (the file from before it is kept as " + change.keptBefore + ")";
        files.push_back(file);
    }
    return "You changed these files after Veltro \"" + name + "\" was installed, so they stay as they are: " +
           joined(files, ", ");
}

// The reasons follow the first sentence, separated by two spaces. With no reasons, only the first
// sentence remains.
std::string notRemovedMessage(const std::string& name, const std::vector<std::string>& reasons) {
    std::string text = "Veltro \"" + name + "\" could not be removed from your Game!";
    if (!reasons.empty()) text += "  " + joined(reasons, "  ");
    return text;
}

std::string notPutBackMessage(const std::string& name, const std::vector<std::string>& reasons) {
    // Unlike notRemovedMessage, this appends the two spaces even when reasons is empty.
    return "Not everything Veltro \"" + name + "\" changed could be put back!  " + joined(reasons, "  ");
}

namespace {

// The assistant as the host of an enable: its questions are the install's overwrite questions.
class AssistantHost final : public InstallerHost {
public:
    // The host holds a reference to services, so it is only created as a local within a call that
    // already has them.
    explicit AssistantHost(InstalledVeltrosServices& services) : services_(services) {}
    // Sounds are dropped, and a message box is said as a Critical message without its caption or
    // icon.
    void playSound(const std::string&, std::uint32_t) override {}
    void say(const std::string& message, MessageKind kind) override { services_.say(message, kind); }
    Answer ask(const std::string& question, MessageKind kind) override { return services_.ask(question, kind); }
    void messageBox(const std::string& text, const std::string&, MessageBoxIcon) override { services_.say(text, MessageKind::Critical); }

private:
    InstalledVeltrosServices& services_;
};

} // namespace

std::string switchCaption(InstallState state) { return state == InstallState::Disabled ? "Enable Veltro" : "Disable Veltro"; }

// The installs are listed again to read the name's current state, matching the name exactly. An
// unknown or damaged name counts as nothing selected, and no sound plays.
SwitchResult switchAsked(const std::string& name, InstalledVeltrosServices& services) {
    if (name.empty()) return SwitchResult::NothingSelected;
    try {
        const std::vector<InstalledVeltro> listed = services.installed().list();
        const auto veltro = std::find_if(listed.begin(), listed.end(), [&](const InstalledVeltro& v) { return v.name == name; });
        if (veltro == listed.end() || veltro->state == InstallState::Damaged) return SwitchResult::NothingSelected;
        services.playSound("Click.wav", effects::SND_ASYNC | effects::SND_NOSTOP);
        if (veltro->state == InstallState::Disabled) {
            AssistantHost host(services);
            const EnableOutcome outcome = services.installed().enable(name, host);
            services.say(enabledMessage(name), MessageKind::Information);
            // The enabled message is said whenever enable returns. filesSkipped above zero means
            // files were left where it writes, giving EnabledKeepingFiles.
            return outcome.filesSkipped == 0 ? SwitchResult::Enabled : SwitchResult::EnabledKeepingFiles;
        }
        const DisableOutcome outcome = services.installed().disable(name);
        // A disable counts only when its undo removed the install. The undo's failures, plus the
        // unfinished note when the removal stopped part way, become the reasons.
        if (!outcome.undone.removed) {
            std::vector<std::string> reasons = outcome.undone.failures;
            if (outcome.undone.unfinished) reasons.push_back(unfinishedRemovalMessage(name));
            services.say(notRemovedMessage(name, reasons), MessageKind::Critical);
            return SwitchResult::Failed;
        }
        services.say(disabledMessage(name), MessageKind::Information);
        for (const std::string& path : outcome.notKept) services.say(notKeptMessage(name, path), MessageKind::Warning);
        if (!outcome.undone.keptChanged.empty()) services.say(keptChangesMessage(name, outcome.undone.keptChanged), MessageKind::Warning);
        return SwitchResult::Disabled;
    } catch (const Error& error) {
        services.say(error.description(), MessageKind::Critical);
    } catch (const std::exception& error) {
        services.say(error.what(), MessageKind::Critical);
    }
    return SwitchResult::Failed;
}

std::string profileSavedMessage(const std::string& name) { return "The profile \"" + name + "\" keeps the Veltros enabled now."; }

std::string profileUsedMessage(const std::string& name) {
    return "The game now has the Veltros of the profile \"" + name + "\".";
}

namespace {

// A profile's work on the name the player gave (`missing` said when none), with the click's
// sound; a failure is said instead of raised.
template <typename Work>
bool profileWork(const std::string& name, const char* missing, InstalledVeltrosServices& services, Work work) {
    if (name.empty()) {
        services.say(missing, MessageKind::Information);
        return false;
    }
    // The click plays only once a name is given, and before the work, so it sounds even when the
    // work then fails.
    services.playSound("Click.wav", effects::SND_ASYNC | effects::SND_NOSTOP);
    try {
        work();
        return true;
    } catch (const Error& error) {
        services.say(error.description(), MessageKind::Critical);
    } catch (const std::exception& error) {
        services.say(error.what(), MessageKind::Critical);
    }
    return false;
}

} // namespace

bool saveProfileAsked(const std::string& name, InstalledVeltrosServices& services) {
    return profileWork(name, "Type a name for the profile first.", services, [&] {
        services.installed().saveProfile(name);
        services.say(profileSavedMessage(name), MessageKind::Information);
    });
}

bool useProfileAsked(const std::string& name, InstalledVeltrosServices& services) {
    return profileWork(name, "Choose a profile first.", services, [&] {
        AssistantHost host(services);
        // Each name the profile keeps that is no longer there gets its own warning, said before
        // the used message.
        for (const std::string& veltro : services.installed().useProfile(name, host)) {
            services.say(profileLeftOutMessage(veltro, name), MessageKind::Warning);
        }
        services.say(profileUsedMessage(name), MessageKind::Information);
    });
}

UninstallResult uninstallAsked(const std::string& name, InstalledVeltrosServices& services) {
    if (name.empty()) return UninstallResult::NothingSelected;
    // Only a Yes goes on. force is false, so files the user changed since are kept rather than put
    // back.
    if (services.ask(removeQuestion(name), MessageKind::Question) != Answer::Yes) return UninstallResult::Declined;

    UninstallOutcome outcome;
    try {
        outcome = services.installed().uninstall(name, false);
    } catch (const Error& error) {
        services.say(notRemovedMessage(name, {error.description()}), MessageKind::Critical);
        return UninstallResult::Failed;
    } catch (const std::exception& error) {
        services.say(notRemovedMessage(name, {error.what()}), MessageKind::Critical);
        return UninstallResult::Failed;
    }

    // Nothing was removed: the failures, plus the unfinished note when the removal stopped part
    // way, are said as one Critical message.
    if (!outcome.removed) {
        std::vector<std::string> reasons = outcome.failures;
        if (outcome.unfinished) reasons.push_back(unfinishedRemovalMessage(name));
        services.say(notRemovedMessage(name, reasons), MessageKind::Critical);
        return UninstallResult::Failed;
    }
    // Once removed, the removed message comes first, then one note per kept compiled copy, one
    // warning for the kept changed files, and one warning per missing original.
    services.say(removedMessage(name), MessageKind::Information);
    for (const KeptChange& copy : outcome.compiledKept) services.say(compiledCopyMessage(name, copy), MessageKind::Information);
    if (!outcome.keptChanged.empty())
        services.say(keptChangesMessage(name, outcome.keptChanged), MessageKind::Warning);
    for (const std::string& file : outcome.missingOriginals) services.say(missingOriginalMessage(file), MessageKind::Warning);
    // Failures in putting things back still make the result Failed, even though the install was
    // removed.
    if (!outcome.failures.empty()) {
        services.say(notPutBackMessage(name, outcome.failures), MessageKind::Critical);
        return UninstallResult::Failed;
    }
    // The result is Removed only when nothing was kept changed and no original was missing. Kept
    // compiled copies alone do not change it.
    return outcome.keptChanged.empty() && outcome.missingOriginals.empty() ? UninstallResult::Removed
                                                                          : UninstallResult::RemovedKeepingChanges;
}

} // namespace veltro::install
