#include "gui/vcltimer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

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

TEST(VclTimer, TicksAtRoughlyTheInterval) {
    VclTimer timer;
    timer.setInterval(20);
    Ticks ticks(timer);
    timer.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count >= 5; }, kHangMs));
    const qint64 elapsed = ticks.clock.elapsed();
    EXPECT_GE(ticks.firstAt, 19);
    EXPECT_GE(elapsed, 5 * 20 - 2);
    EXPECT_LT(elapsed, 5 * 20 + 300);
}

// What is done to a running 120 ms timer 80 ms after it started: a re-armed timer first ticks
// around 80 + its interval, a kept one at 120.
struct PhaseCase {
    const char* name;
    std::function<void(VclTimer&)> act;
    bool rearms;
};

TEST(VclTimer, ReArmsOnlyOnARealChange) {
    constexpr int kInterval = 120;
    constexpr int kActAt = 80;
    constexpr int kBoundary = 170;  // kept phase ticks at 120, re-armed at 190 or later
    const PhaseCase cases[] = {
        {"same interval keeps the phase", [](VclTimer& t) { t.setInterval(kInterval); }, false},
        {"enabling when enabled keeps the phase", [](VclTimer& t) { t.setEnabled(true); }, false},
        {"new interval re-arms from now", [](VclTimer& t) { t.setInterval(110); }, true},
        {"disable then enable re-arms",
         [](VclTimer& t) {
             t.setEnabled(false);
             t.setEnabled(true);
         },
         true},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        VclTimer timer;
        timer.setInterval(kInterval);
        Ticks ticks(timer);
        timer.setEnabled(true);
        QTimer::singleShot(kActAt, Qt::PreciseTimer, &timer, [&] { c.act(timer); });
        ASSERT_TRUE(ticks.waitFirst());
        if (c.rearms) {
            EXPECT_GE(ticks.firstAt, kBoundary);
        } else {
            EXPECT_LT(ticks.firstAt, kBoundary);
        }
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

TEST(VclTimer, BurstsCountEveryIntervalInFewerWakeUps) {
    VclTimer timer;
    timer.setInterval(10);
    timer.setBurst(10);
    QElapsedTimer clock;
    std::vector<qint64> at;  // microseconds
    QObject::connect(&timer, &VclTimer::timer, [&] { at.push_back(clock.nsecsElapsed() / 1000); });
    clock.start();
    timer.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return at.size() >= 20; }, kHangMs));
    const qint64 elapsedMs = clock.elapsed();
    // Never more ticks than intervals passed, and not one wake-up per tick.
    EXPECT_LE(static_cast<qint64>(at.size()), elapsedMs / 10);
    int wakeUps = 1;
    for (size_t i = 1; i < at.size(); ++i) {
        if (at[i] - at[i - 1] > 1000) ++wakeUps;
    }
    EXPECT_LE(wakeUps, static_cast<int>(at.size()) / 5);
    EXPECT_TRUE(timer.enabled());
    EXPECT_EQ(timer.interval(), 10);
}

// A 10 ms timer delivering in bursts of ten, enabled, 45 ms or more into its first burst.
struct InBursts {
    InBursts() {
        timer.setInterval(10);
        timer.setBurst(10);
        timer.setEnabled(true);
        QTest::qWait(45);
    }
    VclTimer timer;
    Ticks ticks{timer};
};

TEST(VclTimer, BackToSingleTicksDeliversWhatIsDueAtOnce) {
    InBursts t;
    const qint64 before = t.ticks.clock.elapsed();
    t.timer.setBurst(1);
    const qint64 after = t.ticks.clock.elapsed();
    // The ticks of the time that passed came in the call, none beyond the time.
    EXPECT_GE(t.ticks.count, static_cast<int>(std::min<qint64>(before / 10, 10)));
    EXPECT_LE(t.ticks.count, static_cast<int>(after / 10));
    const int flushed = t.ticks.count;
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.ticks.count >= flushed + 3; }, kHangMs));
}

TEST(VclTimer, DisabledTimerDeliversNothingWhenTheBurstEnds) {
    InBursts t;
    t.timer.setEnabled(false);
    const int before = t.ticks.count;  // 0 unless a loaded machine held the wait past a burst
    t.timer.setBurst(1);
    QTest::qWait(30);
    EXPECT_EQ(t.ticks.count, before);
}

}  // namespace
