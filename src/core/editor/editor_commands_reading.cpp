// The commands that apply the reading rules: the two fixes and the walk through problems.
#include "editor/editor_controller.h"

#include "l10n/app_localizations.h"
#include "reading/reading_controller.h"
#include "reading/reading_fixes.h"

namespace lirenna {

// unfixedMessage is a localization key that receives the number of lines the fix could not handle;
// it is only shown when that number is above zero.
void EditorController::applyReadingFix(const ReadingFix& fix, const QString& label, const char* unfixedMessage)
{
    const qsizetype unfixed = fix.unfixed.size();
    StatusText status;
    if (unfixed > 0) {
        const QString key = QString::fromLatin1(unfixedMessage);
        status = [key, unfixed](const AppLocalizations& l) {
            return l.message(key, {{QStringLiteral("count"), QString::number(unfixed)}});
        };
    }
    if (fix.changed.isEmpty()) {
        // When nothing changed, the lines that could not be fixed are selected and explained; with
        // none of those either, nothing happens and the status stays.
        if (unfixed > 0) {
            setSelection(fix.unfixed);
            setStatus(status);
        }
        return;
    }
    AssEventList events = _state.document->events;
    // Lines not in fix.changed get a null pointer and keep their event.
    events.replaceWhere([&](const AssEventPtr& e) -> AssEventPtr { return fix.changed.value(e->id); });
    CommitOptions o;
    for (auto it = fix.changed.cbegin(); it != fix.changed.cend(); ++it) {
        o.changedEvents.insert(it.key());
    }
    if (unfixed > 0) {
        // After the commit, the lines left unfixed become the selection so the user can deal with
        // them.
        o.selectedIds = fix.unfixed;
        o.status = std::move(status);
    }
    // Only ends move, and never past the next line's start: the order stays as it was.
    _commit(_state.document->copyWith(std::move(events)), label, std::move(o));
}

void EditorController::extendSelectedToReadingSpeed()
{
    const auto reading = _scope.read(readingProvider);
    // Works only on the selected lines, using the current reading settings and the known frame
    // table.
    const ReadingFix fix =
        extendToReadingSpeed(_state.document->events, _state.selectedIds, reading->settings(), knownFrameTable());
    applyReadingFix(fix, QStringLiteral("reading:extend"), "readingExtendUnfixed");
}

void EditorController::enforceMinimumGapOfSelected()
{
    const auto reading = _scope.read(readingProvider);
    // Same inputs as the extend command, and it goes through the same applyReadingFix path.
    const ReadingFix fix =
        enforceMinimumGap(_state.document->events, _state.selectedIds, reading->settings(), knownFrameTable());
    applyReadingFix(fix, QStringLiteral("reading:gap"), "readingGapUnfixed");
}

void EditorController::selectReadingProblem(int direction)
{
    const AssEventList& events = _state.document->events;
    // Without a usable selection the search starts one past the end it moves away from: -1 going
    // forward, events.size() going backward, so the first or last line can be found.
    qsizetype from = direction < 0 ? events.size() : -1;
    if (!_state.selectedIds.isEmpty()) {
        // The last selected id is the anchor; if it is no longer in the list, the start from
        // outside is kept.
        const qsizetype at = indexOfEvent(_state.selectedIds.last());
        if (at >= 0) {
            from = at;
        }
    }
    const auto found = _scope.read(readingProvider)->findProblem(events, from, direction);
    if (!found) {
        setStatus(StatusText([](const AppLocalizations& l) { return l.message(QStringLiteral("readingNoProblem")); }));
        return;
    }
    const AssEventPtr& event = events.at(*found);
    // The found line alone becomes the selection and the playhead jumps to its start.
    setSelection({event->id});
    setPlayhead(event->start);
}

} // namespace lirenna
