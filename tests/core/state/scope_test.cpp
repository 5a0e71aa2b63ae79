/*
 * Tests Scope, a container of values made by Provider functions. A value is created on first read
 * and cached. A provider that watches another is recomputed when that one changes, its old value
 * is disposed, and listeners are told. notifyOn lets a Qt signal mark a value as changed. The
 * file-wide counters creations and disposals track doubledProvider and are shared by all tests, so
 * a test resets them or compares against an earlier reading.
 */
#include "state/scope.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

using namespace lirenna;

namespace {

class Counter : public QObject {
    Q_OBJECT
public:
    int value = 0;
    // Emits changed after each step; counterProvider relies on this signal to mark
    // counterViewProvider as changed.
    void increment()
    {
        ++value;
        Q_EMIT changed();
    }
Q_SIGNALS:
    void changed();
};

int creations = 0;
int disposals = 0;

const Provider<int> baseProvider{"baseProvider", [](Ref&) { return 1; }};
// Each creation counts once and registers a callback that counts the disposal of that value.
const Provider<int> doubledProvider{"doubledProvider", [](Ref& ref) {
                                        ++creations;
                                        ref.onDispose([] { ++disposals; });
                                        return ref.watch(baseProvider) * 2;
                                    }};
const Provider<QString> labelProvider{"labelProvider",
                                      [](Ref& ref) { return QString::number(ref.watch(doubledProvider)); }};
// Watches nothing. The counter's changed signal is what marks it as changed.
const Provider<std::shared_ptr<Counter>> counterProvider{"counterProvider", [](Ref& ref) {
                                                             auto c = std::make_shared<Counter>();
                                                             ref.notifyOn(c.get(), &Counter::changed);
                                                             return c;
                                                         }};
const Provider<int> counterViewProvider{"counterViewProvider",
                                        [](Ref& ref) { return ref.watch(counterProvider)->value * 10; }};

} // namespace

TEST(Scope, CreatesLazilyAndRecomputesWatchers)
{
    creations = disposals = 0;
    {
        Scope scope;
        EXPECT_FALSE(scope.exists(doubledProvider));
        // Reading the label creates doubledProvider and baseProvider on the way: 1 × 2 = 2.
        EXPECT_EQ(scope.read(labelProvider), QStringLiteral("2"));
        EXPECT_EQ(creations, 1);
        scope.read(labelProvider);
        EXPECT_EQ(creations, 1); // computed once

        int notified = 0;
        scope.listen(labelProvider, [&] { ++notified; });
        // Setting base to 5 recomputes doubled (10) and the label, notifies the listener once and
        // disposes the old doubled value.
        scope.set(baseProvider, 5);
        EXPECT_EQ(scope.read(labelProvider), QStringLiteral("10"));
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(disposals, 1); // the old value was disposed

        // Setting an equal value is no change: no recompute, so creations stays 2, and no
        // notification.
        scope.set(baseProvider, 5); // no change, no notification
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(creations, 2);
    }
    // Leaving the block destroys the scope, which disposes the value still held.
    EXPECT_EQ(disposals, 2); // the scope disposed the last value
}

TEST(Scope, ControllerSignalsReachWatchers)
{
    Scope scope;
    auto counter = scope.read(counterProvider);
    EXPECT_EQ(scope.read(counterViewProvider), 0);
    int notified = 0;
    const int id = scope.listen(counterViewProvider, [&] { ++notified; });
    // The signal marks counterViewProvider as changed, so the next read gives 1 × 10 and the
    // listener fires.
    counter->increment();
    EXPECT_EQ(scope.read(counterViewProvider), 10);
    EXPECT_EQ(notified, 1);
    // After unlisten the value still follows the counter (2 × 10), but the callback no longer
    // runs.
    scope.unlisten(counterViewProvider, id);
    counter->increment();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(scope.read(counterViewProvider), 20);
}

TEST(Scope, OverridesAndInvalidation)
{
    Scope scope;
    // The override replaces baseProvider's function within this scope only: 21 × 2 = 42.
    scope.overrideWith<int>(baseProvider, [](Ref&) { return 21; });
    EXPECT_EQ(scope.read(doubledProvider), 42);
    const int before = creations;
    // Invalidating base also drops doubledProvider, which watches it. The next read creates
    // doubled again with the same result.
    scope.invalidate(baseProvider);
    EXPECT_EQ(scope.read(doubledProvider), 42);
    EXPECT_EQ(creations, before + 1); // the dependent was thrown away with it
}

#include "scope_test.moc"
