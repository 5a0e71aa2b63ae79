// The editor's main window at the sizes a window takes, with many lines selected,
// in English and Arabic: the timeline's tool row, the timeline's height and the
// preview's controls bar.
#include "shots.h"

#include "lirenna_app.h"

#include "ass/ass_document.h"
#include "editor/editor_controller.h"

#include <QApplication>

#include <memory>

namespace lirenna::shots {

namespace {

// Loads 30 lines, line i starting at i·1500 ms and lasting 1200 ms. It selects six of them and
// sets the playhead, then shoots one window per size over that same state.
bool shootSizes(Session& session, const QDir& out, const QString& prefix)
{
    auto document = AssDocument::empty();
    for (int i = 0; i < 30; ++i) {
        const auto start = std::chrono::milliseconds(i * 1500);
        document->events.append(AssEvent::make(newEventId(), start, start + std::chrono::milliseconds(1200),
                                               QStringLiteral("Line %1: what was said here").arg(i + 1)));
    }
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    editor.setTimelineMultiSelect(true);
    for (int i = 3; i < 9; ++i) {
        editor.addToSelection(editor.state().document->events.at(i)->id);
    }
    editor.setPlayhead(std::chrono::milliseconds(6800));
    bool ok = true;
    // Sizes run from a wide desktop window down to 320 by 400. Each size gives a name such as
    // layout_en_1280x800.
    const QList<QSize> sizes{{1280, 800}, {1100, 760}, {900, 700}, {800, 600}, {700, 500}, {400, 760}, {320, 400}};
    for (const QSize& size : sizes) {
        // A new window is made for each size and destroyed at the end of its iteration, so no size
        // inherits another's layout.
        auto window = std::make_unique<LirennaApp>(session.scope);
        window->resize(size);
        window->show();
        // The screen arranges itself once the layout has settled.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        ok &= save(*window, out, QStringLiteral("%1_%2x%3").arg(prefix).arg(size.width()).arg(size.height()));
    }
    return ok;
}

} // namespace

bool editorLayout(const QDir& out, const QString& work)
{
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("layout-en")), QStringLiteral("en"));
        // With &&, the pictures are skipped when the font scan times out; ok still records the
        // failure.
        ok &= fontsReady(english.scope) && shootSizes(english, out, QStringLiteral("layout_en"));
    }
    // Set for the Arabic session and restored afterwards, because it is application-wide.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("layout-ar")), QStringLiteral("ar"));
        ok &= fontsReady(arabic.scope) && shootSizes(arabic, out, QStringLiteral("layout_ar"));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
