#pragma once

#include "assistant/ChompaHelper.h"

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

class RecordingSound : public SoundEffects {
public:
    std::vector<std::pair<std::string, std::uint32_t>> played;
    void PlaySfx(std::string_view path, std::uint32_t flags) override { played.emplace_back(std::string(path), flags); }
};

} // namespace veltro::assistant::test
