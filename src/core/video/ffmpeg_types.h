#pragma once

#include <QString>

#include <optional>

namespace lirenna {

// One progress report of an export.
struct FfmpegProgress {
    double ratio = 0; // share of the video done, 0..1
    std::optional<double> speed; // multiple of real time; empty when unknown

    bool operator==(const FfmpegProgress&) const = default;
};

// What one FFmpeg run ended with.
struct FfmpegRunResult {
    bool ok = false; // exit code 0
    bool cancelled = false; // stopped by cancel()
    QString log; // every line of standard error, each followed by "\n"
};

} // namespace lirenna
