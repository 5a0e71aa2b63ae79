/*
 * Checks SeekThrottle on a ManualScheduler clock with a 100 ms interval. A time added after a
 * quiet period seeks at once. Later times wait until 100 ms after the last seek, and only the
 * newest is kept. Cancel drops the waiting time but still holds back the next seek.
 */
#include "features/preview/seek_throttle.h"

#include <gtest/gtest.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

struct Probe {
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::vector<std::pair<std::chrono::milliseconds, Duration>> seeks; // (when, to)
    // clock and seeks are declared before throttle, so both exist when the throttle is built. The
    // lambda captures this, so a Probe must not be copied or moved.
    SeekThrottle throttle{[this](Duration t) { seeks.emplace_back(clock->now(), t); }, 100ms, clock};
};

} // namespace

TEST(SeekThrottle, TwoChangesThirtyMsApartSeekAtOnceAndSeventyMsLater)
{
    Probe p;
    p.clock->advance(5000ms); // a quiet period
    p.throttle.add(1000ms);
    ASSERT_EQ(p.seeks.size(), 1u);
    EXPECT_EQ(p.seeks[0], std::make_pair(5000ms, Duration{1000ms}));
    p.clock->advance(30ms);
    p.throttle.add(1200ms);
    EXPECT_EQ(p.seeks.size(), 1u);
    p.clock->advance(69ms);
    EXPECT_EQ(p.seeks.size(), 1u);
    p.clock->advance(1ms);
    ASSERT_EQ(p.seeks.size(), 2u);
    // 5000 + 100 = 5100: the waiting seek runs exactly at the interval, with the newest time.
    EXPECT_EQ(p.seeks[1], std::make_pair(5100ms, Duration{1200ms}));
}

TEST(SeekThrottle, OneSecondOfScrubbingGivesAboutTenSeeksEndingAtTheLastTime)
{
    Probe p;
    p.clock->advance(1000ms);
    Duration t{0};
    // 60 changes 16 ms apart span 960 ms, which 100 ms spacing cuts to about ten seeks. The extra
    // 200 ms afterwards lets the last waiting one run.
    for (int i = 0; i < 60; ++i) { // one change per 16 ms frame
        t += 37ms;
        p.throttle.add(t);
        p.clock->advance(16ms);
    }
    p.clock->advance(200ms);
    EXPECT_GE(p.seeks.size(), 10u);
    EXPECT_LE(p.seeks.size(), 11u);
    EXPECT_EQ(p.seeks.back().second, t);
    for (size_t i = 1; i < p.seeks.size(); ++i) {
        EXPECT_GE(p.seeks[i].first - p.seeks[i - 1].first, 100ms) << "seek " << i;
    }
}

TEST(SeekThrottle, CancelDropsThePendingSeekButKeepsTheLastRun)
{
    Probe p;
    p.clock->advance(1000ms);
    p.throttle.add(1s);
    p.clock->advance(10ms);
    p.throttle.add(2s);
    EXPECT_TRUE(p.throttle.hasPending());
    p.throttle.cancel();
    EXPECT_FALSE(p.throttle.isQuiet()) << "10 ms after a seek the next one still waits";
    p.clock->advance(500ms);
    EXPECT_TRUE(p.throttle.isQuiet());
    EXPECT_EQ(p.seeks.size(), 1u);
    EXPECT_EQ(p.clock->activeCount(), 0);
    // Within 100 ms of the last seek a new time waits again.
    p.throttle.add(3s);
    EXPECT_EQ(p.seeks.size(), 2u);
    p.clock->advance(20ms);
    p.throttle.add(4s);
    EXPECT_EQ(p.seeks.size(), 2u);
    // 20 + 80 = 100 ms after the 3 s seek, so the waiting 4 s runs now.
    p.clock->advance(80ms);
    ASSERT_EQ(p.seeks.size(), 3u);
    EXPECT_EQ(p.seeks.back().second, Duration{4s});
}
