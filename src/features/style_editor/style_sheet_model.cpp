/*
 * Works out what the style sheet panel shows and formats colours and numbers for its controls.
 * StyleSheetView::of picks the selected line, the style that edits go to and the values to
 * display, falling back step by step so that edited is never null. StyleSheetText holds the text
 * helpers, among them a hex colour writer and a matching reader.
 */
#include "features/style_editor/style_sheet_model.h"

#include "ass/line_overrides.h"
#include "l10n/app_localizations.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace lirenna {

AssStylePtr StyleSheetView::builtInDefault()
{
    // One shared instance for every caller, so a change made through the pointer is seen by all of
    // them.
    static const AssStylePtr style = std::make_shared<AssStyle>();
    return style;
}

StyleSheetView StyleSheetView::of(const AssDocument& document, const QStringList& selectedIds, bool styleMode)
{
    StyleSheetView view;
    if (!selectedIds.isEmpty()) {
        // With several ids, a set lookup picks the first match in document order, not the first id
        // in selectedIds. Ids absent from the document leave no selection.
        if (selectedIds.size() == 1) {
            for (const auto& e : document.events) {
                if (e->id == selectedIds.first()) {
                    view.selected = e;
                    break;
                }
            }
        } else {
            const QSet<QString> ids(selectedIds.cbegin(), selectedIds.cend());
            for (const auto& e : document.events) {
                if (ids.contains(e->id)) {
                    view.selected = e;
                    break;
                }
            }
        }
    }
    if (view.selected) {
        view.edited = document.styles.value(view.selected->style);
        // styleKnown stays false when the line names a style the document lacks. edited then falls
        // back to "Default", then the first style, then the built-in one.
        view.styleKnown = view.edited != nullptr;
    }
    if (!view.edited) {
        view.edited = document.styles.value(QStringLiteral("Default"));
    }
    if (!view.edited) {
        view.edited = document.styles.isEmpty() ? builtInDefault() : document.styles.entries().first().second;
    }
    // Line mode with a selection shows the line's effective values from LineOverrides over its
    // style; otherwise it shows the style itself.
    view.shown = (view.selected && !styleMode) ? LineOverrides::effective(*view.selected, *view.edited) : view.edited;
    return view;
}

namespace StyleSheetText {

QString humanColor(Color color, const AppLocalizations& l10n)
{
    QString text = QStringLiteral("#%1%2%3")
                       .arg(color.red(), 2, 16, QLatin1Char('0'))
                       .arg(color.green(), 2, 16, QLatin1Char('0'))
                       .arg(color.blue(), 2, 16, QLatin1Char('0'))
                       .toUpper();
    // Alpha is rounded to a percent: 128 gives 50, and 254 gives 99.6, which rounds to 100, so
    // nearly opaque colours show no opacity.
    const int percent = static_cast<int>(std::lround(color.alpha() * 100.0 / 255.0));
    if (percent < 100) {
        text += QStringLiteral(" · ") + l10n.opacityPercent(percent);
    }
    return text;
}

QString assTooltip(Color color)
{
    return QStringLiteral("ASS: ") + AssColor::toAss(color);
}

QString presetName(const QString& id, const AppLocalizations& l10n)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("classic"), QStringLiteral("stylePresetClassic")},
        {QStringLiteral("yellow"), QStringLiteral("stylePresetYellow")},
        {QStringLiteral("darkBox"), QStringLiteral("stylePresetDarkBox")},
        {QStringLiteral("lightBox"), QStringLiteral("stylePresetLightBox")},
        {QStringLiteral("neon"), QStringLiteral("stylePresetNeon")},
        {QStringLiteral("boldRed"), QStringLiteral("stylePresetBoldRed")},
        {QStringLiteral("softShadow"), QStringLiteral("stylePresetSoftShadow")},
        {QStringLiteral("cinema"), QStringLiteral("stylePresetCinema")},
        {QStringLiteral("comic"), QStringLiteral("stylePresetComic")},
        {QStringLiteral("pop"), QStringLiteral("stylePresetPop")},
    };
    const QString key = keys.value(id);
    return key.isEmpty() || !l10n.contains(key) ? id : l10n.message(key);
}

QString oneDecimal(double value)
{
    QString text = QString::number(value, 'f', 1);
    // Values just below zero, such as -0.04, print as "-0.0" and are shown as plain zero.
    if (text == QStringLiteral("-0.0")) {
        text = QStringLiteral("0.0");
    }
    return text;
}

QString hexColor(Color color)
{
    // An opaque colour keeps only the low 24 bits as six digits. Any other colour prints all 32
    // bits with alpha in the top byte, so argb 0x80FF0000 gives "#80FF0000".
    const QString digits = color.alpha() == 255
        ? QStringLiteral("%1").arg(color.argb & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
        : QStringLiteral("%1").arg(color.argb, 8, 16, QLatin1Char('0'));
    return QLatin1Char('#') + digits.toUpper();
}

std::optional<Color> parseHexColor(QStringView text, int keptAlpha)
{
    QStringView digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#'))) {
        digits = digits.mid(1);
    }
    if (digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    // Each character must be an ASCII hex digit; anything non-ASCII is mapped to 'x' so isxdigit
    // rejects it, and signs or spaces never reach toUInt.
    for (const QChar c : digits) {
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    // Six digits carry no alpha, so keptAlpha is applied; eight digits are taken whole.
    return digits.size() == 6 ? Color(value).withAlpha(keptAlpha) : Color(value);
}

} // namespace StyleSheetText

} // namespace lirenna
