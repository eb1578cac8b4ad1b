#include "effects/ui/TimerHold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimerEvent>

#include <algorithm>

namespace veltro::effects::ui {

TimerHold::TimerHold(const QTimer* keep) : keep_(keep) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

TimerHold::~TimerHold() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
    for (const QPointer<QTimer>& timer : due_)
        if (timer && timer->isActive()) QCoreApplication::postEvent(timer, new QTimerEvent(timer->timerId()));
}

bool TimerHold::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Timer || watched == keep_) return false;
    auto* timer = qobject_cast<QTimer*>(watched);
    if (timer == nullptr || static_cast<QTimerEvent*>(event)->timerId() != timer->timerId()) return false;
    if (std::find(due_.begin(), due_.end(), timer) == due_.end()) due_.emplace_back(timer);
    return true;
}

void waitWithTimersHeld(std::int64_t milliseconds) {
    if (milliseconds <= 0) return;
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    const TimerHold hold(&end);
    // A timer may fire a millisecond before the clock the time is read on has seen it all (seen
    // under Wine): the wait goes on until it has, so a sound is never cut short.
    QElapsedTimer waited;
    waited.start();
    for (std::int64_t left = milliseconds; left > 0; left = milliseconds - waited.elapsed()) {
        end.start(static_cast<int>(left));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace veltro::effects::ui
