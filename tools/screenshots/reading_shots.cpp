// The reading badges in the timeline and the list, in English and Arabic: lines
// read comfortably, close to a limit and past one, with a row's tooltip text below.
#include "shots.h"

#include "lirenna_app.h"

#include "ass/ass_document.h"
#include "editor/editor_controller.h"
#include "features/reading/reading_rules_dialog.h"
#include "reading/reading_controller.h"
#include "storage/preferences.h"

#include <QApplication>

#include <memory>

namespace lirenna::shots {

namespace {

// Loads six lines with the given texts and pictures the main window, then pictures the reading
// rules dialog over it. texts needs at least six entries, because at() is used for each time pair.
bool shootBadges(Session& session, const QDir& out, const QString& prefix, const QStringList& texts)
{
    auto document = AssDocument::empty();
    // (start ms, end ms): comfortable, too fast, close to the limit, too short, too close to the next.
    const QList<std::pair<int, int>> times{{0, 3000},    {3500, 4500},  {5000, 8300},
                                           {8800, 9500}, {9800, 11800}, {11820, 13500}};
    // The durations are 3 s, 1 s for the longest sentence, 3.3 s for the two-row text and 0.7 s,
    // then 2 s ending 20 ms before the last line starts at 11820 ms.
    for (qsizetype i = 0; i < times.size(); ++i) {
        document->events.append(AssEvent::make(newEventId(), std::chrono::milliseconds(times[i].first),
                                               std::chrono::milliseconds(times[i].second), texts.at(i)));
    }
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    editor.clearSelection();
    editor.setZoom(42);
    // 6500 ms lies inside the third line, which runs from 5000 to 8300 ms.
    editor.setPlayhead(std::chrono::milliseconds(6500));
    auto window = std::make_unique<LirennaApp>(session.scope);
    window->resize(1280, 800);
    window->show();
    // Five passes of the event loop let the window lay itself out before the grab.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    bool ok = save(*window, out, prefix);
    // The rules dialog with a profile of the user's own shown.
    ReadingRulesDialog dialog(session.scope, window.get());
    dialog.addProfile(QStringLiteral("Broadcast"));
    dialog.show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    // Same prefix with _rules appended, for example reading_en_rules.
    ok &= save(dialog, out, prefix + QStringLiteral("_rules"));
    return ok;
}

} // namespace

bool readingBadges(const QDir& out, const QString& work)
{
    // The stored value under the reading key is removed before either session, so both sessions
    // start with nothing saved under it.
    Preferences::remove(ReadingController::preferenceKey);
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("reading-en")), QStringLiteral("en"));
        ok &= fontsReady(english.scope)
            && shootBadges(english, out, QStringLiteral("reading_en"),
                           {QStringLiteral("Where were you last night?"),
                            QStringLiteral("I told you already, I was at the station all evening!"),
                            QStringLiteral("Nobody saw you there,\\Nand the trains were not running."),
                            QStringLiteral("So what?"), QStringLiteral("So you lied to me."),
                            QStringLiteral("Maybe I did.")});
    }
    // Set for the Arabic session and reset at the end, because it is application-wide.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("reading-ar")), QStringLiteral("ar"));
        ok &= fontsReady(arabic.scope)
            && shootBadges(arabic, out, QStringLiteral("reading_ar"),
                           {QStringLiteral("أين كنت الليلة الماضية؟"),
                            QStringLiteral("قلت لك من قبل، كنت في المحطة طوال المساء كله!"),
                            QStringLiteral("لم يرك أحد هناك،\\Nوالقطارات لم تكن تعمل في تلك الليلة."),
                            QStringLiteral("وماذا في ذلك؟"), QStringLiteral("إذن كذبت علي."),
                            QStringLiteral("ربما فعلت.")});
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
