/*
 * Lists font families for a picker in three sections (imported, system, free) and paints each row.
 * FontListModel groups the registry's search results into section, family and scanning rows and
 * serves them through custom roles. Samples come from a FontSampleCache rendered with a
 * SubtitleEngine. A sample is requested when a row's SampleRole is read, retried with growing
 * delays, and announced through dataChanged. FontRowDelegate reads the roles to draw section
 * titles, a scanning spinner, and family cards with a current check mark, a delete bin for
 * imported fonts, script badges and the sample; it also answers clicks and tooltips on the bin and
 * badges. No sample is requested until both setCache and setEngine have been given non-null
 * values.
 */
#include "features/fonts/font_list_model.h"

#include "common/theme.h"
#include "features/fonts/font_sample_cache.h"
#include "l10n/app_localizations.h"
#include "preview/subtitle_engine.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

namespace lirenna {

namespace {

// With firstRetryMs doubling per retry, the waits are 250, 500, 1000, 2000 and 4000 ms. After the
// fifth failed retry the family is given up.
constexpr int maxRetries = 5;
constexpr int firstRetryMs = 250;
// Row heights returned by sizeHint for section and scanning rows.
constexpr int sectionHeight = 32;

// The side a row's text starts from. Absolute: a painter on a right-to-left view
// would otherwise mirror the alignment a second time.
Qt::Alignment startAlignment(bool rtl)
{
    // AlignAbsolute makes AlignLeft mean left even in a right-to-left layout.
    return Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
}

// True when text holds letters of a script whose letters join (Arabic and its kin).
bool joinsLetters(const QString& text)
{
    // Stops at the first character of a listed script. Empty text gives false.
    for (const QChar c : text) {
        switch (c.script()) {
        case QChar::Script_Arabic:
        case QChar::Script_Syriac:
        case QChar::Script_Nko:
        case QChar::Script_Mongolian:
        case QChar::Script_Mandaic:
        case QChar::Script_Adlam:
            return true;
        default:
            break;
        }
    }
    return false;
}
constexpr int scanningHeight = 34;

} // namespace

// Two-letter badge text. A value outside the switch yields an empty string.
QString scriptBadge(FontScript script)
{
    switch (script) {
    case FontScript::tr:
        return QStringLiteral("TR");
    case FontScript::ru:
        return QStringLiteral("RU");
    case FontScript::el:
        return QStringLiteral("EL");
    case FontScript::ar:
        return QStringLiteral("AR");
    case FontScript::ja:
        return QStringLiteral("JA");
    case FontScript::zh:
        return QStringLiteral("ZH");
    }
    return {};
}

// Localized script name, used in badge tooltips and the accessible description.
QString scriptName(const AppLocalizations& l10n, FontScript script)
{
    switch (script) {
    case FontScript::tr:
        return l10n.scriptTurkish();
    case FontScript::ru:
        return l10n.scriptCyrillic();
    case FontScript::el:
        return l10n.scriptGreek();
    case FontScript::ar:
        return l10n.scriptArabic();
    case FontScript::ja:
        return l10n.scriptJapanese();
    case FontScript::zh:
        return l10n.scriptChinese();
    }
    return {};
}

FontListModel::FontListModel(std::shared_ptr<const AppLocalizations> l10n, QObject* parent)
    : QAbstractListModel(parent)
    , _l10n(std::move(l10n))
{
}

FontListModel::~FontListModel() = default;

void FontListModel::setFamilies(const FontRegistry& registry, const QString& query, const QString& current)
{
    QList<FontFamilyInfo> imported, system, free;
    // The query is forwarded to registry.search. The results are split by source, each group
    // keeping its search order.
    for (const FontFamilyInfo& info : registry.search(query)) {
        switch (info.source) {
        case FontSource::imported:
            imported << info;
            break;
        case FontSource::system:
            system << info;
            break;
        case FontSource::bundled:
            free << info;
            break;
        }
    }
    QList<Row> rows;
    const auto section = [&](const QString& key, const QString& title, const QList<FontFamilyInfo>& families) {
        rows << Row{Kind::section, key, title, {}};
        for (const FontFamilyInfo& info : families) {
            rows << Row{Kind::family, info.family, {}, info};
        }
    };
    // No rows at all only when nothing matched and the scan is complete. While scanning, the
    // system section and its scanning row are kept even when the system list is empty.
    _noMatch = imported.isEmpty() && system.isEmpty() && free.isEmpty() && registry.complete;
    if (!_noMatch) {
        if (!imported.isEmpty()) {
            section(QStringLiteral("imported"), _l10n->fontSectionImported(), imported);
        }
        if (!system.isEmpty() || !registry.complete) {
            section(QStringLiteral("system"), _l10n->fontSectionSystem(), system);
            if (!registry.complete) {
                rows << Row{Kind::scanning, QStringLiteral("scanning"), _l10n->systemFontsScanning(), {}};
            }
        }
        if (!free.isEmpty()) {
            section(QStringLiteral("free"), _l10n->fontSectionFree(), free);
        }
    }
    beginResetModel();
    _rows = std::move(rows);
    // Trimmed here and compared case-insensitively in CurrentRole, so " arial " marks the family
    // "Arial" as current.
    _current = current.trimmed();
    _rowOfFamily.clear();
    // Maps each family key to its row. A family listed under two sources maps to the later row.
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows[i].kind == Kind::family) {
            _rowOfFamily.insert(_rows[i].key, i);
        }
    }
    endResetModel();
}

