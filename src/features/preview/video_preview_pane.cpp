#include "features/preview/video_preview_pane.h"

#include "common/place_holder.h"

#include <QVBoxLayout>

namespace lirenna {

VideoPreviewPane::VideoPreviewPane(Scope& scope, PlayheadValue& playhead, QWidget* parent)
    : QWidget(parent), _scope(scope), _playhead(playhead)
{
    setObjectName(QStringLiteral("preview-pane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePlaceHolder(QStringLiteral("preview-placeholder"), QStringLiteral("Preview"), this));
}

} // namespace lirenna
