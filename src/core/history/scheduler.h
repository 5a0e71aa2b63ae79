#pragma once

// Timers behind one small interface, so that the editing core's delays (history
// debounce, backup delay, playback clock) run on QTimer in the program and on a
// hand-driven clock in tests.

#include "state/scope.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace lirenna {

// A running timer. Destroying the handle stops it; an action may destroy its own handle.
class ScheduledTimer {
public:
    virtual ~ScheduledTimer() = default;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs action once after delay, or every delay when repeating. Runs on the caller's thread.
    virtual std::unique_ptr<ScheduledTimer> start(std::chrono::milliseconds delay, bool repeating,
                                                  std::function<void()> action) = 0;
    // The time on this scheduler's clock: only differences between two readings mean anything.
    virtual std::chrono::milliseconds now() const = 0;
};

// QTimer-backed timers for the program.
class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTimer> start(std::chrono::milliseconds delay, bool repeating,
                                          std::function<void()> action) override;
    // The monotonic clock.
    std::chrono::milliseconds now() const override;
};

// A clock that moves only when told to: advance() fires every timer that comes due,
// in time order, with now() set to each timer's due time while its action runs.
class ManualScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTimer> start(std::chrono::milliseconds delay, bool repeating,
                                          std::function<void()> action) override;

    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const override { return _now; }
    // Timers still waiting to fire.
    int activeCount() const;

private:
    struct Entry {
        std::chrono::milliseconds due{0};
        std::chrono::milliseconds interval{0};
        bool repeating = false;
        bool alive = true;
        std::uint64_t order = 0;
        std::function<void()> action;
    };
    class Handle;

    std::chrono::milliseconds _now{0};
    std::uint64_t _nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> _entries;
};

// The scheduler every editing-core timer uses; tests override it with a ManualScheduler.
inline const Provider<std::shared_ptr<Scheduler>> schedulerProvider{
    "schedulerProvider", [](Ref&) -> std::shared_ptr<Scheduler> { return std::make_shared<QtScheduler>(); }};

} // namespace lirenna
