/*
 * Shows one of two stacked pages, landscape when Responsive::isWide says so and portrait
 * otherwise, re-checking at construction, on resize and on show. choose emits layoutChanged only
 * on a real switch.
 */
#include "common/adaptive_scaffold.h"

#include "common/responsive.h"

namespace lirenna {

AdaptiveScaffold::AdaptiveScaffold(QWidget* portrait, QWidget* landscape, QWidget* parent)
    : QStackedWidget(parent)
    , _portrait(portrait)
    , _landscape(landscape)
{
    setObjectName(QStringLiteral("adaptive-scaffold"));
    addWidget(_portrait);
    addWidget(_landscape);
    // The first page added becomes current, so this switches to landscape at once if the widget is
    // already wide.
    choose();
}

void AdaptiveScaffold::resizeEvent(QResizeEvent* event)
{
    QStackedWidget::resizeEvent(event);
    choose();
}

void AdaptiveScaffold::showEvent(QShowEvent* event)
{
    QStackedWidget::showEvent(event);
    choose();
}

void AdaptiveScaffold::choose()
{
    QWidget* wanted = Responsive::isWide(this) ? _landscape : _portrait;
    if (currentWidget() != wanted) {
        setCurrentWidget(wanted);
        Q_EMIT layoutChanged(wanted == _landscape);
    }
}

} // namespace lirenna