int FontListModel::rowOf(const QString& family) const
{
    // -1 when the family is not listed.
    return _rowOfFamily.value(family, -1);
}

int FontListModel::retries(const QString& family) const
{
    // 0 for a family never requested.
    return _loads.value(family).retries;
}

bool FontListModel::retryPending(const QString& family) const
{
    auto it = _loads.constFind(family);
    // True while a retry timer is waiting for that family.
    return it != _loads.cend() && it->retry != nullptr;
}

int FontListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

Qt::ItemFlags FontListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Only family rows can be selected. Sections and the scanning row stay enabled but
    // unselectable.
    return _rows[index.row()].kind == Kind::family ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

QVariant FontListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size()) {
        return {};
    }
    const Row& row = _rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (row.kind == Kind::section) {
            // Section titles are shown in capitals.
            return row.title.toUpper();
        }
        return row.kind == Kind::family ? row.key : row.title;
    case KindRole:
        return int(row.kind);
    // Stable object names for rows, e.g. key "free" gives "font-section-free".
    case ControlKeyRole:
        switch (row.kind) {
        case Kind::section:
            return QStringLiteral("font-section-") + row.key;
        case Kind::family:
            return QStringLiteral("font-row-") + row.key;
        case Kind::scanning:
            return QStringLiteral("font-system-scanning");
        }
        return {};
    case FamilyRole:
        return row.kind == Kind::family ? row.key : QString();
    case CurrentRole:
        return row.kind == Kind::family && row.key.trimmed().compare(_current, Qt::CaseInsensitive) == 0;
    case DeletableRole:
        return row.kind == Kind::family && row.info.source == FontSource::imported;
    case ScriptsRole: {
        // Scripts go out as a list of ints so they fit in a QVariant. The delegate casts them back
        // to FontScript.
        QList<int> scripts;
        for (FontScript s : row.info.scripts()) {
            scripts << int(s);
        }
        return QVariant::fromValue(scripts);
    }
    case SampleRole: {
        if (row.kind != Kind::family || !_cache) {
            return {};
        }
        // The first read of a sample that is not cached yet starts a request. Since the view reads
        // data while painting, only visible rows ask.
        QImage image = _cache->peek(row.key);
        if (image.isNull()) {
            _request(row.key);
        }
        return image;
    }
    case Qt::AccessibleDescriptionRole: {
        QStringList names;
        for (FontScript s : row.info.scripts()) {
            names << scriptName(*_l10n, s);
        }
        return names.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

void FontListModel::setCache(std::shared_ptr<FontSampleCache> cache)
{
    // Setting the same cache again keeps the load state.
    if (cache == _cache) {
        return;
    }
    _cache = std::move(cache);
    // A new cache restarts every load. Answers from the old cache are rejected in _loaded by
    // comparing pointers.
    _resetLoads();
}

void FontListModel::setEngine(SubtitleEngine* engine)
{
    if (engine == _engine) {
        return;
    }
    disconnect(_statusConnection);
    _engine = engine;
    if (engine) {
        // Only the engine currently set reports status changes to the model.
        _statusConnection = connect(engine, &SubtitleEngine::statusChanged, this, &FontListModel::_engineStatus);
    }
    _resetLoads();
}

void FontListModel::_resetLoads()
{
    // Deletes any waiting retry timers and forgets loading, retry and gave-up state alike.
    for (Load& load : _loads) {
        delete load.retry;
    }
    _loads.clear();
    if (!_rows.isEmpty()) {
        // Marking every sample changed makes visible rows repaint, and so ask again.
        Q_EMIT dataChanged(index(0), index(int(_rows.size()) - 1), {SampleRole});
    }
}

void FontListModel::_engineStatus()
{
    // Only the change to ready matters. Other statuses leave the load state alone.
    if (!_engine || _engine->status() != EngineStatus::ready) {
        return;
    }
    // The engine is up: samples that did not come are asked for again.
    _resetLoads();
}

void FontListModel::_request(const QString& family) const
{
    if (!_cache || !_engine) {
        return;
    }
    Load& load = _loads[family];
    // At most one request per family at a time. Nothing is asked while a load is out, a retry is
    // waiting, or the family has been given up.
    if (load.loading || load.retry || load.gaveUp) {
        return;
    }
    load.loading = true;
    // data is const but must start loads, so the request runs on a non-const model.
    auto* self = const_cast<FontListModel*>(this);
    // The cache pointer travels with the answer so _loaded can tell a stale answer from a current
    // one.
    const FontSampleCache* cache = _cache.get();
    _cache->get(family, _engine, self, [self, family, cache](const QImage& image) {
        // Never change the model from inside a paint: answer right after it.
        QMetaObject::invokeMethod(
            self, [self, family, cache, image] { self->_loaded(family, image, cache); }, Qt::QueuedConnection);
    });
}

void FontListModel::_loaded(const QString& family, const QImage& image, const FontSampleCache* cache)
{
    if (cache != _cache.get()) {
        return; // an answer of a cache thrown away
    }
    Load& load = _loads[family];
    // On success the retry count resets and the row repaints with the image.
    load.loading = false;
    if (!image.isNull()) {
        load.retries = 0;
        _changedFamily(family);
        return;
    }
    // Retries stop early if the engine has failed. After giving up, only _resetLoads lets the
    // family ask again.
    if (load.retries < maxRetries && _engine && _engine->status() != EngineStatus::failed) {
        load.retry = new QTimer(this);
        load.retry->setSingleShot(true);
        // The wait doubles each time: retries 0 gives 250 ms, retries 3 gives 2000 ms.
        load.retry->setInterval(firstRetryMs << load.retries);
        connect(load.retry, &QTimer::timeout, this, [this, family] {
            Load& l = _loads[family];
            // deleteLater, because this runs inside the timer's own timeout signal.
            l.retry->deleteLater();
            l.retry = nullptr;
            l.retries++;
            // The retry is not requested here. The repaint reads SampleRole, which calls _request,
            // so off-screen families wait until they are scrolled into view.
            _changedFamily(family); // a visible row asks again when painted
        });
        load.retry->start();
        return;
    }
    load.gaveUp = true;
}

void FontListModel::_changedFamily(const QString& family)
{
    const int row = rowOf(family);
    // A family not in the list produces no signal.
    if (row >= 0) {
        Q_EMIT dataChanged(index(row), index(row), {SampleRole});
    }
}

// --- delegate ------------------------------------------------------------------

FontRowDelegate::FontRowDelegate(std::shared_ptr<const AppLocalizations> l10n, QObject* parent)
    : QStyledItemDelegate(parent)
    , _l10n(std::move(l10n))
{
}

QSize FontRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = FontListModel::Kind(index.data(FontListModel::KindRole).toInt());
    const int h = kind == FontListModel::Kind::family ? familyHeight
        : kind == FontListModel::Kind::section        ? sectionHeight
                                                      : scanningHeight;
    // Falls back to a width of 400 when the option has no width yet.
    return {option.rect.width() > 0 ? option.rect.width() : 400, h};
}

