#pragma once

#include <QWidget>

namespace lirenna {

class PlayheadValue;
class Scope;

// Play/pause, position and duration under the preview.
class ControlsBar : public QWidget {
    Q_OBJECT
public:
    ControlsBar(Scope& scope, PlayheadValue& playhead, QWidget* parent = nullptr);

private:
    Scope& _scope;
    PlayheadValue& _playhead;
};

} // namespace lirenna
