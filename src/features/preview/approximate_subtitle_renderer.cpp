/*
 * Draws an approximate preview of the subtitle line at the playhead using the toolkit's text
 * engine. ApproximateOverlay follows the playhead and holds the notice chip.
 * ApproximateSubtitlePreview picks the line live at the current time and its style.
 * ApproximateSubtitleRenderer parses the line's tags through a process-wide LRU cache, lays out
 * the text, places the box by alignment and margins, and paints the box, outline, shadow and fill
 * in that order. Layout is recomputed on every paint and every boxRect call, never stored.
 */
#include "features/preview/approximate_subtitle_renderer.h"

#include "common/playhead_value.h"

#include <QGlyphRun>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <list>
#include <unordered_map>

namespace lirenna {

namespace {

// Once 256 texts are cached, each new text evicts the least recently used one.
constexpr qsizetype kCacheCapacity = 256;
// This scales the font size to pixels: size 40 becomes lround(23.2) = 23 px, and never less than
// 1.
constexpr double kSizeFactor = 0.58;
// The space between the text and the box edge on each side; the box is the text size plus twice
// these.
constexpr double kPadX = 12;
constexpr double kPadY = 6;

// Most recently used at the front.
struct ParseCache {
    // The list holds use order and the map finds a text's node in it. Both must always hold the
    // same texts, and _cachedParse and _clearCache keep them in step.
    std::list<std::pair<QString, QList<TextSegment>>> order;
    std::unordered_map<QString, decltype(order)::iterator> index;
};

ParseCache& cache()
{
    static ParseCache c;
    return c;
}

QColor colorOf(Color c)
{
    return QColor::fromRgba(c.argb);
}

QFont fontFor(const TextSegment& s, const AssStyle& style)
{
    QFont font;
    // Roboto and then Arial are tried when the named family is not available.
    font.setFamilies({s.fontName.value_or(style.fontName), QStringLiteral("Roboto"), QStringLiteral("Arial")});
    font.setPixelSize(std::max(1, int(std::lround(s.fontSize.value_or(style.fontSize) * kSizeFactor))));
    // Tag values win. Without them, the style counts as bold or italic only when its field is -1.
    font.setBold(s.bold.value_or(style.bold == -1));
    font.setItalic(s.italic.value_or(style.italic == -1));
    return font;
}

// Column 0 left, 1 centre, 2 right; row 0 top, 1 middle, 2 bottom.
int columnOf(int alignment)
{
    // Numpad layout: 1, 4 and 7 are left; 3, 6 and 9 are right; 2, 5, 8 and any other value are
    // centred.
    switch (alignment) {
    case 1:
    case 4:
    case 7:
        return 0;
    case 3:
    case 6:
    case 9:
        return 2;
    default:
        return 1;
    }
}

int rowOf(int alignment)
{
    // 7 to 9 are top and 4 to 6 are middle; 1 to 3 and any other value are bottom.
    switch (alignment) {
    case 7:
    case 8:
    case 9:
        return 0;
    case 4:
    case 5:
    case 6:
        return 1;
    default:
        return 2;
    }
}

// starts[i] is where segments[i] begins in the layout's concatenated text. textSize is the widest
// final line by the total height of the lines.
struct Laid {
    std::unique_ptr<QTextLayout> layout;
    QList<TextSegment> segments;
    QList<int> starts;
    QSizeF textSize;
};

Laid layOut(const AssEvent& event, const AssStyle& style, double maxWidth)
{
    Laid l;
    l.segments = ApproximateSubtitleRenderer::_cachedParse(event.text);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const auto& s : l.segments) {
        // The offset is recorded before the segment's text is appended, so it is the segment's
        // first character.
        l.starts << int(text.size());
        QTextLayout::FormatRange r;
        r.start = int(text.size());
        r.length = int(s.text.size());
        r.format.setFont(fontFor(s, style));
        formats << r;
        text += s.text;
    }
    // LineSeparator breaks the line within one paragraph. It swaps one character for one, so
    // starts and format ranges stay valid.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    TextSegment none;
    // The base font is the style's with no tag overrides; each segment's format range overrides
    // it.
    l.layout = std::make_unique<QTextLayout>(text, fontFor(none, style));
    l.layout->setFormats(formats);
    QTextOption option(ApproximateSubtitleRenderer::_alignTextAlign(style.alignment));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    l.layout->setTextOption(option);
    const auto run = [&](double width) {
        double y = 0;
        double natural = 0;
        l.layout->beginLayout();
        for (QTextLine line = l.layout->createLine(); line.isValid(); line = l.layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            natural = std::max(natural, line.naturalTextWidth());
        }
        l.layout->endLayout();
        return QSizeF(natural, y);
    };
    // Example: with 600 available and a widest line of 312.4, the second pass lays every line at
    // 313. Centred or right-aligned lines then line up within the box rather than across the full
    // 600.
    const QSizeF first = run(std::max(1.0, maxWidth));
    // Again at the widest line's width, so the lines align within the box.
    l.textSize = run(std::max(1.0, std::ceil(first.width())));
    return l;
}

QPainterPath glyphPath(const QGlyphRun& run)
{
    QPainterPath path;
    const QRawFont font = run.rawFont();
    const auto glyphs = run.glyphIndexes();
    const auto positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Each glyph's outline is moved to its position in the run, giving one path for the whole
        // run to stroke.
        path.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i]));
    }
    return path;
}

} // namespace

