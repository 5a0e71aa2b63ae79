#pragma once

#include "ass/ass_time.h"

#include <QObject>

namespace lirenna {

// The playhead as the preview, the controls bar and the timeline see it. The
// editor screen copies every change of the editor state's playhead into it, so
// these repaint without the screen rebuilding anything.
class PlayheadValue : public QObject {
    Q_OBJECT
public:
    explicit PlayheadValue(Duration initial = Duration{0}, QObject* parent = nullptr) : QObject(parent), _value(initial)
    {
    }

    Duration value() const { return _value; }
    void setValue(Duration value)
    {
        if (value == _value) {
            return;
        }
        _value = value;
        Q_EMIT changed(value);
    }

Q_SIGNALS:
    void changed(lirenna::Duration value);

private:
    Duration _value;
};

} // namespace lirenna
