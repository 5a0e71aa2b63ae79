#pragma once

#include "ass/ass_document.h"

#include <QFrame>
#include <QImage>

namespace lirenna {

class LibassLinePreview;
class Scope;

// The black box with a thin light border that holds the line preview.
class LinePreviewBox : public QFrame {
    Q_OBJECT
public:
    LinePreviewBox(Scope& scope, QWidget* parent = nullptr);

    void setLine(AssEventPtr event, AssStylePtr style, const AssScriptInfo& scriptInfo);
    LibassLinePreview* preview() const { return _preview; }
    // The picture shown (null until the first render arrives).
    QImage image() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibassLinePreview* _preview;
};

} // namespace lirenna
