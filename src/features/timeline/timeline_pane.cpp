#include "features/timeline/timeline_pane.h"

#include "common/place_holder.h"

#include <QVBoxLayout>

namespace lirenna {

TimelinePane::TimelinePane(Scope& scope, PlayheadValue& playhead, QWidget* parent)
    : QWidget(parent), _scope(scope), _playhead(playhead)
{
    setObjectName(QStringLiteral("timeline-pane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePlaceHolder(QStringLiteral("timeline-placeholder"), QStringLiteral("Timeline"), this));
}

} // namespace lirenna
