#pragma once

#include "install/apply/InstallerHost.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace veltro::test {

// A package text with the given (target, content) pairs, each section closed as the layout says.
inline std::string makePackage(const std::vector<std::pair<std::string, std::string>>& files,
                               const std::string& header = "Made for a test\r\n") {
    std::string text = header + "\r\n";
    for (const auto& file : files) text += file.first + "\r\n";
    text += ";\r\n";
    for (const auto& file : files) text += file.second + "\r\n===Next File===\r\n";
    return text;
}

// A compiled copy of a script as the game writes it: four bytes of magic, the script's
// modification time (little-endian), then code.
inline std::string compiledCopy(std::int64_t scriptTime) {
    std::string bytes = "\x99\x4e\r\n";
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((scriptTime >> shift) & 0xFF);
    return bytes + std::string("c\0\0\0code", 8);
}

// The bytes of a ship's own table: its name, description and quick-battle entries for `version`.
inline std::string shipTableBytes(const std::string& id, const std::string& version) {
    const std::filesystem::path path = makeTempDir("ship") / (id + ".TGL");
    writeTglTable(path, {{id, id + " " + version, id + ".wav"},
                         {id + " Description", "About " + id + " " + version, id + "D.wav"},
                         {"QB" + id, "QB " + id + " " + version, "QB" + id + ".wav"}});
    return readFile(path);
}

// Records what the installer shows and answers its questions from a script.
class RecordingHost : public install::InstallerHost {
public:
    std::vector<std::string> events;       // everything, in order
    std::vector<std::string> said;         // "Kind: message"
    std::vector<std::string> asked;        // questions
    std::vector<std::string> boxes;        // message box texts
    std::vector<std::string> progress;     // "max N" / "value N" / "show path" / "hide"
    std::deque<std::string> answers;       // consumed by ask(); "" when empty

    void playSound(const std::string& path, std::uint32_t flags) override {
        const std::string file = path.substr(path.rfind('\\') + 1);
        const std::uint32_t how = flags & ~effects::SND_FILENAME;
        const char* mode = how == effects::SND_SYNC                          ? "sync"
                           : how == (effects::SND_ASYNC | effects::SND_LOOP)   ? "loop"
                           : how == (effects::SND_ASYNC | effects::SND_NOSTOP) ? "nostop"
                           : how == effects::SND_ASYNC                         ? "async"
                                                                               : "unknown flags";
        events.push_back("sound " + file + " " + mode);
    }
    void say(const std::string& message, install::MessageKind kind) override {
        said.push_back(assistant::kindText(kind) + ": " + message);
        events.push_back("say " + assistant::kindText(kind) + ": " + message);
    }
    // Answers are scripted as the input box's texts ("Yes", "No", "All", "").
    install::Answer ask(const std::string& question, install::MessageKind kind) override {
        asked.push_back(question);
        events.push_back("ask " + assistant::kindText(kind) + ": " + question);
        if (answers.empty()) return install::Answer::None;
        const std::string answer = answers.front();
        answers.pop_front();
        return assistant::answerFromText(answer);
    }
    void messageBox(const std::string& text, const std::string& title, install::MessageBoxIcon) override {
        boxes.push_back(text);
        events.push_back("box " + title + ": " + text);
    }
    void showProgress(const std::string& path) override { progress.push_back("show " + path); }
    void setProgressMaximum(std::int64_t maximum) override { progress.push_back("max " + std::to_string(maximum)); }
    void setProgressValue(std::int64_t value) override { progress.push_back("value " + std::to_string(value)); }
    void hideProgress() override { progress.push_back("hide"); }
    void entryDone() override { events.push_back("entry done"); }
    void rereadLists() override { events.push_back("reread"); }
    void showOptionsScreen() override { events.push_back("options screen"); }
};

// Every regular file below `root`, relative, sorted.
inline std::vector<std::string> filesBelow(const std::filesystem::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // UTF-8 whatever the system's code page, as the program names files.
        const std::u8string name = std::filesystem::relative(entry.path(), root).generic_u8string();
        files.emplace_back(name.begin(), name.end());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace veltro::test