// A deleteWidth square at the row's end, inset 8 px and centred vertically. In a right-to-left
// view it sits on the left.
QRect FontRowDelegate::deleteRect(const QStyleOptionViewItem& option)
{
    const QRect r = option.rect.adjusted(8, 0, -8, 0);
    const bool rtl = option.direction == Qt::RightToLeft;
    const int x = rtl ? r.left() : r.right() - deleteWidth + 1;
    return QRect(x, r.top() + (r.height() - deleteWidth) / 2, deleteWidth, deleteWidth);
}

QList<QPair<QRect, int>> FontRowDelegate::_badges(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QList<int> scripts = index.data(FontListModel::ScriptsRole).value<QList<int>>();
    QList<QPair<QRect, int>> out;
    if (scripts.isEmpty()) {
        return out;
    }
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool deletable = index.data(FontListModel::DeletableRole).toBool();
    const QRect r = option.rect.adjusted(8, 0, -8, 0);
    // The badge area ends where the delete mark begins (or at the row's end).
    const int end =
        deletable ? (rtl ? r.left() + deleteWidth + 4 : r.right() - deleteWidth - 4) : (rtl ? r.left() : r.right());
    const int bw = 24;
    const int bh = 16;
    const int gap = 3;
    // For instance, a badgesWidth of 51 gives (51 + 3) / (24 + 3) = 2 badges per line, so three
    // scripts take two lines. The max keeps at least one badge per line.
    const int perLine = std::max(1, (badgesWidth + gap) / (bw + gap));
    const int lines = int((scripts.size() + perLine - 1) / perLine);
    // The block of badge lines, lines·16 plus the gaps between them, is centred vertically in the
    // row.
    const int top = r.top() + (r.height() - (lines * bh + (lines - 1) * gap)) / 2;
    for (int i = 0; i < scripts.size(); ++i) {
        // Wrapped lines aligned to the end: the last badge of a line stands at the end.
        const int line = i / perLine;
        const int inLine = int(std::min<qsizetype>(perLine, scripts.size() - line * perLine));
        const int pos = i % perLine;
        const int fromEnd = inLine - 1 - pos;
        // Going left to right, the badge with fromEnd 0 has its right edge on end. Going right to
        // left, badges grow rightward from end. In both cases a line's first badge is the one
        // farthest from end.
        const int x = rtl ? end + fromEnd * (bw + gap) : end - (fromEnd + 1) * bw - fromEnd * gap + 1;
        out << qMakePair(QRect(x, top + line * (bh + gap), bw, bh), scripts[i]);
    }
    return out;
}

void FontRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = FontListModel::Kind(index.data(FontListModel::KindRole).toInt());
    const bool rtl = option.direction == Qt::RightToLeft;
    const QColor text = option.palette.color(QPalette::Text);
    QColor dim = text;
    dim.setAlpha(150);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(8, 0, -8, 0);
    if (kind == FontListModel::Kind::section) {
        const QString title = index.data().toString();
        QFont f = option.font;
        // Section titles are drawn at 85% size, bold, at the bottom of the row below an 8 px top
        // pad.
        f.setPointSizeF(f.pointSizeF() * 0.85);
        f.setBold(true);
        if (!joinsLetters(title)) {
            // Spaced capitals; spacing would pull the joined letters of a script such as Arabic apart.
            f.setLetterSpacing(QFont::PercentageSpacing, 108);
        }
        p->setFont(f);
        p->setPen(dim);
        p->drawText(r.adjusted(4, 8, -4, 0), Qt::AlignBottom | startAlignment(rtl), title);
        p->restore();
        return;
    }
    if (kind == FontListModel::Kind::scanning) {
        // A small spinner (a three-quarter circle) and the text.
        const QRect spin(rtl ? r.right() - 20 : r.left() + 4, r.top() + (r.height() - 16) / 2, 16, 16);
        p->setPen(QPen(QColor::fromRgba(AppTheme::accent), 2));
        // Angles are in sixteenths of a degree: the arc starts at 90° and spans 270°.
        p->drawArc(spin, 90 * 16, 270 * 16);
        p->setPen(dim);
        const QRect textRect = rtl ? r.adjusted(0, 0, -28, 0) : r.adjusted(28, 0, 0, 0);
        p->drawText(textRect, Qt::AlignVCenter | startAlignment(rtl), index.data().toString());
        p->restore();
        return;
    }

    const bool current = index.data(FontListModel::CurrentRole).toBool();
    const bool deletable = index.data(FontListModel::DeletableRole).toBool();
    const QRect card = option.rect.adjusted(4, 2, -4, -2);
    // The current tint takes precedence over the selected and hover backgrounds. The focus ring is
    // added only when the row is both focused and selected.
    if (current) {
        QColor tint = QColor::fromRgba(AppTheme::accent);
        tint.setAlpha(60);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawRoundedRect(card, 8, 8);
    } else if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        p->setPen(Qt::NoPen);
        p->setBrush(AppTheme::inkAt((option.state & QStyle::State_Selected) ? 30 : 14));
        p->drawRoundedRect(card, 8, 8);
    }
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected)) {
        p->setPen(QPen(QColor::fromRgba(AppTheme::accent), 1.5));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

    // start and end bound the sample. The check mark, the bin and the badges each take their width
    // from the appropriate side for the direction.
    int start = r.left();
    int end = r.right();
    if (current) {
        const QRect check(rtl ? end - 20 : start, r.top() + (r.height() - 20) / 2, 20, 20);
        p->setPen(
            QPen(QColor::fromRgba(AppTheme::accent).lighter(150), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath mark;
        mark.moveTo(check.left() + 4, check.center().y());
        mark.lineTo(check.left() + 8, check.bottom() - 5);
        mark.lineTo(check.right() - 3, check.top() + 5);
        p->drawPath(mark);
        if (rtl) {
            end -= 26;
        } else {
            start += 26;
        }
    }
    if (deletable) {
        const QRect del = deleteRect(option);
        // MouseOver covers the whole row, so the cursor position is mapped into the view to light
        // the bin only when the pointer is over it.
        const bool hover = (option.state & QStyle::State_MouseOver)
            && del.contains(option.widget ? option.widget->mapFromGlobal(QCursor::pos()) : QPoint());
        p->setPen(QPen(hover ? QColor::fromRgba(AppTheme::dangerHover) : dim, 1.6, Qt::SolidLine, Qt::RoundCap));
        // A waste bin: lid, handle and body.
        const QRectF b = QRectF(del).adjusted(9, 8, -9, -8);
        p->drawLine(QPointF(b.left() - 1, b.top() + 2), QPointF(b.right() + 1, b.top() + 2));
        p->drawLine(QPointF(b.center().x() - 2, b.top()), QPointF(b.center().x() + 2, b.top()));
        p->drawRoundedRect(QRectF(b.left() + 1, b.top() + 4, b.width() - 2, b.height() - 4), 1.5, 1.5);
        if (rtl) {
            start += deleteWidth + 4;
        } else {
            end -= deleteWidth + 4;
        }
    }
    const auto badges = _badges(option, index);
    QFont small = option.font;
    small.setPixelSize(10);
    small.setBold(true);
    p->setFont(small);
    for (const auto& [rect, script] : badges) {
        p->setPen(QPen(dim, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p->drawText(rect, Qt::AlignCenter, scriptBadge(FontScript(script)));
    }
    if (!badges.isEmpty()) {
        if (rtl) {
            start += badgesWidth + 8;
        } else {
            end -= badgesWidth + 8;
        }
    }

    // The sample: the name drawn in its own font, or the plain name until it comes.
    const QRect sampleArea(start, r.top() + (r.height() - sampleHeight) / 2, std::max(0, end - start), sampleHeight);
    const QImage image = index.data(FontListModel::SampleRole).value<QImage>();
    if (!image.isNull()) {
        // The sample is scaled from the cache's rendering height to sampleHeight, together with
        // the image's offset. It is right-aligned in right-to-left views and clipped to the sample
        // area.
        const double s = double(sampleHeight) / FontSampleCache::height;
        QRectF target(image.offset().x() * s, image.offset().y() * s, image.width() * s, image.height() * s);
        if (rtl) {
            target.moveRight(sampleArea.right() + 1);
        } else {
            target.translate(sampleArea.left(), 0);
        }
        target.translate(0, sampleArea.top());
        p->setClipRect(sampleArea);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(target, image);
        p->setClipping(false);
    } else {
        QFont f = option.font;
        f.setPixelSize(16);
        p->setFont(f);
        p->setPen(text);
        // Until the sample arrives, the plain family name is shown at 16 px and elided to fit.
        const QString name = QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, sampleArea.width());
        p->drawText(sampleArea, Qt::AlignVCenter | startAlignment(rtl), name);
    }
    p->restore();
}

bool FontRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    // A left-button release on the bin of an imported font asks for deletion and consumes the
    // event, so the row is not activated.
    if (event->type() == QEvent::MouseButtonRelease && index.data(FontListModel::DeletableRole).toBool()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && deleteRect(option).contains(mouse->position().toPoint())) {
            _deleteClick = true;
            Q_EMIT deleteRequested(index.data(FontListModel::FamilyRole).toString());
            return true;
        }
    }
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && index.data(FontListModel::DeletableRole).toBool()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Presses and double clicks on the bin are consumed, so they do not select or activate the
        // row.
        if (deleteRect(option).contains(mouse->position().toPoint())) {
            return true; // the press belongs to the delete mark, not to the row
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool FontRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        // Tooltips are checked in order: the bin, then a badge (its script's name), then the
        // family name.
        if (index.data(FontListModel::DeletableRole).toBool() && deleteRect(option).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), _l10n->delete_(), view);
            return true;
        }
        for (const auto& [rect, script] : _badges(option, index)) {
            if (rect.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), scriptName(*_l10n, FontScript(script)), view);
                return true;
            }
        }
        // The name as text: a symbol font draws its own name in symbols.
        const QString family = index.data(FontListModel::FamilyRole).toString();
        if (!family.isEmpty()) {
            QToolTip::showText(event->globalPos(), family, view);
            return true;
        }
        // Section and scanning rows have no family. The tooltip is hidden, and the event is still
        // consumed.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace lirenna
