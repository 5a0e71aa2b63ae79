#pragma once

#include "ass/ass_document.h"
#include "ass/ass_script_text.h"
#include "preview/subtitle_engine.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QTimer;

namespace lirenna {

class ApproximateOverlay;
class PlayheadValue;
class Scope;
class SubtitleImage;

// The subtitles of the whole document at the playhead, rendered by the native
// renderer at this control's device size (at most 1920 pixels on the long side)
// for a video of storageSize pixels, and stretched over the control. Lies exactly
// on the video picture. Edits reach the renderer after a 30 ms pause; a playhead
// change only asks for a new frame. Falls back to the approximate overlay when the
// engine failed or the preference "preview.forceApproximate" is set.
class LibassSubtitleLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxFrameSide = 1920;

    LibassSubtitleLayer(Scope& scope, PlayheadValue& playhead, AssDocumentPtr document, QSize storageSize,
                        QWidget* parent = nullptr);
    ~LibassSubtitleLayer() override;

    void setDocument(AssDocumentPtr document);
    void setPlayhead(PlayheadValue& playhead);

    bool showsApproximate() const;
    SubtitleImage* imageView() const { return _view; }
    ApproximateOverlay* approximateView() const { return _approximate; }
    QSize frameSize() const { return _frameSize; }
    int generation() const { return _generation; }

    // Sizes the rendered frame for an area of size logical pixels at ratio device pixels each.
    void _layout(QSizeF size, double ratio);
    // Receives one frame of the engine, dropping the answer to a render sent
    // before the last size change.
    void _onEngineFrame(const SubtitleFrame& frame);
    // Shows one frame rendered for the current size.
    void _onFrame(const SubtitleFrame& frame);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _pushDocument();
    void _render();
    void _install(const QImage& image, const QRect& rect);
    void rebuild();

    Scope& _scope;
    PlayheadValue* _playhead;
    AssDocumentPtr _document;
    QSize _storageSize;
    std::shared_ptr<SubtitleEngine> _engine;
    // The document's text as last sent, kept by runs of lines so an edit rewrites one run.
    AssScriptText _scriptText;
    QTimer* _docDebounce;
    std::optional<std::array<int, 4>> _sizes;
    QSize _frameSize{0, 0};
    int _generation = 0;
    bool _dropNextFrame = false;
    bool _forced = false;
    int _forceListener = 0;
    SubtitleImage* _view;
    ApproximateOverlay* _approximate;
    QMetaObject::Connection _playheadConnection;
};

} // namespace lirenna
