#pragma once

#include <QToolButton>

namespace lirenna {

class Scope;

// The tool button that opens the language picker ("language-button"); its text
// follows the UI language.
class LanguageButton : public QToolButton {
    Q_OBJECT
public:
    explicit LanguageButton(Scope& scope, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    Scope& _scope;
};

} // namespace lirenna
