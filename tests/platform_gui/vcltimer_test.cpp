#include "gui/vcltimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr int kHangMs = 1500;

// Counts ticks and remembers when the first one came.
struct Ticks {
    explicit Ticks(VclTimer& timer) {
        clock.start();
        QObject::connect(&timer, &VclTimer::timer, [this] {
            if (count++ == 0) firstAt = clock.elapsed();
        });
    }
    bool waitFirst() {
        return QTest::qWaitFor([this] { return count > 0; }, kHangMs);
    }

    QElapsedTimer clock;
    int count = 0;
    qint64 firstAt = -1;
};

TEST(VclTimer, StartsDisabledWithOneSecond) {
    VclTimer timer;
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_FALSE(timer.isArmed());
}

TEST(VclTimer, DisabledNeverTicks) {
    VclTimer timer;
    Ticks ticks(timer);
    timer.setInterval(5);
    QTest::qWait(40);
    EXPECT_EQ(ticks.count, 0);

    timer.setEnabled(true);
    ASSERT_TRUE(ticks.waitFirst());
    timer.setEnabled(false);
    const int seen = ticks.count;
    QTest::qWait(40);
    EXPECT_EQ(ticks.count, seen);
}

TEST(VclTimer, IntervalZeroStaysEnabledAndSilent) {
    VclTimer timer;
    Ticks ticks(timer);
    timer.setEnabled(true);
    timer.setInterval(5);
    ASSERT_TRUE(ticks.waitFirst());

    timer.setInterval(0);
    const int seen = ticks.count;
    QTest::qWait(40);
    EXPECT_EQ(ticks.count, seen);
    EXPECT_TRUE(timer.enabled());
    EXPECT_FALSE(timer.isArmed());

    timer.setInterval(-5);
    EXPECT_EQ(timer.interval(), 0);
    QTest::qWait(20);
    EXPECT_EQ(ticks.count, seen);

    timer.setInterval(5);  // an interval again resumes without re-enabling
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count > seen; }, kHangMs));
}

TEST(VclTimer, TicksAtTheInterval) {
    VclTimer timer;
    timer.setInterval(20);
    Ticks ticks(timer);
    timer.setEnabled(true);
    // How late a tick comes is the machine's business; what the timer asks for is its own.
    EXPECT_GT(timer.remainingTime(), 10);
    EXPECT_LE(timer.remainingTime(), 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count >= 5; }, kHangMs));
    // Never early (the clock started before the timer; 1 ms for rounding).
    EXPECT_GE(ticks.firstAt, 19);
    EXPECT_GE(ticks.clock.elapsed(), 5 * 20 - 1);
    EXPECT_GT(timer.remainingTime(), 0);
    EXPECT_LE(timer.remainingTime(), 20);
}

// What is done to a running 120 ms timer 80 ms or more after it started: a re-armed timer has
// its whole new interval to go, a kept one what is left of the first 120 ms.
struct PhaseCase {
    const char* name;
    std::function<void(VclTimer&)> act;
    int rearmsTo;  // the interval a re-arm starts again, 0 when the phase is kept
};

TEST(VclTimer, ReArmsOnlyOnARealChange) {
    constexpr int kInterval = 120;
    constexpr int kActAt = 80;
    const PhaseCase cases[] = {
        {"same interval keeps the phase", [](VclTimer& t) { t.setInterval(kInterval); }, 0},
        {"enabling when enabled keeps the phase", [](VclTimer& t) { t.setEnabled(true); }, 0},
        {"new interval re-arms from now", [](VclTimer& t) { t.setInterval(110); }, 110},
        {"disable then enable re-arms",
         [](VclTimer& t) {
             t.setEnabled(false);
             t.setEnabled(true);
         },
         kInterval},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        VclTimer timer;
        timer.setInterval(kInterval);
        Ticks ticks(timer);
        timer.setEnabled(true);
        const qint64 armedBy = ticks.clock.elapsed();
        // The loop does not run meanwhile, so no tick can come before the act.
        std::this_thread::sleep_for(std::chrono::milliseconds(kActAt));
        const qint64 actedAt = ticks.clock.elapsed();
        c.act(timer);
        const int remaining = timer.remainingTime();
        const qint64 readAt = ticks.clock.elapsed();
        // Bounds from the clock read on each side of a call; 2 ms for the roundings.
        if (c.rearmsTo) {
            EXPECT_GE(remaining, c.rearmsTo - (readAt - actedAt) - 2);
        } else {
            EXPECT_LE(remaining, armedBy + kInterval - actedAt + 2);
        }
        ASSERT_TRUE(ticks.waitFirst());
        EXPECT_GE(ticks.firstAt, (c.rearmsTo ? actedAt + c.rearmsTo : kInterval) - 1);
    }
}