ApproximateSubtitleRenderer::ApproximateSubtitleRenderer(QWidget* parent) : QWidget(parent)
{
    // Mouse events pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ApproximateSubtitleRenderer::setLine(AssEventPtr event, AssStylePtr style)
{
    // Only the pointers are compared. A new object repaints even with the same contents, and the
    // same object changed in place does not repaint.
    if (event == _event && style == _style) {
        return;
    }
    _event = std::move(event);
    _style = std::move(style);
    update();
}

QList<TextSegment> ApproximateSubtitleRenderer::_cachedParse(const QString& text)
{
    ParseCache& c = cache();
    if (auto it = c.index.find(text); it != c.index.end()) {
        // On a hit, splice moves the node to the front without copying, and the map's stored
        // iterator stays valid.
        c.order.splice(c.order.begin(), c.order, it->second);
        return it->second->second;
    }
    c.order.emplace_front(text, AssInlineParser::parse(text));
    c.index[text] = c.order.begin();
    // Eviction takes the least recently used entry from the back. Its map entry is erased first,
    // while the key can still be read from the node.
    if (qsizetype(c.order.size()) > kCacheCapacity) {
        c.index.erase(c.order.back().first);
        c.order.pop_back();
    }
    // The caller gets a copy, so later evictions cannot affect it.
    return c.order.front().second;
}

qsizetype ApproximateSubtitleRenderer::_cacheSize()
{
    return qsizetype(cache().order.size());
}

bool ApproximateSubtitleRenderer::_cacheContains(const QString& text)
{
    return cache().index.count(text) > 0;
}

void ApproximateSubtitleRenderer::_clearCache()
{
    cache().index.clear();
    cache().order.clear();
}

Qt::Alignment ApproximateSubtitleRenderer::_alignTextAlign(int alignment)
{
    switch (columnOf(alignment)) {
    case 0:
        // AlignAbsolute keeps left as left and right as right even in right-to-left text.
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case 2:
        return Qt::AlignRight | Qt::AlignAbsolute;
    default:
        return Qt::AlignHCenter;
    }
}

namespace {

QRectF outerRect(const QRectF& area, const AssEvent& e, const AssStyle& s)
{
    // Each inset is half the sum of the style's and the line's margins, e.g. 20 and 10 give 15.
    // The vertical margin applies at both top and bottom.
    const double left = (s.marginL + e.marginL) * 0.5;
    const double right = (s.marginR + e.marginR) * 0.5;
    const double vertical = (s.marginV + e.marginV) * 0.5;
    return area.adjusted(left, vertical, -right, -vertical);
}

QRectF placeBox(const QRectF& outer, const QSizeF& box, int alignment)
{
    // Centred and bottom are the defaults, which also apply to alignments outside 1 to 9.
    double x = outer.left() + (outer.width() - box.width()) / 2;
    if (columnOf(alignment) == 0) {
        x = outer.left();
    } else if (columnOf(alignment) == 2) {
        x = outer.right() - box.width();
    }
    double y = outer.bottom() - box.height();
    if (rowOf(alignment) == 0) {
        y = outer.top();
    } else if (rowOf(alignment) == 1) {
        y = outer.top() + (outer.height() - box.height()) / 2;
    }
    return QRectF(QPointF(x, y), box);
}

} // namespace

QRectF ApproximateSubtitleRenderer::boxRect() const
{
    if (!_event || !_style) {
        return {};
    }
    const QRectF outer = outerRect(rect(), *_event, *_style);
    // This repeats paintEvent's layout and placement, so the rect matches what is drawn. A line
    // that parses to no text gives an empty rect.
    const Laid l = layOut(*_event, *_style, outer.width() - 2 * kPadX);
    if (l.segments.isEmpty()) {
        return {};
    }
    return placeBox(outer, l.textSize + QSizeF(2 * kPadX, 2 * kPadY), _style->alignment);
}

void ApproximateSubtitleRenderer::paintEvent(QPaintEvent*)
{
    if (!_event || !_style) {
        return;
    }
    const AssStyle& style = *_style;
    const QRectF outer = outerRect(rect(), *_event, style);
    const Laid l = layOut(*_event, style, outer.width() - 2 * kPadX);
    if (l.segments.isEmpty()) {
        return;
    }
    const QRectF box = placeBox(outer, l.textSize + QSizeF(2 * kPadX, 2 * kPadY), style.alignment);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (style.borderStyle == BorderStyle::opaqueBox) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(style.outlineColour));
        p.drawRoundedRect(box, 6, 6);
    }
    const QPointF origin = box.topLeft() + QPointF(kPadX, kPadY);
    // Gathers a segment's glyph runs by its character range on every line, so a segment that wraps
    // gets drawn on each line it reaches.
    const auto forEachRun = [&](qsizetype segment, const std::function<void(const QGlyphRun&)>& f) {
        const int from = l.starts[segment];
        const int length = int(l.segments[segment].text.size());
        for (int i = 0; i < l.layout->lineCount(); ++i) {
            for (const QGlyphRun& run : l.layout->lineAt(i).glyphRuns(from, length)) {
                f(run);
            }
        }
    };

    // The outline is drawn only in outline style, and only when the style or some segment's tag
    // sets a positive width.
    const bool outlined = style.borderStyle == BorderStyle::outline
        && (style.outline > 0 || std::any_of(l.segments.begin(), l.segments.end(), [](const TextSegment& s) {
                              return s.border.value_or(0) > 0;
                          }));
    // Outline layer, under the fill.
    if (outlined) {
        for (qsizetype i = 0; i < l.segments.size(); ++i) {
            const TextSegment& s = l.segments[i];
            // A segment's border tag replaces the style's width; zero or less skips that segment.
            const double w = s.border.value_or(style.outline);
            if (w <= 0) {
                continue; // laid out in the same layout, so nothing shifts
            }
            // The tag colour wins over the style's. The stroke is 1.1 times the width (2 gives
            // 2.2) and is centred on the glyph edge.
            QPen pen(s.outline.value_or(colorOf(style.outlineColour)), w * 1.1, Qt::SolidLine, Qt::RoundCap,
                     Qt::RoundJoin);
            forEachRun(i, [&](const QGlyphRun& run) { p.strokePath(glyphPath(run).translated(origin), pen); });
        }
    }
    // Fill layer with its shadow.
    for (qsizetype i = 0; i < l.segments.size(); ++i) {
        const TextSegment& s = l.segments[i];
        const double depth = s.shadow.value_or(style.shadow);
        // The shadow goes before each segment's fill, offset by depth on both axes in the back
        // colour, and only in outline style.
        if (style.borderStyle == BorderStyle::outline && depth > 0) {
            p.setPen(s.back.value_or(colorOf(style.backColour)));
            forEachRun(i, [&](const QGlyphRun& run) { p.drawGlyphRun(origin + QPointF(depth, depth), run); });
        }
        // The fill lies over its shadow and over every segment's outline, because the outline
        // layer was finished first.
        p.setPen(s.primary.value_or(colorOf(style.primaryColour)));
        forEachRun(i, [&](const QGlyphRun& run) { p.drawGlyphRun(origin, run); });
    }
}

