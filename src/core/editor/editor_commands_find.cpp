// Replacing found text: one match, or all of them as one step of the history.
#include "editor/editor_controller.h"

#include "find/find_results.h"
#include "find/text_search.h"
#include "l10n/app_localizations.h"

namespace lirenna {

// The returned count is the number of matches found in scope, not the number of lines whose text
// changed; ids, when given, limit the search to those lines.
qsizetype EditorController::replaceAll(const TextSearch& search, const QString& replacement,
                                       const std::optional<QStringList>& ids)
{
    if (!search.isValid()) {
        return 0;
    }
    std::optional<QSet<QString>> scope;
    if (ids) {
        scope = QSet<QString>(ids->cbegin(), ids->cend());
    }
    const FindResults results(_state.document->events, search, scope);
    const qsizetype count = results.total();
    StatusText status = [count](const AppLocalizations& l) {
        // The same count message is shown whether or not anything was committed.
        return l.message(QStringLiteral("findReplaced"), {{QStringLiteral("count"), QString::number(count)}});
    };
    // With no match nothing is committed and the status reports zero.
    if (results.isEmpty()) {
        setStatus(std::move(status));
        return 0;
    }
    const AssEventList& events = _state.document->events;
    QHash<QString, AssEventPtr> changes;
    for (const LineMatches& line : results.lines()) {
        // line.row indexes the list the results were built from, which is the current event list.
        const AssEventPtr& event = events.at(line.row);
        QString text = search.replaced(event->text, replacement);
        // A replacement that leaves a line's text as it was, such as "a" for "a", adds no change
        // for that line.
        if (text != event->text) {
            AssEvent::Changes c;
            c.text = std::move(text);
            changes.insert(event->id, event->copyWith(c));
        }
    }
    if (changes.isEmpty()) {
        setStatus(std::move(status));
        // Matches were found but no text differs, so the count is still returned without a history
        // step.
        return count;
    }
    AssEventList changed = events;
    // For ids not in changes, value() gives a null pointer, which keeps the line as it is.
    changed.replaceWhere([&](const AssEventPtr& e) -> AssEventPtr { return changes.value(e->id); });
    CommitOptions o;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        o.changedEvents.insert(it.key());
    }
    o.status = std::move(status);
    // Only texts change: the order stays.
    _commit(_state.document->copyWith(std::move(changed)), QStringLiteral("replace:all"), std::move(o));
    return count;
}

bool EditorController::replaceMatch(const TextSearch& search, const FindPosition& position, const QString& replacement)
{
    const AssEventPtr event = eventById(position.id);
    // position.match indexes the matches within that one line's text; a line that no longer exists
    // or an out-of-range index returns false.
    if (!event || !search.isValid() || position.match < 0 || position.match >= search.matchesIn(event->text).size()) {
        return false;
    }
    AssEvent::Changes c;
    c.text = search.replaced(event->text, replacement, position.match);
    if (*c.text == event->text) {
        // An unchanged text still counts as replaced, but adds no history step.
        return true;
    }
    // The label carries the line's id, giving each line's replacement its own label.
    updateEvents({{event->id, event->copyWith(c)}}, QStringLiteral("replace:") + event->id);
    return true;
}

void EditorController::showLine(const QString& id)
{
    if (const AssEventPtr event = eventById(id)) {
        goToLine(event);
    }
}

} // namespace lirenna
