/*
 * Shows a message bar as a direct child of a window, replacing any bar already shown there. The
 * close button, the action button and the optional single-shot timer all end in dismiss. dismiss
 * sets a dismissed property, hides the bar and schedules its deletion. current skips bars with
 * that property because they remain children until deleted. An event filter on the window calls
 * place on every resize, keeping the bar near the bottom and centred.
 */
#include "common/snack_bar.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace lirenna {

namespace {

const char* const kObjectName = "snack-bar";

} // namespace

SnackBar* SnackBar::show(QWidget* anyWidget, const QString& text, std::optional<Action> action,
                         std::chrono::milliseconds duration)
{
    QWidget* window = anyWidget->window();
    if (auto* old = current(window)) {
        old->dismiss();
    }
    auto* bar = new SnackBar(window, text, std::move(action), duration);
    // QFrame::show is named outright because the static show hides the inherited one.
    bar->QFrame::show();
    bar->raise();
    return bar;
}

SnackBar* SnackBar::current(QWidget* anyWidget)
{
    const auto bars =
        anyWidget->window()->findChildren<SnackBar*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly);
    for (SnackBar* bar : bars) {
        if (!bar->property("dismissed").toBool()) {
            return bar;
        }
    }
    return nullptr;
}

SnackBar::SnackBar(QWidget* window, const QString& text, std::optional<Action> action,
                   std::chrono::milliseconds duration)
    : QFrame(window)
{
    setObjectName(QString::fromLatin1(kObjectName));
    setAccessibleName(text);
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(8);
    _label = new QLabel(text, this);
    _label->setObjectName(QStringLiteral("snack-bar-text"));
    _label->setWordWrap(true);
    row->addWidget(_label, 1);
    if (action) {
        _onAction = std::move(action->onPressed);
        _action = new QPushButton(action->label, this);
        _action->setObjectName(QStringLiteral("snack-bar-action"));
        _action->setFlat(true);
        _action->setProperty("role", "snack-action");
        connect(_action, &QPushButton::clicked, this, [this] {
            // The callback is copied to a local before dismiss, so it outlives the bar even if
            // running it lets the deferred deletion happen.
            auto onAction = _onAction;
            dismiss();
            if (onAction) {
                onAction();
            }
        });
        row->addWidget(_action);
    }
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("snack-bar-close"));
    close->setText(QStringLiteral("✕"));
    close->setAccessibleName(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &SnackBar::dismiss);
    row->addWidget(close);
    // A zero or negative duration starts no timer; the bar then stays until closed or its action
    // is pressed.
    if (duration.count() > 0) {
        auto* dismissal = new QTimer(this);
        dismissal->setObjectName(QStringLiteral("snack-bar-dismissal"));
        dismissal->setSingleShot(true);
        connect(dismissal, &QTimer::timeout, this, &SnackBar::dismiss);
        dismissal->start(duration);
    }
    window->installEventFilter(this);
    place();
}

QString SnackBar::text() const
{
    return _label->text();
}

void SnackBar::dismiss()
{
    // The timer, the close button and the action can all lead here; only the first call acts.
    if (property("dismissed").toBool()) {
        return;
    }
    setProperty("dismissed", true);
    hide();
    deleteLater();
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}

void SnackBar::place()
{
    auto* window = parentWidget();
    // The width is the window's width less 24, at most 560 and at least 120; a 400-wide window
    // gives 376.
    const int width = std::min(560, window->width() - 24);
    setFixedWidth(std::max(120, width));
    adjustSize();
    // Over a dialog it stands above the button row: a message never hides the
    // buttons the user needs next.
    int bottom = window->height() - 16;
    if (qobject_cast<QDialog*>(window)) {
        for (const auto* buttons : window->findChildren<QDialogButtonBox*>()) {
            if (buttons->isVisible()) {
                // The top of each visible button box, less 8, can only raise the bottom, so the
                // highest box wins.
                bottom = std::min(bottom, buttons->mapTo(window, QPoint(0, 0)).y() - 8);
            }
        }
    }
    // The top is clamped at 0 when the bar is taller than the room above bottom.
    move((window->width() - this->width()) / 2, std::max(0, bottom - height()));
}

} // namespace lirenna
