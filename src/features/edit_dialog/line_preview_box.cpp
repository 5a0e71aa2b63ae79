/*
 * Frames the libass line preview in a box whose height follows its width. The box keeps a 1-pixel
 * margin on each side for its border and paints the video surround colour with a thin light
 * outline behind the preview.
 */
#include "features/edit_dialog/line_preview_box.h"

#include "common/theme.h"
#include "features/preview/libass_line_preview.h"
#include "features/preview/subtitle_image.h"

#include <QPainter>
#include <QVBoxLayout>

namespace lirenna {

LinePreviewBox::LinePreviewBox(Scope& scope, QWidget* parent)
    : QFrame(parent)
    , _preview(new LibassLinePreview(scope, this))
{
    setObjectName(QStringLiteral("edit-preview"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(_preview);
    _preview->setSurround(QColor::fromRgba(AppTheme::videoSurround));
}

void LinePreviewBox::setLine(AssEventPtr event, AssStylePtr style, const AssScriptInfo& scriptInfo)
{
    // The preview asks for a new layout itself when the picture's aspect changes.
    _preview->setLine(std::move(event), std::move(style), scriptInfo);
}

QImage LinePreviewBox::image() const
{
    return _preview->imageView() ? _preview->imageView()->image() : QImage();
}

int LinePreviewBox::heightForWidth(int width) const
{
    // The two 1-pixel margins are taken off before asking the preview and added back after: a box
    // 520 wide asks the preview for 518.
    return _preview->heightForWidth(width - 2) + 2;
}

QSize LinePreviewBox::sizeHint() const
{
    return {520, heightForWidth(520)};
}

void LinePreviewBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(AppTheme::videoSurround));
    p.setPen(AppTheme::inkAt(70));
    // The half-pixel inset keeps the 1-pixel pen inside the widget's rectangle.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace lirenna
