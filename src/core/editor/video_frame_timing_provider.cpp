/*
 * Builds the shared VideoFrameTiming for the editor and keeps it open on the editor's current
 * video path. The cell is notified on the timing's table and shot signals. follow reopens the
 * timing only when the path differs from the one it has open, and runs once at creation and again
 * on each editor change flagged as video.
 */
#include "editor/video_frame_timing_provider.h"

#include "editor/editor_controller.h"
#include "video/bundled_binary_runner.h"

namespace lirenna {

const Provider<std::shared_ptr<VideoFrameTiming>> videoFrameTimingProvider{"videoFrameTimingProvider",
                                                                           [](Ref& ref) {
    auto timing = std::make_shared<VideoFrameTiming>(BundledBinaryRunner::defaultBinaryPath());
    ref.notifyOn(timing.get(), &VideoFrameTiming::tableChanged);
    ref.notifyOn(timing.get(), &VideoFrameTiming::shotsChanged);
    const std::shared_ptr<EditorController> editor = ref.read(editorControllerProvider);
    VideoFrameTiming* raw = timing.get();
    // The controller is held weakly so the lambda does not keep it alive; once it is gone, follow
    // does nothing. With no video, an empty path is opened.
    auto follow = [raw, weak = std::weak_ptr<EditorController>(editor)] {
        const auto controller = weak.lock();
        if (!controller)
            return;
        const QString path = controller->state().videoPath.value_or(QString());
        if (path != raw->videoPath())
            raw->open(path);
    };
    const auto connection =
        QObject::connect(editor.get(), &EditorController::changed, raw, [follow](EditorChanges what) {
            if (what.testFlag(EditorChange::video)) {
                follow();
            }
        });
    // The connection is also tied to raw as its context, so it ends when the timing object is
    // destroyed.
    ref.onDispose([connection] { QObject::disconnect(connection); });
    follow();
    return timing;
                                                                           }};

} // namespace lirenna
