#pragma once

#include "app/ShellServices.h"
#include "app/ui/MainWindow.h"
#include "assistant/ui/ChompaShell.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltro::test {

// Records what the windows ask of the rest of the program. With `chompa` set, the assistant's
// calls are recorded and then carried out by that real assistant.
class RecordingServices final : public app::ShellServices {
public:
    ui::ChompaShell* chompa = nullptr;

    std::vector<std::string> log;
    std::map<std::string, std::string> settings;
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<std::pair<std::string, std::uint32_t>> sounds;
    std::vector<std::pair<std::string, std::string>> said;
    std::string game;
    bool assistant = false, sound = true, video = true;

    // With `realStore` every value also goes to the program's settings store through the
    // core's rules, and what cannot be stored is said as they say it.
    bool realStore = false;

    std::optional<bool> storedSwitch(app::Switch which) override;
    void storeSwitch(app::Switch which, bool on, bool forThisRun) override;
    void storeGamePath(const std::string& folder) override;
    std::string lastPackageFolder() override;
    void storeLastPackageFolder(const std::string& folder) override;
    void lookUpGameFolder() override { log.push_back("lookUpGameFolder"); }
    void loadFlags() override { log.push_back("loadFlags"); }
    std::string gamePath() override { return game; }
    bool assistantOn() override { return assistant; }
    bool soundFX() override { return sound; }
    bool videoFX() override { return video; }
    std::string checkFile(const std::string& path) override;
    void clearFileAttributes(const std::string& path) override { log.push_back("clear " + path); }
    // With `mailUnavailable` the desktop has no mail program: the window is told so.
    bool mailUnavailable = false;
    void sendMail(std::function<void()> unavailable) override {
        log.push_back("sendMail");
        if (mailUnavailable) QTimer::singleShot(0, qApp, std::move(unavailable));
    }
    std::optional<std::string> readMachineText(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    bool startProgram(const std::string& path) override {
        log.push_back("start " + path);
        return true;
    }
    void playSfx(const std::string& path, std::uint32_t flags) override {
        sounds.emplace_back(path.substr(path.rfind('\\') + 1), flags);
    }
    void chompaSay(const std::string& message, const std::string& kind) override {
        said.emplace_back(message, kind);
        log.push_back("say " + message);
        if (chompa) {
            chompa->core().ChompaSay(message, kind);  // which logs it
        } else {
            messages.add(kind, message);
        }
    }
    assistant::MessageLog messages;
    assistant::MessageLog& messageLog() override { return messages; }
    // Questions are answered from `answers` in order ("No" once they run out).
    std::deque<std::string> answers;
    std::vector<std::string> asked;
    std::function<void(const std::string& question)> onAsk;
    std::string chompaAsk(const std::string& question, const std::string& kind) override {
        asked.push_back(question);
        log.push_back("ask " + question);
        if (onAsk) onAsk(question);
        if (chompa) return chompa->core().ChompaAsk(question, kind);
        if (answers.empty()) return "No";
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void chompaStart() override;
    void messagePumpTick() override;
    void firstHintTick() override;
    void cancelFirstHint() override;
    bool assistantQuiet() override { return !chompa || chompa->core().Quiet(); }
    void chompaGoodbye() override;
    void clearGoodbyePending() override;
    void closeAssistantWindow() override;
    void checkPluginFramework() override { log.push_back("checkPluginFramework"); }
    void upgradePluginLayout() override { log.push_back("upgrade"); }
    void registerPackageFileType() override { log.push_back("registerFileType"); }

    int count(const std::string& entry) const;

private:
    void noteWrite(std::string_view key, const std::string& text);
    app::RunSettings programSettings();
    app::SettingsState storeState_;

public:
    int soundsNamed(const std::string& file) const;
};

// A program folder with every skin bitmap and panel frame, drawn here; `withoutFrames` lists
// frame files to leave out.
std::filesystem::path makeProgramFolder(const std::vector<std::string>& withoutFrames = {});

// A game folder with stbc.exe.
std::filesystem::path makeGameFolder();

// A started main window on the offscreen platform.
struct Shell {
    RecordingServices services;
    std::filesystem::path programFolder;
    std::unique_ptr<ui::MainWindow> window;
    int endedAtOnce = 0;
    // The real assistant, after useRealAssistant(); its timers only run through advance().
    std::unique_ptr<ui::ChompaShell> assistant;
    int endedByAssistant = 0;
    std::int64_t clockMs = 0;

    explicit Shell(std::filesystem::path folder, std::vector<std::string> arguments = {});
    ~Shell();
    // Before start(): the assistant is the program's own, switched on.
    void useRealAssistant();
    app::StartOutcome start();
    // Lets `milliseconds` of the program's time pass for the assistant: the figure's 40 ms
    // ticks, and the main window's two 2-second timers while they are enabled.
    void advance(int milliseconds);
    bool ended() const { return endedAtOnce + endedByAssistant > 0; }
};

// The whole text of each row of a list; a long one is shown shortened, with the whole in its tip.
QStringList rows(const QListWidget* list);

// Sends a pointer move over a widget, as the mouse would.
void moveOver(QWidget* widget);
void clickOn(QWidget* widget);
// Drags the files and folders at `paths` from a file manager and drops them on `widget` at `at`;
// false when nothing under that place takes them.
bool dropOn(QWidget* widget, QPoint at, const std::vector<std::filesystem::path>& paths);
// Runs `action` on the modal window that opens next, once it is up.
void whenModalOpens(std::function<void(QWidget*)> action);

// While it lives, runs `action` on every modal window that is up whenever events are handled
// (inside the nested loops of modal windows).
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<void(QWidget*)> action);
    ~ModalWatcher();

private:
    std::unique_ptr<QTimer> poll_;
};

// While it lives, closes every message box that opens with its OK button and notes its text.
struct MessageBoxAcceptor {
    MessageBoxAcceptor();
    std::vector<std::string> texts;
    ModalWatcher watcher;
};

} // namespace veltro::test
