#include "features/edit_dialog/show_subtitle_edit_dialog.h"

namespace lirenna {

void showSubtitleEditDialog(QWidget*, Scope&, const AssEventPtr&)
{
}

} // namespace lirenna
