#pragma once

#include <QObject>

#include <functional>

namespace lirenna {

// Work that need not delay the window's first frame: the session restore, the
// font configuration and scan, the render thread. Start-up holds it until the
// window has painted once; everywhere else (tests, tools) it runs at once.
namespace FirstFrame {

// Start-up: from now on, afterFirstFrame() keeps its work until shown().
void hold();
// The window has painted its first frame: the kept work runs, in the order given,
// each piece as its own task on the UI thread. Later calls do nothing.
void shown();
// Whether work given now runs at once.
bool isShown();

} // namespace FirstFrame

// Runs work now when the first frame has been shown (or nobody holds it), else
// once it has; never after context is gone. UI thread only.
void afterFirstFrame(QObject* context, std::function<void()> work);

} // namespace lirenna
