// Transitions: parsing any text, and apply followed by parse gives back the
// normalised spec and the body.
#include "ass/transition_engine.h"
#include "ass/transition_text.h"
#include "fuzz_input.h"

#include <cstdio>

using namespace lirenna;

// The first six bytes choose both presets, their durations, the line's length and the style's
// scale and angle; the rest is the line's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6) {
        return 0;
    }
    TransitionSpec spec;
    spec.inPreset = allTransitionPresets[data[0] % allTransitionPresets.size()];
    spec.outPreset = allTransitionPresets[data[1] % allTransitionPresets.size()];
    // Each duration lies between 100 and 1885 ms, in steps of 7 ms.
    spec.inMs = 100 + data[2] * 7;
    spec.outMs = 100 + data[3] * 7;
    // The byte is read as signed, so the line lasts from -5120 to 5080 ms and may end before it
    // starts.
    const int lineMs = (static_cast<std::int8_t>(data[4]) * 40);
    AssStyle style;
    style.scaleX = data[5] * 1.37;
    style.angle = -data[5] / 3.0;
    const QString text = fuzzText(data + 6, size - 6);

    // This body is what apply followed by parse has to give back.
    const ParsedTransition parsed = TransitionEngine::parse(text);
    (void)TransitionEngine::effectiveAlignment(text, style);
    const auto event =
        AssEvent::make(QStringLiteral("id"), std::chrono::milliseconds(0), std::chrono::milliseconds(lineMs), text);
    const QString out = TransitionEngine::apply(spec, *event, style, AssScriptInfo{});
    const ParsedTransition back = TransitionEngine::parse(out);

    // Bodies in which removing the per-letter blocks would join new ones are left out.
    const QString& body = parsed.body;
    if (tagtext::removeTypewriterBlocks(body) != body) {
        return 0;
    }
    // The spec is normalised the way apply sees it, depending on whether the text sets its own
    // position.
    TransitionSpec expected = TransitionEngine::normalize(spec, TransitionEngine::hasUserPosition(text)).spec;
    // When both sides normalise to none, apply must return the bare body.
    if (expected.inPreset == TransitionPreset::none && expected.outPreset == TransitionPreset::none) {
        if (out != body) {
            __builtin_trap();
        }
        return 0;
    }
    // A side left without a preset is expected to read back with 400 ms.
    expected.inMs = expected.inPreset == TransitionPreset::none ? 400 : expected.inMs;
    expected.outMs = expected.outPreset == TransitionPreset::none ? 400 : expected.outMs;
    if (!back.spec || !(*back.spec == expected) || back.body != body) {
        std::fprintf(stderr, "no round trip:\n%s\n%s\n", qPrintable(out), qPrintable(back.body));
        __builtin_trap();
    }
    return 0;
}
