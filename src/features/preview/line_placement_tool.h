#pragma once

#include "ass/ass_document.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace lirenna {

class EditorController;
class PlayheadValue;
class Scope;
class SubtitleEngine;

// Places the one selected line by hand on the picture it lies over. The line's
// box, as the native renderer draws the line alone at the playhead, is outlined
// with a turning handle above it and a cross at the point it turns around.
// Dragging the box moves the line ("\pos"), dragging the handle turns it ("\frz"
// about the cross), and Alt+drag puts the cross ("\org") under the pointer; each
// drag is one step of the history. With the focus here the arrow keys move the
// line by one script pixel (Shift: ten). Nothing is outlined while playing or
// with no single line selected, and presses elsewhere pass through.
class LinePlacementTool : public QWidget {
    Q_OBJECT
public:
    // storage gives the size of the picture the subtitles are rendered for.
    LinePlacementTool(Scope& scope, PlayheadValue& playhead, std::function<QSize()> storage, QWidget* parent = nullptr);
    ~LinePlacementTool() override;

    // The outlined box in this control's pixels; empty when nothing is outlined.
    QRectF lineBox() const { return _box; }
    // The centre of the turning handle (meaningful while a box is outlined).
    QPointF turnHandle() const;
    // The point the line turns around, in this control's pixels.
    QPointF pivotPoint() const;
    // The box shown is the one for the current line, document and playhead.
    bool settled() const { return !_inFlight && !_stale; }

    // A point of this control in script pixels, and back.
    QPointF toScript(QPointF control) const;
    QPointF toControl(QPointF script) const;

Q_SIGNALS:
    // A new box (or none) is outlined.
    void boxChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Drag { none, move, turn, origin };

    // The single selected line, while paused; else null.
    AssEventPtr line() const;
    AssStylePtr styleOf(const AssEvent& event) const;
    // Asks the renderer for the line's box again (once the answer in flight is in).
    void refresh();
    void setBox(const QRectF& box);
    Drag dragAt(QPointF at, Qt::KeyboardModifiers modifiers) const;
    void dragTo(QPointF at);
    void retranslate();

    Scope& _scope;
    std::shared_ptr<EditorController> _editor;
    std::shared_ptr<SubtitleEngine> _engine;
    PlayheadValue& _playhead;
    std::function<QSize()> _storage;
    QRectF _box;
    bool _inFlight = false;
    bool _stale = false;
    int _generation = 0;

    Drag _drag = Drag::none;
    AssEventPtr _dragStart; // the line as it was when the drag began
    bool _gestureOpen = false; // the drag has changed the line: its history step is open
    QPointF _pressScript;
    QPointF _anchorAtPress;
    double _angleAtPress = 0;
    double _pointerAngleAtPress = 0;
    int _localeListener = 0;
};

} // namespace lirenna
