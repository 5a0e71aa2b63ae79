#include "features/preview/controls_bar.h"

#include "common/place_holder.h"

#include <QVBoxLayout>

namespace lirenna {

ControlsBar::ControlsBar(Scope& scope, PlayheadValue& playhead, QWidget* parent)
    : QWidget(parent), _scope(scope), _playhead(playhead)
{
    setObjectName(QStringLiteral("controls-bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* holder = makePlaceHolder(QStringLiteral("controls-placeholder"), QStringLiteral("Controls"), this);
    holder->setFixedHeight(48);
    layout->addWidget(holder);
}

} // namespace lirenna
