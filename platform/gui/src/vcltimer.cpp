/*
 * Emits timer() at a set interval, singly or in bursts. With a burst above 1 the QTimer fires once
 * per burst, and deliverDue() works out the ticks owed from clock_ and lastTickMs_. Changes of
 * state, interval or burst go through rearm(), which starts a new period from now.
 */
#include "gui/vcltimer.h"

#include <QTimer>
#include <algorithm>

VclTimer::VclTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, &VclTimer::onTimeout);
    clock_.start();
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

int VclTimer::remainingTime() const { return timer_->remainingTime(); }

void VclTimer::setBurst(int ticks) {
    ticks = std::max(ticks, 1);
    if (ticks == burst_) return;
    const int before = burst_;
    burst_ = ticks;
    // Pays out ticks earned so far, because rearm() resets lastTickMs_: at 20 ms and burst 5, a
    // change after 70 ms delivers 3.
    if (before > 1 && timer_->isActive()) deliverDue(before);
    rearm();
}

void VclTimer::rearm() {
    if (enabled_ && interval_ > 0) {
        timer_->start(interval_ * burst_);  // restarts from now when already running
        lastTickMs_ = clock_.elapsed();
    } else {
        timer_->stop();
    }
}

void VclTimer::onTimeout() {
    if (burst_ == 1) {
        tick();
    } else {
        deliverDue(burst_);
    }
}

void VclTimer::deliverDue(int most) {
    if (inTick_ || interval_ <= 0) return;
    const qint64 now = clock_.elapsed();
    const qint64 due = (now - lastTickMs_) / interval_;
    // A loop held up past the burst drops the rest, so the next burst starts from now.
    if (due > most) {
        // With interval 10 and most 5, 83 ms give due 8: 5 ticks go out and 33 ms count as
        // skipped.
        skippedMs_ += now - lastTickMs_ - most * interval_;
        lastTickMs_ = now;
    } else {
        // Moves on by whole intervals, so the remainder counts towards the next tick.
        lastTickMs_ += due * interval_;
    }
    const int count = static_cast<int>(std::min<qint64>(due, most));
    for (int i = 0; i < count && enabled_; ++i) tick();
}

void VclTimer::tick() {
    // A handler running its own event loop can let the QTimer fire again; that tick is dropped,
    // not nested.
    if (inTick_) return;
    inTick_ = true;
    emit timer();
    inTick_ = false;
}
