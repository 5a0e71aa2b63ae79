#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace lirenna {

// Entry and exit effects of a line. The order is the order of lookup in the marker
// reader and of the lists shown to the user.
enum class TransitionPreset {
    none,
    fade,
    slideUp,
    slideDown,
    slideLeft,
    slideRight,
    zoom,
    pop,
    blur,
    wipe,
    spin,
    flip,
    tracking,
    typewriter,
};

inline constexpr std::array<TransitionPreset, 14> allTransitionPresets = {
    TransitionPreset::none,      TransitionPreset::fade,       TransitionPreset::slideUp, TransitionPreset::slideDown,
    TransitionPreset::slideLeft, TransitionPreset::slideRight, TransitionPreset::zoom,    TransitionPreset::pop,
    TransitionPreset::blur,      TransitionPreset::wipe,       TransitionPreset::spin,    TransitionPreset::flip,
    TransitionPreset::tracking,  TransitionPreset::typewriter,
};

// The name written in the marker ("slide-up").
QString markerName(TransitionPreset preset);
// The preset of a marker name; none for an unknown name.
std::optional<TransitionPreset> transitionPresetFromMarkerName(QStringView name);
// Whether the preset may serve as an exit (spin, flip, tracking and typewriter may not).
bool allowedAsExit(TransitionPreset preset);
// slideUp, slideDown, slideLeft or slideRight.
bool isSlide(TransitionPreset preset);

// A line's transition: entry and exit preset with their lengths in milliseconds.
struct TransitionSpec {
    static constexpr int minMs = 100;
    static constexpr int maxMs = 2000;

    TransitionPreset inPreset = TransitionPreset::none;
    int inMs = 400;
    TransitionPreset outPreset = TransitionPreset::none;
    int outMs = 400;

    TransitionSpec copyWith(std::optional<TransitionPreset> inPreset, std::optional<int> inMs = std::nullopt,
                            std::optional<TransitionPreset> outPreset = std::nullopt,
                            std::optional<int> outMs = std::nullopt) const;

    // Reads the marker at the very start of text. Gives the transition and the offset just
    // behind the marker's "}", or nothing when text does not start with a marker or
    // the marker names an unknown preset. Durations are clamped to 100..2000 (a
    // number too long for any integer reads as 2000).
    static std::optional<std::pair<TransitionSpec, qsizetype>> parseMarker(QStringView text);

    // "{lirenna:tr in=fade:300 out=slide-left:200}"; "{lirenna:tr}" when both are none.
    QString toMarker() const;
    QString toString() const { return toMarker(); }

    bool operator==(const TransitionSpec&) const = default;
};

size_t qHash(const TransitionSpec& spec, size_t seed = 0) noexcept;

} // namespace lirenna

template <>
struct std::hash<lirenna::TransitionSpec> {
    std::size_t operator()(const lirenna::TransitionSpec& spec) const noexcept { return lirenna::qHash(spec); }
};
