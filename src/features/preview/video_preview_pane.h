#pragma once

#include "features/preview/libass_subtitle_layer.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace lirenna {

class EditorController;
class LinePlacementTool;
class PlayheadValue;
class Scope;
class VideoPreview;

// The video preview with the subtitles drawn over it, wired to the editor
// controller. The editor screen keeps one of these and moves it between its
// layouts; the player inside lives as long as the pane, whatever its parent.
class VideoPreviewPane : public QWidget {
    Q_OBJECT
public:
    VideoPreviewPane(Scope& scope, PlayheadValue& playhead, QWidget* parent = nullptr);
    ~VideoPreviewPane() override;

    VideoPreview* preview() const { return _preview; }
    LibassSubtitleLayer* overlay() const { return _layer; }
    LinePlacementTool* placement() const { return _placement; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();

    Scope& _scope;
    PlayheadValue& _playhead;
    std::shared_ptr<EditorController> _controller;
    VideoPreview* _preview;
    QPointer<LibassSubtitleLayer> _layer;
    LinePlacementTool* _placement;
    int _localeListener = 0;
};

} // namespace lirenna
