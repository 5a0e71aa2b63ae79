// Files dropped on the editor screen open as the import and choose-video actions do.
#include "features/main_window/editor_screen.h"

#include "editor/editor_controller.h"
#include "features/main_window/editor_screen_parts.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

namespace lirenna {

bool EditorScreen::acceptsDrops() const
{
    // A dialog on top of the screen takes the drop away from it.
    return QApplication::activeModalWidget() == nullptr;
}

void EditorScreen::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrops() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _dropOverlay->setGeometry(rect());
    _dropOverlay->show();
    _dropOverlay->raise();
}

void EditorScreen::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrops()) {
        event->ignore();
        _dropOverlay->hide();
        return;
    }
    event->acceptProposedAction();
}

void EditorScreen::dragLeaveEvent(QDragLeaveEvent* event)
{
    _dropOverlay->hide();
    QWidget::dragLeaveEvent(event);
}

void EditorScreen::dropEvent(QDropEvent* event)
{
    _dropOverlay->hide();
    if (!acceptsDrops()) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty()) {
            paths.append(path);
        }
    }
    event->acceptProposedAction();
    if (!paths.isEmpty()) {
        _scope.read(editorControllerProvider)->openDroppedFiles(paths);
    }
}

} // namespace lirenna
