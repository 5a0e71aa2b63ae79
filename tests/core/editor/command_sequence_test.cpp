// Random editing commands on a random document, then undo them all: the document is
// the one they started from; redo them all: it is the one they ended with. Catches a
// command whose undo loses something (a field not kept, an entry changed in place, a
// debounced step that swallows another's start).
#include "editor_fixture.h"

#include "ass/ass_generator.h"
#include "ass/line_overrides.h"
#include "ass/transition_preset.h"

#include <QRandomGenerator>

using namespace lirenna;
using namespace lirenna::test;
using namespace std::chrono_literals;

namespace {

class CommandSequence : public EditorTest {
protected:
    // Picks a uniformly random line of the current document, or an empty id when there is none,
    // which the cases below check before using it.
    QString pickId(QRandomGenerator& random)
    {
        const auto& events = state().document->events;
        return events.isEmpty() ? QString() : events.at(random.bounded(int(events.size())))->id;
    }

    // One command, chosen and filled in at random; returns its name for the trace.
    QString runOne(QRandomGenerator& random)
    {
        EditorController& c = editor();
        const QString id = pickId(random);
        // One random time t serves both as the playhead for split and as the new start for retime.
        const Duration t = Duration(qint64(random.bounded(20'000)) * 1000);
        // Cases 0 to 14 each run one command and 15 falls to the default, so selecting happens
        // about one time in sixteen. Commands on the selection run whether or not anything is
        // selected.
        switch (random.bounded(16)) {
        case 0:
            c.addSubtitle();
            return QStringLiteral("add");
        case 1:
            c.deleteSelected();
            return QStringLiteral("delete");
        case 2:
            c.duplicateSelected();
            return QStringLiteral("duplicate");
        case 3:
            c.setPlayhead(t);
            c.splitSelectedAtPlayhead();
            return QStringLiteral("split");
        case 4:
            // The offset spans about equal amounts on either side of zero, so some shifts push
            // lines against the clamp at zero.
            c.shiftSelected(Duration(qint64(random.bounded(4000)) * 1000 - 2'000'000));
            return QStringLiteral("shift");
        case 5:
            c.stepSelected(random.bounded(2) ? 100ms : -100ms);
            return QStringLiteral("step");
        case 6:
            if (!id.isEmpty()) {
                // The end is at least one step of 1000 after the start, so the retimed line never
                // has zero length.
                c.retimeEvent(id, t, t + Duration(qint64(random.bounded(1, 5000)) * 1000));
            }
            return QStringLiteral("retime");
        case 7: {
            const int n = int(state().document->events.size());
            // from and to are drawn independently and may be equal, which reorder treats as no
            // move.
            if (n > 1) {
                c.reorderEvents(random.bounded(n), random.bounded(n));
            }
            return QStringLiteral("reorder");
        }
        case 8:
            // There are only three names, so some calls add a new style and later ones reuse it.
            c.setStyleOfSelected(QStringLiteral("Style_%1").arg(random.bounded(3)));
            return QStringLiteral("style");
        case 9:
            c.setLinePropertyOfSelected(LineProperty::bold, bool(random.bounded(2)));
            return QStringLiteral("bold");
        case 10:
            c.setLinePropertyOfSelected(LineProperty::fontSize, double(random.bounded(10, 90)));
            return QStringLiteral("size");
        case 11:
            c.setTransitionOfSelected(random.bounded(50, 900), TransitionPreset::fade, std::nullopt, std::nullopt);
            return QStringLiteral("transition");
        case 12:
            if (!id.isEmpty()) {
                // The id came from pickId on this same document, so find_if always finds it.
                const AssEventPtr e = *std::find_if(state().document->events.begin(), state().document->events.end(),
                                                    [&](const AssEventPtr& x) { return x->id == id; });
                AssEvent::Changes changes;
                // Appending an override tag as well as text checks that a text edit keeps tag
                // content through undo and redo.
                changes.text = e->text + QStringLiteral(" {\\i1}x%1").arg(random.bounded(100));
                c.updateEvent(id, e->copyWith(changes));
            }
            return QStringLiteral("edit text");
        case 13:
            if (!id.isEmpty()) {
                // A drag: one gesture of several moves, one step.
                c.beginGesture();
                for (int i = 0; i < 3; ++i) {
                    c.shiftEvent(id, 100ms);
                }
                c.endGesture(QStringLiteral("drag"));
            }
            return QStringLiteral("drag");
        case 14:
            c.clearAll();
            return QStringLiteral("clear");
        default:
            if (!id.isEmpty()) {
                c.select(id, random.bounded(2) == 1);
            }
            return QStringLiteral("select");
        }
    }

    // Renders a document as ASS text, used only in failure messages.
    static QString text(const AssDocumentPtr& d) { return AssGenerator::generate(*d); }
};

TEST_F(CommandSequence, UndoingEverythingGivesTheFirstDocumentAndRedoingItTheLast)
{
    // Fixed seeds make every failing sequence reproducible, and SCOPED_TRACE prints the seed with
    // any failure.
    for (quint32 seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QList<std::tuple<int, int, QString>> lines;
        // Between one and nine lines are loaded, each starting within the first 15 s and lasting
        // 100 to 3999 ms, with a colour tag and a line break in every text.
        const int count = random.bounded(1, 10);
        for (int i = 0; i < count; ++i) {
            const int start = random.bounded(15'000);
            lines.append(
                {start, start + random.bounded(100, 4000), QStringLiteral("{\\c&H00FFFF&}line %1\\Nsecond").arg(i)});
        }
        loadLines(lines);
        // Two seconds let any debounced step from loading settle, so the first command does not
        // merge into it.
        session->clock->advance(2s);
        const AssDocumentPtr first = state().document;
        // Each seed starts a history of its own: the history keeps only the last
        // maxDepth steps, and thirty commands stay within it.
        history().pushInitial(*first, state().selectedIds, state().videoPath);
        // Only the steps pushed after this point are counted for this seed.
        const qsizetype depth = history().state().past.size();

        QStringList trace;
        for (int i = 0; i < 30; ++i) {
            trace << runOne(random);
            // Sometimes within the debounce, sometimes past it.
            session->clock->advance(std::chrono::milliseconds(random.bounded(0, 1500)));
        }
        // Lets a debounced last command settle into the history before last is taken.
        session->clock->advance(2s);
        const AssDocumentPtr last = state().document;
        // Commands that change nothing, debounced merges and gestures make fewer steps than
        // commands, so steps can be below thirty.
        const qsizetype steps = history().state().past.size() - depth;
        ASSERT_GE(steps, 0) << trace.join(u',').toStdString();

        // Undoing exactly those steps must give content equal to first; sameContent compares
        // content, not the pointer.
        for (qsizetype i = 0; i < steps; ++i) {
            editor().undo();
        }
        EXPECT_TRUE(state().document->sameContent(*first)) << trace.join(u',').toStdString() << "\nexpected:\n"
                                                           << text(first).toStdString() << "\nafter undo:\n"
                                                           << text(state().document).toStdString();
        // Redoing the same number of steps must reach content equal to last.
        for (qsizetype i = 0; i < steps; ++i) {
            editor().redo();
        }
        EXPECT_TRUE(state().document->sameContent(*last)) << trace.join(u',').toStdString() << "\nexpected:\n"
                                                          << text(last).toStdString() << "\nafter redo:\n"
                                                          << text(state().document).toStdString();
    }
}

} // namespace
