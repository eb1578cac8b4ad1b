/*
 * Checks TimerHold, a scope object that keeps the program's QTimer timeouts from firing while it
 * lives, except for one timer it can be given. Timers that Qt's own machinery runs through
 * QBasicTimer keep ticking during the hold. Each test starts zero-interval timers inside the hold
 * and pumps the event loop with runEvents. It then compares the tick counts taken before and after
 * the hold's scope ends.
 */
#include "effects/ui/TimerHold.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

using veltro::effects::ui::TimerHold;

namespace {

// An object that counts the ticks of a timer of its own, as Qt's machinery keeps them.
class BasicTicker final : public QObject {
public:
    // Counted only for events carrying this object's own timer id, so any other timer event
    // delivered to it leaves the count alone.
    int ticks = 0;
    QBasicTimer timer;
    void start() { timer.start(0, this); }

protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() == timer.timerId()) ++ticks;
    }
};

// Each round handles the events pending at that moment. Several rounds give a zero-interval timer
// repeated chances to come due, so a count still at zero means the timer was held, not just not
// yet reached.
void runEvents(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

TEST(TimerHold, HoldsTheProgramsTimersAndTicksThoseThatCameDueOnceAfter) {
    int repeating = 0, singleShot = 0, kept = 0;
    QTimer every, once, keep;
    once.setSingleShot(true);
    QObject::connect(&every, &QTimer::timeout, [&] { ++repeating; });
    QObject::connect(&once, &QTimer::timeout, [&] { ++singleShot; });
    QObject::connect(&keep, &QTimer::timeout, [&] { ++kept; });
    BasicTicker feed;
    {
        // The hold is given `keep`, the one QTimer that may still tick; the braces end the hold
        // before the checks below.
        const TimerHold hold(&keep);
        every.start(0);
        once.start(0);
        keep.start(0);
        feed.start();
        runEvents();
        EXPECT_EQ(repeating, 0);
        EXPECT_EQ(singleShot, 0);
        EXPECT_GT(kept, 0) << "the timer that ends the hold must run";
        EXPECT_GT(feed.ticks, 0) << "Qt's own timers (the sound's feed) must run";
        EXPECT_TRUE(once.isActive()) << "a held single shot is still due";
    }
    runEvents();
    EXPECT_GT(repeating, 0);
    EXPECT_EQ(singleShot, 1) << "a single shot that came due while held ticks once, not never and not twice";
    EXPECT_FALSE(once.isActive());
}

TEST(TimerHold, ATimerStoppedDuringTheHoldDoesNotTickAfterIt) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    {
        const TimerHold hold;
        timer.start(0);
        runEvents();
        // Stopped while still held: ending the hold must not release this timer as one that came
        // due.
        timer.stop();
    }
    runEvents();
    EXPECT_EQ(ticks, 0);
}
