#include "features/preview/seek_throttle.h"

namespace lirenna {

SeekThrottle::SeekThrottle(std::function<void(Duration)> seek, std::chrono::milliseconds interval,
                           std::shared_ptr<Scheduler> timers)
    : _seek(std::move(seek))
    , _interval(interval)
    , _timers(std::move(timers))
{
}

void SeekThrottle::add(Duration t)
{
    const auto now = _timers->now();
    const bool timerRunning = _timer && _timer->isActive();
    if (timerRunning || (_lastRun && now - *_lastRun < _interval)) {
        _pending = t; // the newest time wins
        if (!timerRunning) {
            const auto delay = std::max(std::chrono::milliseconds{0}, *_lastRun - now + _interval);
            _timer = _timers->start(delay, false, [this] { _flush(); });
        }
        return;
    }
    _run(t, now);
}

bool SeekThrottle::isQuiet() const
{
    return !_pending && (!_lastRun || _timers->now() - *_lastRun >= _interval);
}

void SeekThrottle::cancel()
{
    _timer.reset();
    _pending.reset();
}

void SeekThrottle::_run(Duration t, std::chrono::milliseconds now)
{
    _lastRun = now;
    _seek(t);
}

void SeekThrottle::_flush()
{
    // The handle is kept until this returns: destroying it inside its own action is allowed,
    // but a seek may start a new timer, so release it first.
    auto finished = std::move(_timer);
    const auto pending = std::exchange(_pending, std::nullopt);
    if (pending) {
        _run(*pending, _timers->now());
    }
}

} // namespace lirenna
