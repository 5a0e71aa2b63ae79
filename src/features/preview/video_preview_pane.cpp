/*
 * Wraps a VideoPreview and wires it to the editor controller: each callback reaches the controller
 * through a weak pointer, so reports arriving after it is gone are dropped. Document, video or
 * playback changes re-send the inputs through sync, and frame-step requests go straight to
 * stepFrame. The overlay builder makes a libass subtitle layer and remembers it so sync can pass
 * it later documents. The frame table is offered only when the background timing belongs to the
 * file the player has open, and the pane keeps a centred 16:9 preview.
 */
#include "features/preview/video_preview_pane.h"

#include "editor/editor_controller.h"
#include "editor/video_frame_timing_provider.h"
#include "features/preview/libass_subtitle_layer.h"
#include "features/preview/line_placement_tool.h"
#include "features/preview/video_preview.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "state/diagnostic_log.h"

#include <QFileInfo>

#include <cmath>

namespace lirenna {

VideoPreviewPane::VideoPreviewPane(Scope& scope, PlayheadValue& playhead, QWidget* parent)
    : QWidget(parent)
    , _scope(scope)
    , _playhead(playhead)
    , _controller(scope.read(editorControllerProvider))
{
    setObjectName(QStringLiteral("preview-pane"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Height-for-width lets layouts keep the pane at 16:9.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    std::weak_ptr<EditorController> weak = _controller;
    VideoPreviewCallbacks callbacks;
    callbacks.onTogglePlay = [weak] {
        if (auto c = weak.lock()) {
            c->togglePlay();
        }
    };
    callbacks.onSeek = [weak](Duration t) {
        if (auto c = weak.lock()) {
            c->setPlayhead(t);
        }
    };
    callbacks.onClock = [weak](bool active) {
        if (auto c = weak.lock()) {
            c->setVideoClock(active);
        }
    };
    callbacks.onDuration = [weak](std::optional<Duration> d) {
        if (auto c = weak.lock()) {
            c->setVideoDuration(d);
        }
    };
    callbacks.onNeedsRemux = [weak](const QString& path) {
        if (auto c = weak.lock()) {
            c->remuxVideoForPreview(path);
        }
    };
    callbacks.onError = [this, weak](const QString& error) {
        auto c = weak.lock();
        if (!c) {
            return;
        }
        // The path comes from the editor's state, which is the one the failing load was given.
        const QString path = c->state().videoPath.value_or(QString());
        logDiagnostic(QStringLiteral("video preview failed for ") + path + QStringLiteral(": ") + error);
        // It does not stay current: an export of it would fail or make no video.
        c->dropVideo(path, _scope.read(appLocalizationsProvider)->videoOpenFailed(QFileInfo(path).fileName()));
    };
    callbacks.onNoPicture = [this, weak](const QString& path) {
        if (auto c = weak.lock()) {
            logDiagnostic(QStringLiteral("video refused, no moving picture: ") + path);
            c->dropVideo(path, _scope.read(appLocalizationsProvider)->videoHasNoPicture(QFileInfo(path).fileName()));
        }
    };
    // The preview owns and deletes the layer; _layer is a QPointer, so it turns null when a
    // rebuild deletes the old one.
    callbacks.overlayBuilder = [this](QSize storage) -> QWidget* {
        auto* layer = new LibassSubtitleLayer(_scope, _playhead, _controller->state().document, storage);
        _layer = layer;
        return layer;
    };
    // The frame times of the editor's video, read (and cached) in the background from now on.
    scope.read(videoFrameTimingProvider);
    callbacks.frameTable = [this]() -> const FrameTable* {
        const VideoPlayer* player = _preview->player();
        const auto& timing = _scope.read(videoFrameTimingProvider);
        // Null unless the timing is for the very path the player opened, so a table for another
        // file never snaps seeks.
        if (!player || !timing || timing->videoPath() != player->path()) {
            return nullptr;
        }
        return timing->table();
    };
    // The frameTable callback reads _preview, set here; the preview only calls it once a player
    // exists.
    _preview = new VideoPreview(scope.read(appLocalizationsProvider), playhead, std::move(callbacks), {}, {}, this);
    _placement = new LinePlacementTool(scope, playhead, [this] { return _preview->storageSize(); });
    _preview->setPictureTool(_placement);
    connect(_controller.get(), &EditorController::changed, this, [this](EditorChanges what) {
        if (what.testAnyFlags(EditorChange::document | EditorChange::video | EditorChange::playback)) {
            sync();
        }
    });
    // Frame steps bypass sync and go straight to the preview.
    connect(_controller.get(), &EditorController::frameStepRequested, _preview, &VideoPreview::stepFrame);
    _localeListener = scope.listen(appLocalizationsProvider,
                                   [this] { _preview->setLocalizations(_scope.read(appLocalizationsProvider)); });
    sync();
}

// Stops locale updates from reaching a destroyed pane.
VideoPreviewPane::~VideoPreviewPane()
{
    _scope.unlisten(appLocalizationsProvider, _localeListener);
}

void VideoPreviewPane::sync()
{
    const EditorState& state = _controller->state();
    // A rebuild inside setInputs may already have built a new layer; setDocument keeps an existing
    // layer on the current document.
    _preview->setInputs(state.videoPath, state.document, state.isPlaying);
    if (_layer) {
        _layer->setDocument(state.document);
    }
}

int VideoPreviewPane::heightForWidth(int width) const
{
    // E.g. 640 gives 360, and 142 gives lround(79.875) = 80, matching the minimum size hint.
    return int(std::lround(width * 9.0 / 16.0));
}

QSize VideoPreviewPane::sizeHint() const
{
    return QSize(640, 360);
}

QSize VideoPreviewPane::minimumSizeHint() const
{
    return QSize(142, 80);
}

// E.g. a 1000x400 pane gives scale 44.44, a 711x400 preview at x = lround(144.4) = 144.
void VideoPreviewPane::resizeEvent(QResizeEvent*)
{
    // The largest 16:9 panel that fits, centred.
    _preview->setGeometry(VideoPreview::videoRect(rect(), QSize(16, 9)));
}

} // namespace lirenna
