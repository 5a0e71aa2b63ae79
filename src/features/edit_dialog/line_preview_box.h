#pragma once

#include "ass/ass_document.h"

#include <QFrame>
#include <QImage>

class QTimer;

namespace lirenna {

class Scope;

// The black box with a thin light border that shows one line as the renderer
// draws it. The line is rendered alone at the box's size in device pixels, 30 ms
// after the last change, at the moment its entry effect has finished.
class LinePreviewBox : public QFrame {
    Q_OBJECT
public:
    LinePreviewBox(Scope& scope, QWidget* parent = nullptr);
    ~LinePreviewBox() override;

    void setLine(AssEventPtr event, AssStylePtr style, std::shared_ptr<const AssScriptInfo> scriptInfo);
    const QImage& image() const { return _image; }
    // Renders done since creation (for tests and measurements).
    int renders() const { return _renders; }

    QSize sizeHint() const override;
    // The box keeps the script's aspect ratio (16:9 when it has none).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _request();
    double _aspect() const;

    Scope& _scope;
    AssEventPtr _event;
    AssStylePtr _style;
    std::shared_ptr<const AssScriptInfo> _info;
    QImage _image;
    QRect _box;
    QSize _frame;
    QTimer* _debounce;
    int _generation = 0;
    int _renders = 0;
};

} // namespace lirenna
