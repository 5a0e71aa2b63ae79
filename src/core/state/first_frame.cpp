/*
 * Keeps work in a global list while the held flag is set. On shown(), each piece is posted as a
 * zero-delay single-shot timer on its context, in the order it was given.
 */
#include "state/first_frame.h"

#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace lirenna {

namespace {

struct Kept {
    QPointer<QObject> context;
    std::function<void()> work;
};

bool held = false;
std::vector<Kept> kept;

} // namespace

void FirstFrame::hold()
{
    held = true;
}

void FirstFrame::shown()
{
    if (!held) {
        return;
    }
    held = false;
    // The list is emptied before anything is posted, and a piece whose context was destroyed while
    // held is dropped.
    for (Kept& k : std::exchange(kept, {})) {
        if (k.context) {
            QTimer::singleShot(0, k.context.data(), std::move(k.work));
        }
    }
}

bool FirstFrame::isShown()
{
    return !held;
}

void afterFirstFrame(QObject* context, std::function<void()> work)
{
    if (!held) {
        work();
        return;
    }
    kept.push_back(Kept{context, std::move(work)});
}

} // namespace lirenna
