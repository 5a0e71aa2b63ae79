#pragma once

#include "ass/ass_document.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace lirenna {

class ApproximateSubtitleRenderer;
class Scope;
class SubtitleEngine;
class SubtitleImage;

// One subtitle line rendered by the native renderer, as the export will draw it,
// at the moment its entry transition has just finished. The picture keeps the
// script's PlayResX : PlayResY aspect (16:9 when PlayResY < 1) and is rendered at
// the control's device size. When the engine has failed or the preference
// "preview.forceApproximate" is set, the approximate renderer draws the line.
//
//   auto* preview = new LibassLinePreview(scope, parent);
//   preview->setLine(event, style, *document->scriptInfo);
//
// Renders are debounced by 30 ms; only a change of the text, the duration or the
// style object renders again. A text field that feeds the preview calls
// holdForInput() when a key arrives, before the field handles it: the pause then
// runs from the keystroke, and the field's own work on the key (inserting, laying
// out its text) happens inside the pause instead of before it.
class LibassLinePreview : public QWidget {
    Q_OBJECT
public:
    explicit LibassLinePreview(Scope& scope, QWidget* parent = nullptr);
    ~LibassLinePreview() override;

    // The line to show, drawn with style (its style name is replaced by style's own)
    // within scriptInfo's play resolution.
    void setLine(AssEventPtr event, AssStylePtr style, const AssScriptInfo& scriptInfo);

    // A keystroke that may change the line has arrived: the pause starts now, and a
    // setLine() during the same pass of the event loop keeps it running. When
    // nothing changes, the pause ends without a render.
    void holdForInput();
    // When the pause now running (or the last one) began.
    std::chrono::steady_clock::time_point pauseStartedAt() const { return _pauseStarted; }
    // True while a pause runs (a render may follow when it ends).
    bool pauseRunning() const;

    // The time within the line (from its start) at which the preview shows it.
    static qint64 previewTimeMs(const AssEvent& event);

    // What one render of the preview sends to the engine: the line alone (from
    // time zero, two seconds when it has no duration) with its style, and the
    // time to render it at.
    struct Script {
        QString text;
        qint64 timeMs = 0;
    };
    static Script scriptOf(const AssEvent& event, const AssStylePtr& style, const AssScriptInfo& scriptInfo);

    // The color around the preview's rounded backdrop. Once it is known the picture
    // paints the backdrop beneath itself, and a new picture repaints nothing else.
    void setSurround(const QColor& color);

    // The width, in logical pixels, over which the script's frame is shown elsewhere
    // (the main preview's picture). When it is wider than this control, the line is
    // rendered at that scale and the part of the frame around it is shown, so the
    // line is never drawn smaller here than there. 0: the frame fits the control.
    void setReferenceWidth(int width);
    int referenceWidth() const { return _referenceWidth; }
    // The size, in device pixels, of the frame the line is rendered in.
    QSize renderSize() const { return _lastSize; }

    // True while the approximate renderer stands in for the native one.
    bool showsApproximate() const;
    // The rectangle, within this control, that the picture's frame covers.
    QRect frameRect() const;
    SubtitleImage* imageView() const { return _view; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double aspect() const;
    void rebuild();
    void _startPause();
    void _request(QSize size);
    void _install(const QImage& image, const QRect& box, QSize size);

    Scope& _scope;
    std::shared_ptr<SubtitleEngine> _engine;
    AssEventPtr _event;
    AssStylePtr _style;
    AssScriptInfo _scriptInfo;
    std::optional<Script> _script; // of the line above, once written
    QTimer* _debounce;
    std::chrono::steady_clock::time_point _pauseStarted;
    bool _stale = false; // the line changed since the last render was asked for
    bool _heldForInput = false; // a keystroke started the running pause in this pass
    SubtitleImage* _view;
    ApproximateSubtitleRenderer* _approximate;
    QSize _lastSize{0, 0}; // of the rendered frame
    QSize _viewSize{0, 0}; // of the picture shown, in device pixels
    int _referenceWidth = 0;
    int _generation = 0;
    bool _forced = false;
    int _forceListener = 0;
    QMetaObject::Connection _statusConnection;
};

} // namespace lirenna
