#include "ass/ass_generator.h"

#include <charconv>
#include <cmath>

namespace lirenna {

namespace {

// The value truncated toward zero, as a plain decimal integer of as many digits as
// it needs (a double of 2^63 and above is written by its exact value). The reader
// accepts finite values only; anything else is written as 0.
QString wholeNumber(double value)
{
    if (!std::isfinite(value)) {
        return QStringLiteral("0");
    }
    const double whole = std::trunc(value);
    if (std::fabs(whole) < 0x1p63) {
        return QString::number(static_cast<qint64>(whole));
    }
    char buf[400]; // the largest double has 309 digits
    const auto res = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
    return QString::fromLatin1(buf, res.ptr - buf);
}

} // namespace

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
    line(u"WrapStyle: ", wholeNumber(info.wrapStyle));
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
