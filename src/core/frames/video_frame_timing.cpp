#include "frames/video_frame_timing.h"

#include <algorithm>

namespace lirenna {

VideoFrameTiming::VideoFrameTiming(QString binaryPath, QObject* parent)
    : QObject(parent)
    , _binaryPath(std::move(binaryPath))
{
}

VideoFrameTiming::~VideoFrameTiming() { cancel(); }

void VideoFrameTiming::open(const QString& videoPath)
{
    cancel();
    reset(videoPath);
    // Reading the frames is not wired up yet.
}

void VideoFrameTiming::cancel() { }

std::vector<Duration> VideoFrameTiming::shotChanges(double threshold) const
{
    std::vector<Duration> out;
    for (const ShotScore& s : _shots) {
        if (s.score >= threshold)
            out.push_back(s.time);
    }
    return out;
}

void VideoFrameTiming::adoptTable(FrameTable table)
{
    _table = std::make_unique<const FrameTable>(std::move(table));
    Q_EMIT tableChanged();
    setStatus(FrameTimingStatus::ready);
}

void VideoFrameTiming::addShotScores(const std::vector<ShotScore>& scores)
{
    if (scores.empty())
        return;
    for (const ShotScore& s : scores) {
        if (s.score < lowestKeptScore)
            continue;
        auto at = std::lower_bound(_shots.begin(), _shots.end(), s.time,
                                   [](const ShotScore& a, Duration t) { return a.time < t; });
        if (at != _shots.end() && at->time == s.time)
            *at = s;
        else
            _shots.insert(at, s);
    }
    Q_EMIT shotsChanged();
}

void VideoFrameTiming::setShotsComplete(bool complete) { _shotsComplete = complete; }

void VideoFrameTiming::setStatus(FrameTimingStatus status)
{
    if (_status == status)
        return;
    _status = status;
    Q_EMIT statusChanged(status);
}

void VideoFrameTiming::reset(const QString& videoPath)
{
    _videoPath = videoPath;
    const bool hadTable = _table != nullptr;
    const bool hadShots = !_shots.empty();
    _table.reset();
    _shots.clear();
    _shotsComplete = false;
    if (hadTable)
        Q_EMIT tableChanged();
    if (hadShots)
        Q_EMIT shotsChanged();
    setStatus(videoPath.isEmpty() ? FrameTimingStatus::idle : FrameTimingStatus::reading);
}

} // namespace lirenna