ApproximateSubtitlePreview::ApproximateSubtitlePreview(QWidget* parent)
    : QWidget(parent)
    , _line(new ApproximateSubtitleRenderer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It stays hidden until refresh finds a line for the current time.
    _line->hide();
}

void ApproximateSubtitlePreview::setDocument(AssDocumentPtr document)
{
    if (document == _document) {
        return;
    }
    _document = std::move(document);
    refresh();
}

void ApproximateSubtitlePreview::setTime(Duration time)
{
    if (time == _time) {
        return;
    }
    _time = time;
    refresh();
}

AssEventPtr ApproximateSubtitlePreview::lineAt(const AssDocument& document, Duration time)
{
    AssEventPtr best;
    for (const AssEventPtr& e : document.events) {
        // Both ends are inclusive. The strict > keeps the earlier event in document order when
        // starts are equal, so with a line ending at t and one starting at t, the later start
        // wins.
        if (e->start <= time && time <= e->end && (!best || e->start > best->start)) {
            best = e;
        }
    }
    return best;
}

AssEventPtr ApproximateSubtitlePreview::shownEvent() const
{
    // isVisibleTo(this) ignores whether the preview itself is shown, so the chosen line is
    // reported even while the whole preview is hidden.
    return _line->isVisibleTo(this) ? _line->event() : nullptr;
}

