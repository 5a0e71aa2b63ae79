#pragma once

#include <QString>

#include <optional>

namespace lirenna {

// The window title for the open video: "Lirenna : " and the video's file name
// without its last extension, or the application title when there is no video.
QString windowTitleFor(const std::optional<QString>& videoPath);

inline constexpr const char16_t* kApplicationTitle = u"Lirenna - Simple Subtitle Editor";

} // namespace lirenna
