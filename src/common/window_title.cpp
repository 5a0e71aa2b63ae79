#include "common/window_title.h"

#include <QWidget>

namespace lirenna::WindowTitle {

void set(QWidget* window, const QString& title)
{
    // A window that is gone has no title to set: silently ignored.
    if (window) {
        window->window()->setWindowTitle(title);
    }
}

} // namespace lirenna::WindowTitle
