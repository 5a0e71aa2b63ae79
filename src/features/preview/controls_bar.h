#pragma once

#include "ass/ass_time.h"
#include "editor/editor_state.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;

namespace lirenna {

class EditorController;
class PlayheadValue;
class Scope;

// Play/pause, one second back and forward, one frame back and forward, a
// position slider and the playhead time, under the preview.
class ControlsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumRangeMs = 120'000;

    ControlsBar(Scope& scope, PlayheadValue& playhead, QWidget* parent = nullptr);
    ~ControlsBar() override;

    // The slider's upper end: the video's length while one is loaded, else two
    // minutes or the last line's end when later.
    static int sliderMaximumMs(const EditorState& state);
    // The narrowest the slider gets beside the buttons; a narrower bar puts it on a
    // line of its own under them.
    static constexpr int minimumSliderWidth = 120;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // One line, or the buttons and time above the slider.
    void arrange(bool twoLines);
    void refresh();
    void retranslate();
    void placeIcons();

    Scope& _scope;
    PlayheadValue& _playhead;
    std::shared_ptr<EditorController> _controller;
    QToolButton* _play;
    QToolButton* _back;
    QToolButton* _forward;
    QToolButton* _frameBack;
    QToolButton* _frameForward;
    QSlider* _slider;
    QLabel* _time;
    int _localeListener = 0;
    bool _shownPlaying = false;
    std::optional<bool> _twoLines;
};

} // namespace lirenna
