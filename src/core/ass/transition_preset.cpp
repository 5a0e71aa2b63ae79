/*
 * Maps each preset to its marker name and to whether it may serve as an exit, and reads and writes
 * the marker that stores a spec in a line's text. The table is indexed by enum value, so its rows
 * follow the enum's order. parseMarker checks the syntax, looks up names through the table and
 * clamps lengths; toMarker writes only the sides that are not none.
 */
#include "ass/transition_preset.h"

#include <QHashFunctions>

#include <algorithm>

namespace lirenna {

namespace {

struct PresetInfo {
    TransitionPreset preset;
    const char16_t* name;
    bool exit;
};

// Row i must hold the preset with enum value i, because info() indexes the table by value.
constexpr PresetInfo kPresets[] = {
    {TransitionPreset::none, u"none", true},
    {TransitionPreset::fade, u"fade", true},
    {TransitionPreset::slideUp, u"slide-up", true},
    {TransitionPreset::slideDown, u"slide-down", true},
    {TransitionPreset::slideLeft, u"slide-left", true},
    {TransitionPreset::slideRight, u"slide-right", true},
    {TransitionPreset::zoom, u"zoom", true},
    {TransitionPreset::pop, u"pop", true},
    {TransitionPreset::blur, u"blur", true},
    {TransitionPreset::wipe, u"wipe", true},
    {TransitionPreset::spin, u"spin", false},
    {TransitionPreset::flip, u"flip", false},
    {TransitionPreset::tracking, u"tracking", false},
    {TransitionPreset::typewriter, u"typewriter", false},
};

const PresetInfo& info(TransitionPreset preset)
{
    const auto i = static_cast<std::size_t>(preset);
    // A value outside the table falls back to the row of none.
    return i < std::size(kPresets) ? kPresets[i] : kPresets[0];
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isNameChar(QChar c)
{
    return (c.unicode() >= u'a' && c.unicode() <= u'z') || c == u'-';
}

// Decimal digits clamped to 100..2000; a number too long for any integer is the upper bound.
int clampedMs(QStringView digits)
{
    // Leading zeros are dropped but the last digit is kept, so "000" reads as 0 and then clamps to
    // 100.
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits[first] == u'0') {
        ++first;
    }
    digits = digits.mid(first);
    // Seven or more significant digits already exceed maxMs, and the early return keeps the int
    // from overflowing.
    if (digits.size() > 6) {
        return TransitionSpec::maxMs;
    }
    int v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - u'0');
    }
    return std::clamp(v, TransitionSpec::minMs, TransitionSpec::maxMs);
}

} // namespace

QString markerName(TransitionPreset preset)
{
    return QString::fromUtf16(info(preset).name);
}

// Linear search over the table; "none" is a valid name too.
std::optional<TransitionPreset> transitionPresetFromMarkerName(QStringView name)
{
    for (const auto& p : kPresets) {
        if (name == QStringView(p.name)) {
            return p.preset;
        }
    }
    return std::nullopt;
}

bool allowedAsExit(TransitionPreset preset)
{
    return info(preset).exit;
}

bool isSlide(TransitionPreset preset)
{
    return preset == TransitionPreset::slideUp || preset == TransitionPreset::slideDown
        || preset == TransitionPreset::slideLeft || preset == TransitionPreset::slideRight;
}

TransitionSpec TransitionSpec::copyWith(std::optional<TransitionPreset> newIn, std::optional<int> newInMs,
                                        std::optional<TransitionPreset> newOut, std::optional<int> newOutMs) const
{
    TransitionSpec s = *this;
    // Each empty optional keeps the current value of its field.
    s.inPreset = newIn.value_or(inPreset);
    s.inMs = newInMs.value_or(inMs);
    s.outPreset = newOut.value_or(outPreset);
    s.outMs = newOutMs.value_or(outMs);
    return s;
}

std::optional<std::pair<TransitionSpec, qsizetype>> TransitionSpec::parseMarker(QStringView text)
{
    // {lirenna:tr((?: (?:in|out)=[a-z-]+:[0-9]+)*)}
    static constexpr QStringView head = u"{lirenna:tr";
    if (!text.startsWith(head)) {
        return std::nullopt;
    }
    TransitionSpec spec;
    qsizetype p = head.size();
    const qsizetype n = text.size();
    // Each entry starts with exactly one space; the loop stops at the first other character.
    while (p < n && text[p] == u' ') {
        qsizetype q = p + 1;
        bool entry = false;
        if (text.mid(q).startsWith(u"in=")) {
            entry = true;
            q += 3;
        } else if (text.mid(q).startsWith(u"out=")) {
            q += 4;
        } else {
            return std::nullopt;
        }
        const qsizetype nameStart = q;
        while (q < n && isNameChar(text[q])) {
            ++q;
        }
        const qsizetype nameEnd = q;
        // A name must be non-empty and be followed directly by ':'.
        if (nameEnd == nameStart || q >= n || text[q] != u':') {
            return std::nullopt;
        }
        ++q;
        const qsizetype digitsStart = q;
        while (q < n && isDigit(text[q])) {
            ++q;
        }
        // At least one digit is required after the ':'.
        if (q == digitsStart) {
            return std::nullopt;
        }
        const auto preset = transitionPresetFromMarkerName(text.mid(nameStart, nameEnd - nameStart));
        if (!preset) {
            // A name that no preset has: the block is not a marker at all. (The syntax
            // check above still runs first, so an unknown name only matters in a block
            // that is otherwise well formed; either way the result is nothing.)
            return std::nullopt;
        }
        const int ms = clampedMs(text.mid(digitsStart, q - digitsStart));
        // When a side appears twice, the later entry wins.
        if (entry) {
            spec.inPreset = *preset;
            spec.inMs = ms;
        } else {
            spec.outPreset = *preset;
            spec.outMs = ms;
        }
        p = q;
    }
    // The entries must be followed directly by "}"; trailing spaces or other text make it no
    // marker.
    if (p >= n || text[p] != u'}') {
        return std::nullopt;
    }
    return std::make_pair(spec, p + 1);
}

QString TransitionSpec::toMarker() const
{
    QString out = QStringLiteral("{lirenna:tr");
    // Sides that are none are left out, so their lengths are not written.
    if (inPreset != TransitionPreset::none) {
        out += QStringLiteral(" in=") + markerName(inPreset) + u':' + QString::number(inMs);
    }
    if (outPreset != TransitionPreset::none) {
        out += QStringLiteral(" out=") + markerName(outPreset) + u':' + QString::number(outMs);
    }
    out += u'}';
    return out;
}

size_t qHash(const TransitionSpec& spec, size_t seed) noexcept
{
    // Hashes all four fields that operator== compares.
    return qHashMulti(seed, static_cast<int>(spec.inPreset), spec.inMs, static_cast<int>(spec.outPreset), spec.outMs);
}

} // namespace lirenna
