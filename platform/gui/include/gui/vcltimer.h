// A timer with the meaning of the system's window toolkit: Enabled and Interval are independent
// properties. It ticks only while enabled with an interval above 0; an enabled timer with
// interval 0 stays enabled and silent. Changing the interval re-arms it from now; setting the
// interval it already has, or enabling it when enabled, leaves the running period alone.
#pragma once
#include <QElapsedTimer>
#include <QObject>

class QTimer;

class VclTimer : public QObject {
    Q_OBJECT

  public:
    static constexpr int kDefaultInterval = 1000;  // ms

    explicit VclTimer(QObject* parent = nullptr);
    ~VclTimer() override;

    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

    // Milliseconds; a negative value counts as 0.
    void setInterval(int ms);
    int interval() const { return interval_; }

    // Whether a tick is currently scheduled (enabled and interval > 0).
    bool isArmed() const;
    // Milliseconds until the next wake-up as the timer has scheduled it; -1 when not armed.
    int remainingTime() const;

    // Lets ticks come in bursts, for a consumer nobody is watching: with `ticks` above 1 the
    // timer wakes once every `ticks` intervals and then delivers, one after the other, each
    // tick that fell due since the last one (at most `ticks`: as ever, ticks missed because
    // the loop was held up are dropped). Set back to 1, the ticks due so far are delivered at
    // once and the timer ticks at its interval again. Enabled and Interval are not touched.
    void setBurst(int ticks);
    int burst() const { return burst_; }
    // The time, in ms, of the ticks dropped so far because the loop was held up past a burst.
    // With the ticks delivered in bursts it accounts for all the time ticked in bursts but the
    // part of an interval not yet due: what a caller needs to tell load from a lost tick.
    qint64 skippedMs() const { return skippedMs_; }

  signals:
    // One tick. It is not delivered again while a handler of the previous tick is still running
    // (for instance inside a modal box): such ticks are dropped, not queued. A handler that wants
    // its timer gone calls deleteLater().
    void timer();

  private:
    void rearm();
    void onTimeout();
    // Delivers the ticks due since the last one, at most `most`.
    void deliverDue(int most);
    void tick();

    QTimer* timer_;
    bool enabled_ = false;
    int interval_ = kDefaultInterval;
    bool inTick_ = false;
    int burst_ = 1;
    QElapsedTimer clock_;
    qint64 lastTickMs_ = 0;  // on clock_, when the last tick delivered in a burst was due
    qint64 skippedMs_ = 0;
};
