#pragma once

#include "assistant/ChompaHelper.h"
#include "support/TestEnvironment.h"

#include <filesystem>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace veltro::assistant::test {

// Pixels of a 96 dpi screen in twips.
constexpr int px(int pixels) { return pixels * 15; }

// The main window as start-up leaves it: 9630 x 7500 twips, centred on the screen.
inline TwipRect centredMainWindow(TwipSize screen) {
    return {(screen.Width - 9630) / 2, (screen.Height - 7500) / 2, 9630, 7500};
}

// A view that remembers what it was told and runs a script where the shell would run the
// input box's nested event loop.
class RecordingView : public ChompaView {
public:
    TwipSize screen{px(1920), px(1080)};
    TwipRect main = centredMainWindow(screen);

    std::vector<std::string> events;
    std::vector<std::pair<std::string, MessageIcon>> messageBoxes;
    std::vector<std::string> spoken;   // each new bubble text, in order
    HelperWindowState helper;
    InputBoxState box;
    bool ended = false;
    int modalRuns = 0;
    std::function<void()> whileModal;

    void loadHelperWindow() override { events.push_back("load helper"); }
    void showHelperWindow() override { events.push_back("show helper"); }
    void unloadHelperWindow() override { events.push_back("unload helper"); }
    void showHelperState(const HelperWindowState& h) override {
        if (h.BubbleVisible && (!helper.BubbleVisible || h.LabelText != helper.LabelText))
            spoken.push_back(h.LabelText);
        helper = h;
    }
    TwipSize screenSize() const override { return screen; }
    TwipRect mainWindowRect() const override { return main; }
    void moveMainWindow(const TwipRect& rect) override {
        events.push_back("move main");
        main = rect;
    }
    void loadInputBox() override { events.push_back("load box"); }
    void showInputBoxState(const InputBoxState& b) override { box = b; }
    void runInputBoxModal() override {
        ++modalRuns;
        events.push_back("modal");
        if (whileModal) whileModal();
    }
    void unloadInputBox() override { events.push_back("unload box"); }
    void setTimerEnabled(AssistantTimer timer, bool enabled) override {
        static const char* names[] = {"Timer_Buffer", "Msg_Timer", "InputBox_Timer"};
        events.push_back(std::string(names[static_cast<int>(timer)]) + (enabled ? " on" : " off"));
    }
    void showMessageBox(const std::string& text, MessageIcon icon) override {
        messageBoxes.emplace_back(text, icon);
    }
    void endProgram() override {
        events.push_back("end");
        ended = true;
    }

    bool saw(const std::string& event) const {
        for (const auto& e : events)
            if (e == event) return true;
        return false;
    }
};

// A sound device that notes what it was asked to play.
class RecordingDevice : public effects::SoundDevice {
public:
    std::vector<std::filesystem::path> played;
    std::int64_t now = 0;
    std::int64_t nowMs() override { return now; }
    void play(const std::filesystem::path& wave, bool) override { played.push_back(wave); }
    void stop() override {}
    void waitMs(std::int64_t milliseconds) override { now += milliseconds; }
};

// A program folder whose Sfx holds a short Click.wav (0.1 s of silence, 8 kHz mono 8-bit).
inline std::string programFolderWithClick() {
    const std::filesystem::path folder = veltro::test::makeTempDir("program");
    std::string wave = "RIFF";
    const auto le32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wave += static_cast<char>(v >> (8 * i)); };
    const auto le16 = [&](std::uint16_t v) { wave += static_cast<char>(v); wave += static_cast<char>(v >> 8); };
    le32(36 + 800);
    wave += "WAVEfmt ";
    le32(16); le16(1); le16(1); le32(8000); le32(8000); le16(1); le16(8);
    wave += "data";
    le32(800);
    wave += std::string(800, static_cast<char>(0x80));
    veltro::test::writeFile(folder / "Sfx" / "Click.wav", wave);
    return folder.string();
}

} // namespace veltro::assistant::test
