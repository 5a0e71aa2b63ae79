/*
 * Checks AssEventList against a plain QList. A seeded random run of appends, inserts, removals and
 * replacements goes to both, and snapshots copied along the way must keep the contents they had
 * when taken. A second test covers building from a list or a brace list, equality, element access,
 * and copies whose iterators write without touching the source.
 */
#include "ass/ass_document.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

AssEventPtr line(int n)
{
    // The event's id is n as text; it starts at n ms and ends at n+1 ms.
    return AssEvent::make(QString::number(n), std::chrono::milliseconds(n), std::chrono::milliseconds(n + 1),
                          QString());
}

} // namespace

// Random edits applied to the chunked list and to a plain list agree, and copies
// never see each other's changes.
TEST(AssEventList, BehavesLikeAListUnderRandomEdits)
{
    // The fixed seed 7 makes every run take the same edits.
    QRandomGenerator rng(7);
    QList<AssEventPtr> model;
    AssEventList list;
    QList<QPair<AssEventList, QList<AssEventPtr>>> snapshots;
    int next = 0;
    for (int step = 0; step < 4000; ++step) {
        const int op = static_cast<int>(rng.bounded(6));
        const auto n = model.size();
        // Ops 0 and 1 both append, so the list grows on average. An empty list always appends
        // because the other ops need an existing index.
        if (op <= 1 || n == 0) {
            auto e = line(next++);
            model.append(e);
            list.append(e);
        } else if (op == 2) {
            // bounded(n + 1) lets an insert land at the end position n.
            const auto i = static_cast<qsizetype>(rng.bounded(static_cast<quint32>(n + 1)));
            auto e = line(next++);
            model.insert(i, e);
            list.insert(i, e);
        } else if (op == 3) {
            const auto i = static_cast<qsizetype>(rng.bounded(static_cast<quint32>(n)));
            EXPECT_EQ(list.takeAt(i), model.takeAt(i));
        } else {
            const auto i = static_cast<qsizetype>(rng.bounded(static_cast<quint32>(n)));
            auto e = line(next++);
            model[i] = e;
            list[i] = e;
        }
        // This keeps 20 snapshots, at steps 0, 200, … 3800.
        if (step % 200 == 0) {
            snapshots.append({list, model});
        }
    }
    EXPECT_EQ(list.toList(), model);
    EXPECT_EQ(list.size(), model.size());
    qsizetype i = 0;
    for (const auto& e : list) {
        // ASSERT stops at the first mismatch instead of reporting every later element.
        ASSERT_EQ(e, model.at(i++));
    }
    for (const auto& [copy, expected] : snapshots) {
        EXPECT_EQ(copy.toList(), expected);
    }
}

TEST(AssEventList, ConvertsAndCompares)
{
    const QList<AssEventPtr> plain{line(1), line(2), line(3)};
    AssEventList a = plain;
    AssEventList b{plain[0], plain[1], plain[2]};
    EXPECT_EQ(a, b);
    b[1] = line(9);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.at(1), plain[1]);
    EXPECT_EQ(a.first(), plain.first());
    EXPECT_EQ(a.last(), plain.last());
    AssEventList c = a;
    for (auto& e : c) {
        e = line(5);
    }
    EXPECT_EQ(c.at(2)->id, QStringLiteral("5"));
    EXPECT_EQ(a.toList(), plain); // writing through iterators of a copy leaves the source alone
}
