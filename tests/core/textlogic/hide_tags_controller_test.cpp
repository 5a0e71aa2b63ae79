#include "ass/hide_tags_controller.h"
#include "storage/preferences.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace lirenna;

TEST(HideTagsController, LoadsAndStoresThePreference)
{
    Preferences::remove(HideTagsController::preferenceKey);
    {
        Scope scope;
        auto controller = scope.read(hideTagsProvider);
        int notified = 0;
        scope.listen(hideTagsProvider, [&] { ++notified; });
        EXPECT_FALSE(controller->state());
        // The queued load finds nothing stored and keeps false.
        QCoreApplication::processEvents();
        EXPECT_FALSE(controller->state());
        EXPECT_EQ(notified, 0);

        controller->set(true);
        EXPECT_TRUE(controller->state()); // at once
        EXPECT_EQ(notified, 1);
        controller->set(true);
        EXPECT_EQ(notified, 1); // no change, no notice
        EXPECT_EQ(Preferences::getBool(HideTagsController::preferenceKey), std::optional<bool>(true));
    }
    {
        // After a restart the stored choice comes back right after creation.
        Scope scope;
        auto controller = scope.read(hideTagsProvider);
        int notified = 0;
        scope.listen(hideTagsProvider, [&] { ++notified; });
        EXPECT_FALSE(controller->state());
        EXPECT_TRUE(test::waitUntil([&] { return controller->state(); }));
        EXPECT_EQ(notified, 1);
    }
    {
        // A choice made before the load ran wins over the stored value.
        Scope scope;
        auto controller = scope.read(hideTagsProvider);
        controller->set(false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(controller->state());
        EXPECT_EQ(Preferences::getBool(HideTagsController::preferenceKey), std::optional<bool>(false));
    }
}
