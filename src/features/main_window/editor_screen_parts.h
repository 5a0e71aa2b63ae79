#pragma once

#include "state/scope.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace lirenna {

// Where the first-run introduction remembers that it was seen. Tests replace it.
struct OnboardingStore {
    std::function<std::optional<bool>()> read;
    std::function<void()> markSeen;
};
extern const Provider<OnboardingStore> onboardingStoreProvider;

// The status message with a close mark; hidden while there is none.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(Scope& scope, QWidget* parent = nullptr);
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    Scope& _scope;
    QLabel* _label;
    QToolButton* _close;
};

// The panel drawn over the screen while files are dragged over the window.
class DropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DropOverlay(QWidget* parent);
    void setText(const QString& text)
    {
        _text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

// Whether the keyboard focus lies in a field the user types text into.
bool focusIsInEditableText();

} // namespace lirenna
