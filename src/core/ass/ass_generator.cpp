#include "ass/ass_generator.h"

#include <cmath>

namespace lirenna {

QString AssGenerator::generate(const AssDocument& document)
{
    const AssScriptInfo& info = *document.scriptInfo;
    QString out;
    qsizetype estimate = 1024 + document.styles.size() * 160;
    for (const auto& e : document.events) {
        estimate += 64 + e->text.size() + e->style.size() + e->name.size() + e->effect.size();
    }
    out.reserve(estimate);

    auto line = [&out](QStringView a, QStringView b = {}) {
        out.append(a);
        out.append(b);
        out.append(u'\n');
    };
    line(u"[Script Info]");
    line(u"Title: ", info.title);
    line(u"ScriptType: ", info.scriptType);
    if (!info.language.isEmpty()) {
        line(u"Language: ", info.language);
    }
    line(u"PlayResX: ", QString::number(info.playResX));
    line(u"PlayResY: ", QString::number(info.playResY));
    const double wrap = std::isfinite(info.wrapStyle) ? std::trunc(info.wrapStyle) : 0.0;
    line(u"WrapStyle: ", QString::number(static_cast<qint64>(std::fabs(wrap) < 9.2e18 ? wrap : 0.0)));
    line(u"ScaledBorderAndShadow: yes");
    line(u"YCbCr Matrix: TV.709");
    for (const auto& [key, value] : info.extra) {
        out.append(key);
        out.append(u": ");
        out.append(value);
        out.append(u'\n');
    }
    out.append(u'\n');
    line(u"[V4+ Styles]");
    line(u"Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
         u"Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
         u"MarginR, MarginV, Encoding");
    for (const auto& entry : document.styles) {
        entry.second->appendAssLine(out);
        out.append(u'\n');
    }
    out.append(u'\n');
    line(u"[Events]");
    line(u"Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");
    for (const auto& e : document.events) {
        e->appendAssLine(out);
        out.append(u'\n');
    }
    return out;
}

} // namespace lirenna
