#pragma once

#include <QWidget>

namespace lirenna {

class Scope;

// The style editor for the selected lines.
class StyleEditorSheet : public QWidget {
    Q_OBJECT
public:
    explicit StyleEditorSheet(Scope& scope, QWidget* parent = nullptr);

private:
    Scope& _scope;
};

} // namespace lirenna
