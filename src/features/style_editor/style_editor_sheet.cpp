#include "features/style_editor/style_editor_sheet.h"

#include "common/place_holder.h"

#include <QVBoxLayout>

namespace lirenna {

StyleEditorSheet::StyleEditorSheet(Scope& scope, QWidget* parent) : QWidget(parent), _scope(scope)
{
    setObjectName(QStringLiteral("style-editor-sheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePlaceHolder(QStringLiteral("style-placeholder"), QStringLiteral("Style"), this));
}

} // namespace lirenna
