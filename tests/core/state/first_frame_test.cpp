#include "state/first_frame.h"

#include "test_support.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace lirenna;
using namespace lirenna::test;

TEST(FirstFrame, WorkRunsAtOnceUnlessStartUpHoldsIt)
{
    QStringList done;
    QObject context;
    afterFirstFrame(&context, [&] { done << QStringLiteral("free"); });
    EXPECT_EQ(done, QStringList{QStringLiteral("free")});

    // Held: nothing runs until the first frame is shown, then each piece runs
    // in the order given, as a task of its own, and none whose context is gone.
    FirstFrame::hold();
    EXPECT_FALSE(FirstFrame::isShown());
    auto gone = std::make_unique<QObject>();
    afterFirstFrame(&context, [&] { done << QStringLiteral("restore"); });
    afterFirstFrame(gone.get(), [&] { done << QStringLiteral("never"); });
    afterFirstFrame(&context, [&] { done << QStringLiteral("fonts"); });
    gone.reset();
    FirstFrame::shown();
    EXPECT_TRUE(FirstFrame::isShown());
    EXPECT_EQ(done.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 3; }));
    EXPECT_EQ(done, (QStringList{QStringLiteral("free"), QStringLiteral("restore"), QStringLiteral("fonts")}));

    // Once shown, later work runs at once again; a second shown() changes nothing.
    FirstFrame::shown();
    afterFirstFrame(&context, [&] { done << QStringLiteral("later"); });
    EXPECT_EQ(done.last(), QStringLiteral("later"));
}
