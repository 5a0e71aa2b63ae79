#pragma once

#include <QString>

#include <optional>

namespace lirenna {

// The file type of a burnt-in video; the order is fixed.
enum class ExportContainer { mp4, mkv, mov };

// Speed against quality of the H.264 encoding; the order is fixed.
enum class ExportPreset { fast, standard, quality };

QString containerName(ExportContainer container); // "mp4", "mkv", "mov"
QString containerExtension(ExportContainer container); // "mp4", "mkv", "mov"
QString containerMimeType(ExportContainer container); // "video/mp4", ...
QString containerMuxer(ExportContainer container); // "mp4", "matroska", "mov"
std::optional<ExportContainer> containerFromName(const QString& name);

// The path with the container's extension: kept when its file name already ends in
// it (any letter case), otherwise "." + extension appended, so the name on disk
// always says what the file holds ("cut.v2" gives "cut.v2.mp4").
QString withContainerExtension(const QString& path, const QString& extension);
QString withContainerExtension(const QString& path, ExportContainer container);

QString presetName(ExportPreset preset); // "fast", "standard", "quality"
QString presetX264Preset(ExportPreset preset); // "veryfast", "medium", "slow"
int presetCrf(ExportPreset preset); // 23, 20, 17
std::optional<ExportPreset> presetFromName(const QString& name);

struct ExportOptions {
    ExportContainer container = ExportContainer::mp4;
    ExportPreset preset = ExportPreset::standard;

    ExportOptions copyWith(std::optional<ExportContainer> newContainer = std::nullopt,
                           std::optional<ExportPreset> newPreset = std::nullopt) const
    {
        return {newContainer.value_or(container), newPreset.value_or(preset)};
    }
    bool operator==(const ExportOptions&) const = default;
};

// The file the user chose for the finished video.
struct ExportDestination {
    QString path;
    bool operator==(const ExportDestination&) const = default;
};

} // namespace lirenna
