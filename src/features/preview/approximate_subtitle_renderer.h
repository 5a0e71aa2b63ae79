#pragma once

#include "ass/ass_document.h"
#include "features/preview/ass_inline_parser.h"

#include <QWidget>

class QLabel;

namespace lirenna {

class PlayheadValue;

// Draws one line with the toolkit's own text layout: the style's alignment and
// margins place it, only the tags AssInlineParser knows change its look.
class ApproximateSubtitleRenderer : public QWidget {
    Q_OBJECT
public:
    explicit ApproximateSubtitleRenderer(QWidget* parent = nullptr);

    void setLine(AssEventPtr event, AssStylePtr style);
    const AssEventPtr& event() const { return _event; }

    // The line's runs through the process-wide cache of 256 texts (least recently used dropped).
    static QList<TextSegment> _cachedParse(const QString& text);
    static qsizetype _cacheSize();
    static bool _cacheContains(const QString& text);
    static void _clearCache();
    // Left for 1, 4, 7; right for 3, 6, 9; centred otherwise.
    static Qt::Alignment _alignTextAlign(int alignment);
    // Where the line's box lies within the control (empty without a line).
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AssEventPtr _event;
    AssStylePtr _style;
};

// The line to show at a time: among the lines with start <= time <= end, the one
// that started last (the first in document order on a tie); nothing otherwise.
class ApproximateSubtitlePreview : public QWidget {
    Q_OBJECT
public:
    explicit ApproximateSubtitlePreview(QWidget* parent = nullptr);

    void setDocument(AssDocumentPtr document);
    void setTime(Duration time);

    static AssEventPtr lineAt(const AssDocument& document, Duration time);
    // The line shown now, or none.
    AssEventPtr shownEvent() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    AssDocumentPtr _document;
    Duration _time{0};
    ApproximateSubtitleRenderer* _line;
};

// The overlay that stands in for the native one: the line at the playhead and a
// notice that the preview may differ from the export.
class ApproximateOverlay : public QWidget {
    Q_OBJECT
public:
    ApproximateOverlay(const QString& noticeText, PlayheadValue& playhead, QWidget* parent = nullptr);

    void setDocument(AssDocumentPtr document);
    // The notice in the current language.
    void setNoticeText(const QString& text);
    ApproximateSubtitlePreview* preview() const { return _preview; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChip();

    ApproximateSubtitlePreview* _preview;
    QLabel* _chip;
};

} // namespace lirenna
