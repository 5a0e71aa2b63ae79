/*
 * Maps the container and preset enums to file extensions, MIME types, FFmpeg muxer names and x264
 * settings, and maps names back to enum values. It also fixes a path's extension. Each switch
 * lists the non-default cases and lets the default value fall through to a single return after the
 * switch.
 */
#include "video/export_options.h"

namespace lirenna {

// The name is the extension itself, so containerFromName accepts exactly "mp4", "mkv" and "mov".
QString containerName(ExportContainer container)
{
    return containerExtension(container);
}

QString containerExtension(ExportContainer container)
{
    switch (container) {
    case ExportContainer::mkv:
        return QStringLiteral("mkv");
    case ExportContainer::mov:
        return QStringLiteral("mov");
    case ExportContainer::mp4:
        break;
    }
    return QStringLiteral("mp4");
}

// Only "/" separates folders; with no slash, lastIndexOf gives -1 and mid(0) takes the whole path.
// For "/out/cut.v2" and "mp4", name is "cut.v2", so ".mp4" is appended. The name must be longer
// than the ending, so "/out/.mp4" becomes "/out/.mp4.mp4".
QString withContainerExtension(const QString& path, const QString& extension)
{
    const QString ending = u'.' + extension;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = QStringView(path).mid(slash + 1);
    if (name.size() > ending.size() && name.endsWith(ending, Qt::CaseInsensitive)) {
        return path;
    }
    return path + ending;
}

QString withContainerExtension(const QString& path, ExportContainer container)
{
    return withContainerExtension(path, containerExtension(container));
}

QString containerMimeType(ExportContainer container)
{
    switch (container) {
    case ExportContainer::mkv:
        return QStringLiteral("video/x-matroska");
    case ExportContainer::mov:
        return QStringLiteral("video/quicktime");
    case ExportContainer::mp4:
        break;
    }
    return QStringLiteral("video/mp4");
}

// This is the value given to FFmpeg's -f option; only mkv differs from its extension.
QString containerMuxer(ExportContainer container)
{
    switch (container) {
    case ExportContainer::mkv:
        return QStringLiteral("matroska");
    case ExportContainer::mov:
        return QStringLiteral("mov");
    case ExportContainer::mp4:
        break;
    }
    return QStringLiteral("mp4");
}

// This is an exact, case-sensitive match; any other text, including "MP4", gives nothing.
std::optional<ExportContainer> containerFromName(const QString& name)
{
    for (ExportContainer c : {ExportContainer::mp4, ExportContainer::mkv, ExportContainer::mov}) {
        if (containerName(c) == name) {
            return c;
        }
    }
    return std::nullopt;
}

QString presetName(ExportPreset preset)
{
    switch (preset) {
    case ExportPreset::fast:
        return QStringLiteral("fast");
    case ExportPreset::quality:
        return QStringLiteral("quality");
    case ExportPreset::standard:
        break;
    }
    return QStringLiteral("standard");
}

// These are x264 -preset values: a slower preset spends more time for better compression at the
// same CRF.
QString presetX264Preset(ExportPreset preset)
{
    switch (preset) {
    case ExportPreset::fast:
        return QStringLiteral("veryfast");
    case ExportPreset::quality:
        return QStringLiteral("slow");
    case ExportPreset::standard:
        break;
    }
    return QStringLiteral("medium");
}

// A lower CRF means higher quality and larger files: quality 17 < standard 20 < fast 23.
int presetCrf(ExportPreset preset)
{
    switch (preset) {
    case ExportPreset::fast:
        return 23;
    case ExportPreset::quality:
        return 17;
    case ExportPreset::standard:
        break;
    }
    return 20;
}

// This is an exact, case-sensitive match against presetName; an unknown name gives nothing.
std::optional<ExportPreset> presetFromName(const QString& name)
{
    for (ExportPreset p : {ExportPreset::fast, ExportPreset::standard, ExportPreset::quality}) {
        if (presetName(p) == name) {
            return p;
        }
    }
    return std::nullopt;
}

} // namespace lirenna
