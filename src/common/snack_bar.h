#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace lirenna {

// A small panel at the bottom of the window with a text, an optional action and a
// close mark. A new snack bar replaces the one shown. With a zero duration it
// stays until the user dismisses it or presses its action.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    struct Action {
        QString label;
        std::function<void()> onPressed;
    };

    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // Shows a snack bar over the window of anyWidget.
    static SnackBar* show(QWidget* anyWidget, const QString& text, std::optional<Action> action = std::nullopt,
                          std::chrono::milliseconds duration = defaultDuration);
    // The snack bar shown over that window, if any.
    static SnackBar* current(QWidget* anyWidget);

    QString text() const;
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, std::optional<Action> action, std::chrono::milliseconds duration);
    void place();

    QLabel* _label;
    QPushButton* _action = nullptr;
    std::function<void()> _onAction;
};

} // namespace lirenna
