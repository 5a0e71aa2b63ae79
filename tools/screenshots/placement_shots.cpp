// The line placed by hand on the picture: the editor's window with one line
// selected, its box outlined with the turning handle and the pivot, in English
// and Arabic; the line is turned and its pivot set apart.
#include "shots.h"

#include "lirenna_app.h"

#include "ass/ass_document.h"
#include "editor/editor_controller.h"
#include "features/preview/line_placement_tool.h"

#include <QApplication>

#include <memory>

namespace lirenna::shots {

namespace {

bool shoot(Session& session, const QDir& out, const QString& prefix, const QString& text)
{
    auto document = AssDocument::empty();
    const QString id = newEventId();
    document->events.append(AssEvent::make(id, std::chrono::seconds(1), std::chrono::seconds(4), text));
    document->events.append(
        AssEvent::make(newEventId(), std::chrono::seconds(5), std::chrono::seconds(7), QStringLiteral("Next line")));
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    editor.setPlayhead(std::chrono::seconds(2));
    editor.select(id);
    auto window = std::make_unique<LirennaApp>(session.scope);
    window->resize(1280, 800);
    window->show();
    auto* tool = window->findChild<LinePlacementTool*>(QStringLiteral("preview-placement"));
    if (!tool) {
        return false;
    }
    tool->setFocus(); // the outline is drawn solid while the picture has the keys
    return waitFor([&] { return tool->settled() && !tool->lineBox().isEmpty(); }, "the line's box")
        && save(*window, out, prefix);
}

} // namespace

bool placement(const QDir& out, const QString& work)
{
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("placement-en")), QStringLiteral("en"));
        ok &= fontsReady(english.scope)
            && shoot(english, out, QStringLiteral("placement_en"), QStringLiteral("Placed by hand"));
        ok &= shoot(english, out, QStringLiteral("placement_en_turned"),
                    QStringLiteral("{\\pos(700,380)\\frz18\\org(560,300)}Turned sign"));
    }
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("placement-ar")), QStringLiteral("ar"));
        ok &= fontsReady(arabic.scope)
            && shoot(arabic, out, QStringLiteral("placement_ar"),
                     QStringLiteral("{\\fnNoto Sans Arabic\\pos(960,300)}سطر في مكانه"));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
