/*
 * Implements the Scheduler interface twice. QtScheduler gives each timer its own heap QTimer,
 * wrapped in a handle that stops the timer and disposes of it. ManualScheduler keeps shared
 * entries that its handles mark dead and that advance() fires in due-time order. Dead manual
 * entries are removed lazily, on the next start or advance.
 */
#include "history/scheduler.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace lirenna {

namespace {

class QtTimerHandle final : public ScheduledTimer {
public:
    // The QTimer has no parent and is owned through the handle. Connecting with the timer as
    // context ties the action's connection to the timer's lifetime.
    QtTimerHandle(std::chrono::milliseconds delay, bool repeating, std::function<void()> action) : _timer(new QTimer)
    {
        _timer->setSingleShot(!repeating);
        _timer->setTimerType(Qt::PreciseTimer);
        _timer->setInterval(delay);
        QObject::connect(_timer, &QTimer::timeout, _timer, std::move(action));
        _timer->start();
    }
    ~QtTimerHandle() override
    {
        if (_timer) {
            _timer->stop();
            // The action may be destroying its own handle from inside the timeout signal.
            _timer->deleteLater();
        }
    }
    void stop() override
    {
        if (_timer) {
            _timer->stop();
        }
    }
    bool isActive() const override { return _timer && _timer->isActive(); }

private:
    // A QPointer, so a timer deleted by Qt reads as null instead of dangling.
    QPointer<QTimer> _timer;
};

} // namespace

std::unique_ptr<ScheduledTimer> QtScheduler::start(std::chrono::milliseconds delay, bool repeating,
                                                   std::function<void()> action)
{
    return std::make_unique<QtTimerHandle>(delay, repeating, std::move(action));
}

std::chrono::milliseconds QtScheduler::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

class ManualScheduler::Handle final : public ScheduledTimer {
public:
    explicit Handle(std::shared_ptr<Entry> entry) : _entry(std::move(entry)) { }
    ~Handle() override { stop(); }
    void stop() override { _entry->alive = false; }
    bool isActive() const override { return _entry->alive; }

private:
    std::shared_ptr<Entry> _entry;
};

std::unique_ptr<ScheduledTimer> ManualScheduler::start(std::chrono::milliseconds delay, bool repeating,
                                                       std::function<void()> action)
{
    std::erase_if(_entries, [](const auto& e) { return !e->alive; });
    auto entry = std::make_shared<Entry>();
    entry->due = _now + delay;
    // Repeats are at least 1 ms apart. With delay 0 and repeating, due += 0 would keep the entry
    // due at the same time forever, and advance() would never leave its loop.
    entry->interval = std::max(delay, std::chrono::milliseconds(1));
    entry->repeating = repeating;
    entry->order = _nextOrder++;
    entry->action = std::move(action);
    _entries.push_back(entry);
    return std::make_unique<Handle>(entry);
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    const auto target = _now + by;
    for (;;) {
        // Rescanning on every pass picks up timers that actions start or stop meanwhile. A timer
        // started at 300 with delay 100 during advance(500) still fires, at 400.
        std::erase_if(_entries, [](const auto& e) { return !e->alive; });
        std::shared_ptr<Entry> next;
        for (const auto& e : _entries) {
            if (e->due <= target && (!next || e->due < next->due || (e->due == next->due && e->order < next->order))) {
                next = e;
            }
        }
        if (!next) {
            break;
        }
        _now = next->due;
        if (next->repeating) {
            next->due += next->interval;
        } else {
            next->alive = false;
        }
        auto action = next->action; // the action may stop or replace its own timer
        action();
    }
    _now = target;
}

int ManualScheduler::activeCount() const
{
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [](const auto& e) { return e->alive; }));
}

} // namespace lirenna