void ApproximateSubtitlePreview::refresh()
{
    const AssEventPtr event = _document ? lineAt(*_document, _time) : nullptr;
    if (!event) {
        _line->hide();
        return;
    }
    // A missing style falls back to "Default" and then to a default-constructed style, so every
    // found line has a style to draw with.
    AssStylePtr style = _document->styles.value(event->style);
    if (!style) {
        style = _document->styles.value(QStringLiteral("Default"));
    }
    if (!style) {
        style = std::make_shared<const AssStyle>();
    }
    _line->setLine(event, style);
    // Geometry is reapplied on each refresh, not only on resize, so the first show is sized too.
    _line->setGeometry(rect());
    _line->show();
}

void ApproximateSubtitlePreview::resizeEvent(QResizeEvent*)
{
    _line->setGeometry(rect());
}

ApproximateOverlay::ApproximateOverlay(const QString& noticeText, PlayheadValue& playhead, QWidget* parent)
    : QWidget(parent)
    , _preview(new ApproximateSubtitlePreview(this))
    , _chip(new QLabel(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _chip->setObjectName(QStringLiteral("preview-approximate-chip"));
    _chip->setText(noticeText);
    _chip->setAccessibleName(noticeText);
    _chip->setProperty("role", "approximate-chip");
    // The preview starts from the playhead's current value; later values arrive through changed.
    _preview->setTime(playhead.value());
    connect(&playhead, &PlayheadValue::changed, this, [this](Duration t) { _preview->setTime(t); });
}

void ApproximateOverlay::setNoticeText(const QString& text)
{
    _chip->setText(text);
    _chip->setAccessibleName(text);
    placeChip();
}

void ApproximateOverlay::setDocument(AssDocumentPtr document)
{
    _preview->setDocument(std::move(document));
}

void ApproximateOverlay::resizeEvent(QResizeEvent*)
{
    _preview->setGeometry(rect());
    placeChip();
}

void ApproximateOverlay::placeChip()
{
    // One line, cut with an ellipsis when the overlay is narrow.
    const int room = std::max(0, width() - 12);
    // The full notice lives in the accessible name and the visible text is only its elided form,
    // so each call elides from the full text again.
    const QString full = _chip->accessibleName();
    const int padding = 20;
    // Example: a width of 200 gives room 188, and the text is cut to fit 168. The chip is at most
    // 188 wide, leaving 6 on each side at (6, 6).
    _chip->setText(_chip->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, room - padding)));
    _chip->adjustSize();
    _chip->resize(std::min(_chip->width(), room), _chip->height());
    _chip->move(6, 6);
    // raise keeps the chip above the preview, which was created first.
    _chip->raise();
}

} // namespace lirenna
