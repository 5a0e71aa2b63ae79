// Line overrides: reading and writing any text; writing a value twice is writing it once.
#include "ass/line_overrides.h"
#include "ass/style_presets.h"
#include "ass/transition_engine.h"
#include "fuzz_input.h"

#include <cstdlib>

using namespace lirenna;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const auto property = static_cast<LineProperty>(data[0] % (static_cast<int>(LineProperty::marginV) + 1));
    const int number = static_cast<std::int8_t>(data[1]);
    const QString text = fuzzText(data + 2, size - 2);

    AssStyle style;
    const auto event = AssEvent::make(QStringLiteral("id"), std::chrono::milliseconds(0),
                                      std::chrono::milliseconds(number * 20), text);
    (void)LineOverrides::readTags(text);
    (void)LineOverrides::effective(*event, style);

    LineValue value;
    switch (property) {
    case LineProperty::primaryColour:
    case LineProperty::outlineColour:
    case LineProperty::backColour:
        value = Color(static_cast<std::uint32_t>(number) * 0x01030507u);
        break;
    case LineProperty::fontName: {
        // Family names hold no braces, backslashes or control characters.
        QString name;
        for (QChar c : text.left(number & 0x1F)) {
            if (c != u'\\' && c != u'{' && c != u'}' && c.isPrint()) {
                name += c;
            }
        }
        value = name;
        break;
    }
    case LineProperty::bold:
    case LineProperty::italic:
    case LineProperty::underline:
    case LineProperty::strikeOut:
        value = (number & 1) != 0;
        break;
    case LineProperty::alignment:
        value = 1 + std::abs(number) % 9;
        break;
    case LineProperty::marginL:
    case LineProperty::marginR:
    case LineProperty::marginV:
        value = number;
        break;
    case LineProperty::outline:
    case LineProperty::scaleX:
    case LineProperty::scaleY:
        value = std::abs(number) / 7.0; // never negative
        break;
    default:
        value = number / 7.0;
        break;
    }
    const auto changed = LineOverrides::set(*event, property, value, style, AssScriptInfo{});
    (void)LineOverrides::effective(*changed, style);

    // Writing a value that differs from the style twice is the same as writing it once.
    const TagValues own = LineOverrides::tagsOf(property, LineOverrides::valueOf(style, property));
    const bool differs = !(LineOverrides::tagsOf(property, value) == own);
    // (Not for transforms: an unclosed "\t" piece takes the rest of the block, tags written behind it included.)
    if (differs && !text.startsWith(QStringLiteral("{lirenna:tr")) && !text.contains(QStringLiteral("\\t"))) {
        const auto twice = LineOverrides::set(*changed, property, value, style, AssScriptInfo{});
        if (twice->text != changed->text || twice->marginL != changed->marginL || twice->marginV != changed->marginV) {
            __builtin_trap();
        }
    }
    (void)LineOverrides::set(*changed, property, LineOverrides::valueOf(style, property), style, AssScriptInfo{});
    for (const auto& preset : StylePreset::all()) {
        (void)LineOverrides::setAll(*event, preset.values(), style, AssScriptInfo{});
    }
    return 0;
}
