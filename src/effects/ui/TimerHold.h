#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace veltro::effects::ui {

// While one lives, the program's timers stand still, as they do while a blocking wave player
// holds the program: the figure, the message pump, the panels and the screens' animations. A
// timer that comes due meanwhile ticks once after the hold, when the program is back in its
// event loop, as a held window timer does. Only QTimers are held; what Qt runs on timers of
// its own (the sound's feed to the audio output, drawing) goes on.
class TimerHold final : public QObject {
public:
    // `keep` is the one timer that runs on: the one that ends the hold.
    explicit TimerHold(const QTimer* keep = nullptr);
    ~TimerHold() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QTimer* keep_;
    std::vector<QPointer<QTimer>> due_;
};

// Runs the event loop for the given time without taking user input and with the timers held,
// as a blocking wave player would: the program stands still, but its drawing does not freeze
// and the sound is fed to the output. Every sound device of the shell waits this way.
void waitWithTimersHeld(std::int64_t milliseconds);

} // namespace veltro::effects::ui
