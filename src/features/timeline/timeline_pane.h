#pragma once

#include <QWidget>

#include <functional>

namespace lirenna {

class PlayheadValue;
class Scope;

// The timeline with its tool row. The editor screen keeps one and moves it
// between its layouts; the portrait layout gives it an action that shows the
// style page, the landscape layout none.
class TimelinePane : public QWidget {
    Q_OBJECT
public:
    TimelinePane(Scope& scope, PlayheadValue& playhead, QWidget* parent = nullptr);

    void setOnStyle(std::function<void()> onStyle) { _onStyle = std::move(onStyle); }

private:
    Scope& _scope;
    PlayheadValue& _playhead;
    std::function<void()> _onStyle;
};

} // namespace lirenna
