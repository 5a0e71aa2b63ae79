#pragma once

#include <QWidget>

namespace lirenna {

class PlayheadValue;
class Scope;

// The video preview with the subtitles drawn over it. The editor screen keeps one
// of these and moves it between its layouts, so the player keeps its state.
class VideoPreviewPane : public QWidget {
    Q_OBJECT
public:
    VideoPreviewPane(Scope& scope, PlayheadValue& playhead, QWidget* parent = nullptr);

private:
    Scope& _scope;
    PlayheadValue& _playhead;
};

} // namespace lirenna
