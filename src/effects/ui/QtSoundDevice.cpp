/*
 * Plays waves through one cached QSoundEffect per path, keeping at most one current, and times
 * everything from a clock started at construction.
 */
#include "effects/ui/QtSoundDevice.h"

#include <QUrl>

namespace veltro::effects::ui {

QtSoundDevice::QtSoundDevice() { clock_.start(); }

QtSoundDevice::~QtSoundDevice() { stop(); }

std::int64_t QtSoundDevice::nowMs() { return clock_.elapsed(); }

void QtSoundDevice::play(const std::filesystem::path& wave, bool loop) {
    // Stops the previous effect first, since a different cached effect would otherwise keep
    // sounding.
    stop();
    std::unique_ptr<QSoundEffect>& effect = effects_[wave.string()];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(wave.string())));
    }
    // Set at every play, as a cached effect may last have been looped.
    effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    // A wave still loading starts as soon as it is ready.
    effect->play();
    current_ = effect.get();
}

void QtSoundDevice::stop() {
    if (current_) current_->stop();
    current_ = nullptr;
}

void QtSoundDevice::waitMs(std::int64_t milliseconds) { waitWithTimersHeld(milliseconds); }

} // namespace veltro::effects::ui
