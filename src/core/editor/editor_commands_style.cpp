// Styles, per-line overrides and transitions, and the pure helpers of the commands.
#include "editor/editor_controller.h"

#include "ass/property_ranges.h"
#include "ass/transition_engine.h"

#include <cmath>

namespace lirenna {

namespace {

// Only lines whose text begins with this marker are refreshed by _refreshTransitions.
const QString transitionMarker = QStringLiteral("{lirenna:tr");

// Rounds a count to the nearest integer, halves away from zero.
std::int64_t roundDiv(std::int64_t value, std::int64_t divisor)
{
    // Assumes a positive divisor. 250/100 gives q 2, r 50 and 2·50 ≥ 100, so 3; -250 gives -3; 249
    // gives 2.
    const std::int64_t q = value / divisor;
    const std::int64_t r = value % divisor;
    if (2 * std::llabs(r) >= divisor) {
        return q + (value < 0 ? -1 : 1);
    }
    return q;
}

} // namespace

Duration EditorController::_snap(Duration delta)
{
    // The cast to milliseconds truncates first; the result then goes to the nearest 100 ms: 1249
    // ms to 1200, 1250 ms to 1300, -150 ms to -200.
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(delta).count();
    return std::chrono::milliseconds(roundDiv(ms, 100) * 100);
}

Duration EditorController::_roundTo10ms(Duration t)
{
    // Divides the raw tick count by 10'000, so 1'234'567 ticks give roundDiv 123 (remainder 4567
    // is under half) and 1230 ms.
    return std::chrono::milliseconds(roundDiv(t.count(), 10'000) * 10);
}

std::optional<Duration> EditorController::splitPoint(const AssEvent& event, Duration playhead)
{
    const Duration at = _roundTo10ms(playhead);
    // The rounded point must leave at least minimumLength on both sides, otherwise there is no
    // split.
    if (at - event.start < minimumLength || event.end - at < minimumLength) {
        return std::nullopt;
    }
    return at;
}

AssStylePtr EditorController::_styleOf(const AssDocument& document, const AssEvent& event)
{
    // Falls back to "Default", then to a default-constructed style that is not added to the
    // document.
    if (AssStylePtr style = document.styles.value(event.style)) {
        return style;
    }
    if (AssStylePtr style = document.styles.value(QStringLiteral("Default"))) {
        return style;
    }
    return std::make_shared<AssStyle>();
}

AssDocumentPtr EditorController::_refreshTransitions(const AssDocumentPtr& document, const QSet<QString>& changedEvents,
                                                     const QSet<QString>& changedStyles)
{
    // With nothing changed the same document pointer comes back.
    if (changedEvents.isEmpty() && changedStyles.isEmpty()) {
        return document;
    }
    std::optional<AssEventList> events;
    const auto& source = document->events;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const AssEvent& event = *source[i];
        // The first-character test skips most lines before the fuller prefix comparison.
        if (event.text.isEmpty() || event.text.front() != u'{' || !event.text.startsWith(transitionMarker)) {
            continue;
        }
        // A line whose style is missing counts as using "Default", matching the fallback of
        // _styleOf.
        const QString styleName = document->styles.contains(event.style) ? event.style : QStringLiteral("Default");
        if (!changedEvents.contains(event.id) && !changedStyles.contains(styleName)) {
            continue;
        }
        const auto spec = TransitionEngine::parse(event.text).spec;
        // A marked line whose specification does not parse is left as it is.
        if (!spec) {
            continue;
        }
        QString text = TransitionEngine::apply(*spec, event, *_styleOf(*document, event), *document->scriptInfo);
        if (text == event.text) {
            continue;
        }
        // The list is copied only at the first rewritten line, so an unchanged document keeps its
        // original list.
        if (!events) {
            events = source;
        }
        AssEvent::Changes c;
        c.text = std::move(text);
        (*events)[i] = event.copyWith(c);
    }
    if (!events) {
        return document;
    }
    return document->copyWith(std::move(*events));
}

// These names end history labels such as "line:fontSize"; a value outside the listed cases gives
// an empty name.
QString EditorController::linePropertyName(LineProperty property)
{
    switch (property) {
    case LineProperty::primaryColour:
        return QStringLiteral("primaryColour");
    case LineProperty::outlineColour:
        return QStringLiteral("outlineColour");
    case LineProperty::backColour:
        return QStringLiteral("backColour");
    case LineProperty::outline:
        return QStringLiteral("outline");
    case LineProperty::shadow:
        return QStringLiteral("shadow");
    case LineProperty::fontSize:
        return QStringLiteral("fontSize");
    case LineProperty::fontName:
        return QStringLiteral("fontName");
    case LineProperty::alignment:
        return QStringLiteral("alignment");
    case LineProperty::bold:
        return QStringLiteral("bold");
    case LineProperty::italic:
        return QStringLiteral("italic");
    case LineProperty::underline:
        return QStringLiteral("underline");
    case LineProperty::strikeOut:
        return QStringLiteral("strikeOut");
    case LineProperty::spacing:
        return QStringLiteral("spacing");
    case LineProperty::scaleX:
        return QStringLiteral("scaleX");
    case LineProperty::scaleY:
        return QStringLiteral("scaleY");
    case LineProperty::angle:
        return QStringLiteral("angle");
    case LineProperty::marginL:
        return QStringLiteral("marginL");
    case LineProperty::marginR:
        return QStringLiteral("marginR");
    case LineProperty::marginV:
        return QStringLiteral("marginV");
    }
    return {};
}

void EditorController::updateStyle(const QString& name, AssStylePtr style)
{
    if (!style) {
        return;
    }
    AssStyleMap styles = _state.document->styles;
    // Inserts or replaces under the given key, which is used as given rather than taken from the
    // style's own name.
    styles.insert(name, std::move(style));
    CommitOptions o;
    o.changedStyles = {name};
    _commit(_state.document->copyWith(std::nullopt, std::move(styles)), QStringLiteral("style:") + name, std::move(o));
}

void EditorController::setStyleProperty(const AssStyle& style, LineProperty property, const LineValue& value)
{
    // The value is first clamped to the range allowed for that property under the style's border
    // style.
    updateStyle(style.name,
                LineOverrides::styleWith(style, property, clampedValue(property, value, style.borderStyle)));
}

void EditorController::setStyleOfSelected(const QString& requestedName)
{
    // A comma would split the style line in the file and shift its fields on the next load.
    const QString name = requestedName.trimmed();
    // Nothing happens with an empty selection or a blank name.
    if (_state.selectedIds.isEmpty() || name.isEmpty() || name.contains(u',')) {
        return;
    }
    AssStyleMap styles = _state.document->styles;
    // An unknown name gets a new default-constructed style of that name, committed together with
    // the reassignment.
    if (!styles.contains(name)) {
        auto style = std::make_shared<AssStyle>();
        style->name = name;
        styles.insert(name, std::move(style));
    }
    const QSet<QString> selected = selectedSet();
    AssEventList events = _state.document->events;
    events.replaceWhere([&](const AssEventPtr& e) -> AssEventPtr {
        if (!selected.contains(e->id)) {
            // Unselected lines get a null pointer and keep their event.
            return nullptr;
        }
        AssEvent::Changes c;
        c.style = name;
        return e->copyWith(c);
    });
    CommitOptions o;
    o.changedEvents = selected;
    _commit(_state.document->copyWith(std::move(events), std::move(styles)), QStringLiteral("style:assign:") + name,
            std::move(o));
}

void EditorController::setLinePropertyOfSelected(LineProperty property, const LineValue& value)
{
    setLinePropertiesOfSelected(LineValues{{property, value}}, QStringLiteral("line:") + linePropertyName(property));
}

void EditorController::setLinePropertiesOfSelected(const LineValues& values, const QString& label)
{
    const QSet<QString> selected = selectedSet();
    const AssDocument& document = *_state.document;
    QHash<QString, AssEventPtr> changed;
    for (const auto& e : document.events) {
        if (!selected.contains(e->id)) {
            continue;
        }
        const AssStylePtr style = _styleOf(document, *e);
        LineValues kept;
        for (const auto& [property, value] : values) {
            // Values are clamped per line, against that line's own style's border style.
            kept.insert(property, clampedValue(property, value, style->borderStyle));
        }
        AssEventPtr next = LineOverrides::setAll(*e, kept, *style, *document.scriptInfo);
        // Lines whose serialised form comes out unchanged are left out of the update.
        if (next && next->toAssLine() != e->toAssLine()) {
            changed.insert(e->id, std::move(next));
        }
    }
    updateEvents(changed, label);
}

void EditorController::setTransitionOfSelected(std::optional<int> inMs, std::optional<TransitionPreset> inPreset,
                                               std::optional<int> outMs, std::optional<TransitionPreset> outPreset)
{
    const QSet<QString> selected = selectedSet();
    const AssDocument& document = *_state.document;
    QHash<QString, AssEventPtr> changed;
    for (const auto& e : document.events) {
        if (!selected.contains(e->id)) {
            continue;
        }
        // A line without a readable transition starts from a default specification.
        const TransitionSpec current = TransitionEngine::parse(e->text).spec.value_or(TransitionSpec{});
        // Each in and out argument is passed through to copyWith along with the current
        // specification.
        const TransitionSpec spec = current.copyWith(inPreset, inMs, outPreset, outMs);
        AssEvent::Changes c;
        c.text = TransitionEngine::apply(spec, *e, *_styleOf(document, *e), *document.scriptInfo);
        // Every selected line is included in the update, even if its text stays the same.
        changed.insert(e->id, e->copyWith(c));
    }
    updateEvents(changed, QStringLiteral("transition"));
}

} // namespace lirenna
