/*
 * Opens the edit dialog over the context's top-level window with open(), so the call returns at
 * once and the dialog deletes itself on close; a null event opens nothing.
 */
#include "features/edit_dialog/show_subtitle_edit_dialog.h"

#include "features/edit_dialog/subtitle_edit_dialog.h"

#include <QWidget>

namespace lirenna {

void showSubtitleEditDialog(QWidget* context, Scope& scope, const AssEventPtr& event)
{
    if (!event) {
        return;
    }
    auto* dialog = new SubtitleEditDialog(scope, event, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace lirenna
