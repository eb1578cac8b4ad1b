#include "effects/ui/QtSoundDevice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimerEvent>
#include <QUrl>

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

QtSoundDevice::QtSoundDevice() { clock_.start(); }

QtSoundDevice::~QtSoundDevice() { stop(); }

std::int64_t QtSoundDevice::nowMs() { return clock_.elapsed(); }

void QtSoundDevice::play(const std::filesystem::path& wave, bool loop) {
    stop();
    std::unique_ptr<QSoundEffect>& effect = effects_[wave.string()];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(wave.string())));
    }
    effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    // A wave still loading starts as soon as it is ready.
    effect->play();
    current_ = effect.get();
}

void QtSoundDevice::stop() {
    if (current_) current_->stop();
    current_ = nullptr;
}

void QtSoundDevice::waitMs(std::int64_t milliseconds) {
    if (milliseconds <= 0) return;
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    const TimerHold hold(&end);
    end.start(static_cast<int>(milliseconds));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace veltro::effects::ui
