#pragma once

#include "assistant/ChompaState.h"

#include <string>

namespace veltro::assistant {

enum class AssistantTimer { Buffer, FirstHint, InputBox };

// Everything the assistant shows or asks goes through here: the desktop shell draws it, tests
// record it. Geometry is in twips.
class ChompaView {
public:
    virtual ~ChompaView() = default;

    // frmChompa_Helper. Loading creates the window hidden and starts the figure's 40 ms timer;
    // unloading closes it and stops that timer. The core calls unloadHelperWindow() also when
    // the user's own close started the unload, so it must tolerate a window already closing.
    virtual void loadHelperWindow() = 0;
    virtual void showHelperWindow() = 0;
    virtual void unloadHelperWindow() = 0;
    virtual void showHelperState(const HelperWindowState& helper) = 0;

    // The main window and the screen, for placing the assistant beside it.
    virtual TwipSize screenSize() const = 0;
    virtual TwipRect mainWindowRect() const = 0;
    virtual void moveMainWindow(const TwipRect& rect) = 0;

    // frmChompa_InputBox. runInputBoxModal() returns once unloadInputBox() has been called
    // (or the program ends); the shell runs a nested event loop in which every timer keeps
    // firing, tests run their script.
    virtual void loadInputBox() = 0;
    virtual void showInputBoxState(const InputBoxState& box) = 0;
    virtual void runInputBoxModal() = 0;
    virtual void unloadInputBox() = 0;

    virtual void setTimerEnabled(AssistantTimer timer, bool enabled) = 0;

    // The modal message box of the assistant-off path: title "Mod Installer", one OK button.
    virtual void showMessageBox(const std::string& text, MessageIcon icon) = 0;

    // All windows go away and the program ends.
    virtual void endProgram() = 0;
};

} // namespace veltro::assistant
