/*
 * Checks windowTitleFor. No path, an empty path or a path that ends in a separator gives the plain
 * program title. Otherwise the file name follows "Lirenna : " with only its last extension
 * dropped, whether the path uses slashes or backslashes.
 */
#include "window/window_title.h"

#include <gtest/gtest.h>

using namespace lirenna;

TEST(WindowTitle, FollowsTheVideoName)
{
    const QString app = QStringLiteral("Lirenna - Simple Subtitle Editor");
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, app},
        {QString(), app},
        {QStringLiteral("/videos/"), app},
        {QStringLiteral("/home/me/My Film.final.mp4"), QStringLiteral("Lirenna : My Film.final")},
        {QStringLiteral("C:\\videos\\clip.mkv"), QStringLiteral("Lirenna : clip")},
        {QStringLiteral("/videos/.mp4"), QStringLiteral("Lirenna : .mp4")},
        {QStringLiteral("noext"), QStringLiteral("Lirenna : noext")},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(windowTitleFor(path), title) << path.value_or(QStringLiteral("<none>")).toStdString();
    }
}
