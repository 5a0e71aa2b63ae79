/*
 * Upgrades events whose Effect field holds an old transition form. run() passes each event to
 * _repair, which recognizes the split fade or the old preset by regular expression and fills a
 * TransitionSpec with clamped durations. TransitionEngine::apply then writes the text for a copy
 * whose effect is cleared. Events that match neither form are kept as the same pointer, and the
 * count covers only the replaced ones.
 */
#include "ass/legacy_transition_repair.h"

#include "ass/transition_engine.h"
#include "ass/transition_preset.h"

#include <QRegularExpression>

#include <algorithm>

namespace lirenna::LegacyTransitionRepair {

int _ms(QStringView digits)
{
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok) {
        return TransitionSpec::maxMs; // only digits reach here: too long for any integer
    }
    // Out-of-range values are pinned to the limits, e.g. "50" becomes minMs and "90000" becomes
    // maxMs.
    return static_cast<int>(std::clamp<qlonglong>(value, TransitionSpec::minMs, TransitionSpec::maxMs));
}

AssEventPtr _repair(const AssEvent& event, const AssDocument& document)
{
    static const QRegularExpression fadeEffect(QStringLiteral("^Fade\\((\\d+)$"));
    static const QRegularExpression fadeText(QStringLiteral("^(\\d+)\\),"));
    static const QRegularExpression oldFadeBlock(QStringLiteral("^\\{\\\\fad\\(\\d+,\\d+\\)\\}"));
    static const QRegularExpression presetEffect(QStringLiteral("^(SlideUp|SlideDown|Zoom);(\\d+)$"));

    const QString effect = event.effect.trimmed();
    TransitionSpec spec;
    QString text = event.text;

    const QRegularExpressionMatch a = fadeEffect.match(effect);
    // The fade form needs both halves: an effect "Fade(300" whose text lacks the "<out>)," start
    // also fails the preset test and is left unrepaired.
    const QRegularExpressionMatch aText = a.hasMatch() ? fadeText.match(event.text) : QRegularExpressionMatch();
    if (a.hasMatch() && aText.hasMatch()) {
        // E.g. effect "Fade(300" with text "500),{\fad(300,500)}Hi" gives in 300 ms, out 500 ms
        // and text "Hi"; the old block is removed only at the very start.
        text = event.text.mid(aText.capturedEnd());
        text.remove(oldFadeBlock);
        spec.inPreset = TransitionPreset::fade;
        spec.inMs = _ms(a.capturedView(1));
        spec.outPreset = TransitionPreset::fade;
        spec.outMs = _ms(aText.capturedView(1));
    } else if (const QRegularExpressionMatch b = presetEffect.match(effect); b.hasMatch()) {
        const QStringView name = b.capturedView(1);
        spec.inPreset = name == u"SlideUp" ? TransitionPreset::slideUp
            : name == u"SlideDown"         ? TransitionPreset::slideDown
                                           : TransitionPreset::zoom;
        spec.inMs = _ms(b.capturedView(2));
        spec.outPreset = TransitionPreset::none;
        // The preset form carries no out duration, so the out side gets no preset and 400 ms.
        spec.outMs = 400;
    } else {
        return nullptr;
    }

    // Style lookup falls back to "Default" and then to a default-constructed style, so apply
    // always gets one.
    AssStylePtr style = document.styles.value(event.style);
    if (!style) {
        style = document.styles.value(QStringLiteral("Default"));
    }
    if (!style) {
        style = std::make_shared<const AssStyle>();
    }
    AssEvent cleared = event;
    cleared.effect.clear();
    cleared.text = text;
    AssEvent::Changes changes;
    changes.effect = QString();
    changes.text = TransitionEngine::apply(spec, cleared, *style, *document.scriptInfo);
    return event.copyWith(changes);
}

std::pair<QList<AssEventPtr>, int> run(const AssDocument& document)
{
    QList<AssEventPtr> events;
    events.reserve(document.events.size());
    int repaired = 0;
    for (const AssEventPtr& event : document.events) {
        if (AssEventPtr fixed = _repair(*event, document)) {
            events << std::move(fixed);
            ++repaired;
        } else {
            events << event;
        }
    }
    return {std::move(events), repaired};
}

} // namespace lirenna::LegacyTransitionRepair
