#pragma once

#include <QWidget>

namespace lirenna {

class AdaptiveScaffold;
class Scope;

// The editor screen: the program's only screen, in a landscape and a portrait
// arrangement chosen by the window size.
class EditorScreen : public QWidget {
    Q_OBJECT
public:
    explicit EditorScreen(Scope& scope, QWidget* parent = nullptr);

    AdaptiveScaffold* scaffold() const { return _scaffold; }

private:
    QWidget* buildLandscape();
    QWidget* buildPortrait();

    Scope& _scope;
    AdaptiveScaffold* _scaffold;
};

} // namespace lirenna
