#pragma once

namespace veltro::effects {

// Screens unroll when they open, in twips, one step per 15 ms tick.

// The main menu grows from the left: width 1, +150 a tick, until it is 9465 or more.
struct MainMenuUnroll {
    int width = 1;
    bool running = true;
    void tick() {
        if (!running) return;
        if (width >= 9465) running = false;
        else width += 150;
    }
};

// The installer and options screens grow downwards from height 0, +150 a tick; once they are
// 5055 or more they settle at exactly 5065.
struct ScreenUnroll {
    int height = 0;
    bool running = true;
    void tick() {
        if (!running) return;
        if (height >= 5055) {
            running = false;
            height = 5065;
        } else {
            height += 150;
        }
    }
};

} // namespace veltro::effects