TEST(VclTimer, ATickIsNotReenteredWhileItsHandlerRuns) {
    VclTimer timer;
    timer.setInterval(5);
    int depth = 0, maxDepth = 0, ticks = 0;
    QObject::connect(&timer, &VclTimer::timer, [&] {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        if (ticks == 1) QTest::qWait(50);  // as a modal box opened by the handler would
        --depth;
    });
    timer.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, kHangMs));
    EXPECT_EQ(maxDepth, 1);
}

// A 10 ms timer delivering in bursts of ten, armed between its two clocks, so beforeArming is
// never behind the timer's own clock and afterArming never ahead of it. It counts the ticks and
// the wake-ups that brought them: the ticks of one burst come in one call, with no turn of the
// event loop between them.
struct InBursts {
    InBursts() {
        timer.setInterval(10);
        timer.setBurst(10);
        QObject::connect(&timer, &VclTimer::timer, [this] {
            ++ticks;
            if (inWakeUp) return;
            ++wakeUps;
            inWakeUp = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { inWakeUp = false; }, Qt::QueuedConnection);
        });
        beforeArming.start();
        timer.setEnabled(true);
        afterArming.start();
    }
    VclTimer timer;
    int ticks = 0;
    int wakeUps = 0;
    bool inWakeUp = false;
    QElapsedTimer beforeArming;
    QElapsedTimer afterArming;
};

TEST(VclTimer, BurstsCountEveryIntervalInFewerWakeUps) {
    InBursts t;
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.ticks >= 20; }, kHangMs));
    // Never more ticks than intervals passed (1 ms for the clocks' rounding).
    EXPECT_LE(t.ticks, (t.beforeArming.elapsed() + 1) / 10);
    // Not one wake-up per tick.
    EXPECT_LE(t.wakeUps, t.ticks / 5);
    EXPECT_TRUE(t.timer.enabled());
    EXPECT_EQ(t.timer.interval(), 10);
}

TEST(VclTimer, ALoopHeldUpPastABurstDropsTheTicksBeyondItAndSaysSo) {
    InBursts t;
    std::this_thread::sleep_for(std::chrono::milliseconds(350));  // the loop does not run
    const qint64 heldUp = t.afterArming.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.ticks > 0; }, kHangMs));
    // One burst at most for the whole hold-up, the rest counted as skipped.
    EXPECT_EQ(t.wakeUps, 1);
    EXPECT_EQ(t.ticks, 10);
    EXPECT_GE(10 * t.ticks + t.timer.skippedMs(), heldUp - 1);
    // Ticking goes on, and ticks and drops never run ahead of the clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.ticks >= 20; }, kHangMs));
    EXPECT_GE(t.wakeUps, 2);
    EXPECT_LE(10 * t.ticks + t.timer.skippedMs(), t.beforeArming.elapsed() + 1);
}

TEST(VclTimer, BackToSingleTicksDeliversWhatIsDueAtOnce) {
    InBursts t;
    QTest::qWait(45);
    const qint64 before = t.afterArming.elapsed();
    t.timer.setBurst(1);
    const qint64 after = t.beforeArming.elapsed();
    // The ticks of the time that passed came in the call, none beyond the time; those a loaded
    // machine made the timer drop count as skipped. 10 ms for the interval not yet due, 1 ms
    // for the clocks' rounding.
    const qint64 covered = 10 * t.ticks + t.timer.skippedMs();
    EXPECT_GE(covered, before - 10);
    EXPECT_LE(covered, after + 1);
    const int flushed = t.ticks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.ticks >= flushed + 3; }, kHangMs));
}

TEST(VclTimer, DisabledTimerDeliversNothingWhenTheBurstEnds) {
    InBursts t;
    QTest::qWait(45);
    t.timer.setEnabled(false);
    const int before = t.ticks;  // 0 unless a loaded machine held the wait past a burst
    t.timer.setBurst(1);
    QTest::qWait(30);
    EXPECT_EQ(t.ticks, before);
}

}  // namespace
