#pragma once

#include "ass/ass_time.h"
#include "history/scheduler.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lirenna {

// Limits seeks to one per interval: the first seek after a quiet period runs at
// once; later ones within the interval collapse into one trailing seek to the
// newest time, exactly one interval after the previous seek. Time is the timers' clock.
class SeekThrottle {
public:
    SeekThrottle(std::function<void(Duration)> seek, std::chrono::milliseconds interval,
                 std::shared_ptr<Scheduler> timers);

    void add(Duration t);
    // Drops a waiting seek; the time of the last seek is kept.
    void cancel();
    bool hasPending() const { return _pending.has_value(); }
    // Nothing waits and the interval since the last seek is over: the next seek runs at once.
    bool isQuiet() const;

private:
    void _run(Duration t, std::chrono::milliseconds now);
    void _flush();

    std::function<void(Duration)> _seek;
    std::chrono::milliseconds _interval;
    std::shared_ptr<Scheduler> _timers;
    std::optional<std::chrono::milliseconds> _lastRun;
    std::optional<Duration> _pending;
    std::unique_ptr<ScheduledTimer> _timer;
};

} // namespace lirenna
