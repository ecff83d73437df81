#include "gui/vcltimer.h"

#include <QTimer>
#include <algorithm>

VclTimer::VclTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, &VclTimer::onTimeout);
}

VclTimer::~VclTimer() = default;

void VclTimer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    rearm();
}

void VclTimer::setInterval(int ms) {
    ms = std::max(ms, 0);
    if (ms == interval_) return;
    interval_ = ms;
    rearm();
}

bool VclTimer::isArmed() const { return timer_->isActive(); }

void VclTimer::rearm() {
    if (enabled_ && interval_ > 0) {
        timer_->start(interval_);  // restarts from now when already running
    } else {
        timer_->stop();
    }
}

void VclTimer::onTimeout() {
    if (inTick_) return;
    inTick_ = true;
    emit timer();
    inTick_ = false;
}
