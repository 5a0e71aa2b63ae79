/*
 * Presents the painted timeline to assistive technology as a slider whose children are the
 * overview strip and one item per built block, a selected block adding two grip items. Items keep
 * a guarded pointer to the view and ask it for names, states and rectangles on every query, so
 * they turn invalid once the view or their block is gone. Item interfaces are created on first
 * request, registered with QAccessible and cached by event id. A static registry maps each view to
 * its accessible object, so that notifyTimelineRebuilt can prune block items that left the canvas
 * and post a reorder event. The file ends with TimelineView's own queries that these items read.
 */
#include "features/timeline/timeline_accessible.h"

#include "features/timeline/timeline_view.h"
#include "l10n/app_localizations.h"

#include <QAccessible>
#include <QWindow>

#include <optional>

namespace lirenna {

namespace {

class TimelineViewAccessible;
// Filled in TimelineViewAccessible's constructor and emptied in its destructor, keyed by the raw
// view pointer.
QHash<const TimelineView*, TimelineViewAccessible*>& registry()
{
    static QHash<const TimelineView*, TimelineViewAccessible*> r;
    return r;
}

// A painted part of the view: the overview strip, a block or a grip.
class TimelineItem : public QAccessibleInterface {
public:
    TimelineItem(TimelineView* view, QAccessibleInterface* parent) : _view(view), _parent(parent) { }
    bool isValid() const override { return !_view.isNull(); }
    // Items have no QObject, which is why timelineItemKey recognises them by type instead of by
    // object name.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return _parent; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!_view) {
            return {};
        }
        const std::optional<QRectF> r = localRect();
        if (!r) {
            return {};
        }
        // Only the top-left corner is mapped to screen coordinates; the size stays as computed in
        // view coordinates.
        return QRect(_view->mapToGlobal(r->topLeft().toPoint()), r->size().toSize());
    }
    virtual std::optional<QRectF> localRect() const = 0;
    virtual QString key() const = 0;

protected:
    QPointer<TimelineView> _view;
    QAccessibleInterface* _parent;
};

class OverviewItem final : public TimelineItem {
public:
    using TimelineItem::TimelineItem;
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text t) const override
    {
        return _view && t == QAccessible::Name ? _view->l10n().timelineOverview() : QString();
    }
    std::optional<QRectF> localRect() const override
    {
        return _view ? std::optional(_view->overviewRect()) : std::nullopt;
    }
    QString key() const override { return QStringLiteral("timeline-overview"); }
};

class GripItem final : public TimelineItem {
public:
    GripItem(TimelineView* view, QAccessibleInterface* parent, QString id, SubtitleEdge edge)
        : TimelineItem(view, parent)
        , _id(std::move(id))
        , _edge(edge)
    {
    }
    // A grip is valid only while the view still reports a rectangle for that block's edge.
    bool isValid() const override { return _view && _view->gripRect(_id, _edge).has_value(); }
    QAccessible::Role role() const override { return QAccessible::Grip; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? key() : QString(); }
    std::optional<QRectF> localRect() const override { return _view ? _view->gripRect(_id, _edge) : std::nullopt; }
    QString key() const override
    {
        return _edge == SubtitleEdge::start ? QStringLiteral("resize-start") : QStringLiteral("resize-end");
    }

private:
    QString _id;
    SubtitleEdge _edge;
};

class BlockItem final : public TimelineItem, public QAccessibleActionInterface {
public:
    BlockItem(TimelineView* view, QAccessibleInterface* parent, QString id)
        : TimelineItem(view, parent)
        , _id(std::move(id))
    {
    }
    // Grip interfaces this block registered are unregistered with it.
    ~BlockItem() override
    {
        for (QAccessible::Id g : _grips) {
            if (g) {
                QAccessible::deleteAccessibleInterface(g);
            }
        }
    }
    bool isValid() const override { return _view && _view->blockRect(_id).has_value(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = _view && _view->isBlockSelected(_id);
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!_view) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return _view->blockName(_id);
        case QAccessible::Value:
            return _view->blockValue(_id);
        case QAccessible::Description:
            // The times first, as the list's rows give them, then what a tap does, then
            // the reading rules the line breaks.
            {
                const QString base = _view->blockTimes(_id) + QStringLiteral(" • ") + _view->l10n().timelineBlockHint();
                const QString reasons = _view->blockReadingReasons(_id);
                return reasons.isEmpty() ? base : base + QLatin1Char('\n') + reasons;
            }
        default:
            return {};
        }
    }
    // Two grips, start then end, and only while the block is selected and still on the canvas.
    int childCount() const override { return _view && _view->isBlockSelected(_id) && isValid() ? 2 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Each grip interface is created once, on first request, and reused by its id afterwards.
        QAccessible::Id& id = _grips[index];
        if (!id) {
            auto* grip = new GripItem(_view, const_cast<BlockItem*>(this), _id,
                                      index == 0 ? SubtitleEdge::start : SubtitleEdge::end);
            id = QAccessible::registerAccessibleInterface(grip);
        }
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < 2; ++i) {
            // Matches by interface pointer, so a grip that was never requested has no index.
            if (_grips[i] && QAccessible::accessibleInterface(_grips[i]) == child) {
                return i;
            }
        }
        return -1;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (_view && name == pressAction()) {
            // Pressing the block does what a tap on it does.
            _view->tapBlock(_id);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    std::optional<QRectF> localRect() const override { return _view ? _view->blockRect(_id) : std::nullopt; }
    QString key() const override { return QStringLiteral("timeline-block-") + _id; }
    const QString& id() const { return _id; }

private:
    QString _id;
    mutable QAccessible::Id _grips[2] = {0, 0};
};

class TimelineViewAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // The view's raw pointer is also kept in _key, since the registry entry must be removed after
    // the guarded pointer may have gone null.
    explicit TimelineViewAccessible(TimelineView* view)
        : QAccessibleWidget(view, QAccessible::Slider)
        , _view(view)
        , _key(view)
    {
        // Registers this object in the registry that notifyTimelineRebuilt reads.
        addControllingSignal(QStringLiteral("destroyed()"));
        registry().insert(view, this);
    }
    ~TimelineViewAccessible() override
    {
        registry().remove(_key);
        // Unregisters every cached child interface, overview included.
        clearChildren();
    }

    QString text(QAccessible::Text t) const override
    {
        if (!_view) {
            return {};
        }
        if (t == QAccessible::Name) {
            return _view->l10n().timelinePosition();
        }
        if (t == QAccessible::Value) {
            return _view->positionText();
        }
        return QAccessibleWidget::text(t);
    }
    // One overview item, then the blocks in builtBlockIds order.
    int childCount() const override { return _view ? 1 + static_cast<int>(_view->builtBlockIds().size()) : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (!_view || index < 0) {
            return nullptr;
        }
        // The overview is cached under the empty id, which no block uses, so prune never removes
        // it.
        if (index == 0) {
            return itemFor(QString(),
                           [this] { return new OverviewItem(_view, const_cast<TimelineViewAccessible*>(this)); });
        }
        const QStringList ids = _view->builtBlockIds();
        if (index - 1 >= ids.size()) {
            return nullptr;
        }
        const QString id = ids.at(index - 1);
        // Child n is block n - 1: with ids {a, b}, child 2 is b.
        return itemFor(id, [this, id] { return new BlockItem(_view, const_cast<TimelineViewAccessible*>(this), id); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!_view || !child) {
            return -1;
        }
        if (dynamic_cast<const OverviewItem*>(child)) {
            return 0;
        }
        if (const auto* block = dynamic_cast<const BlockItem*>(child)) {
            const qsizetype i = _view->builtBlockIds().indexOf(block->id());
            // A block that is no longer built has no index.
            return i < 0 ? -1 : static_cast<int>(i) + 1;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!_view) {
            return nullptr;
        }
        // Accessibility tools ask with screen coordinates; hitTest works in view coordinates.
        const QPointF local = _view->mapFromGlobal(QPoint(x, y));
        QString id;
        if (_view->hitTest(local, &id) != TimelineView::BlockPart::none) {
            // Any part of a block, body or grip, answers with the block's item.
            return child(static_cast<int>(_view->builtBlockIds().indexOf(id)) + 1);
        }
        return _view->overviewRect().contains(local) ? child(0) : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QStringList actionNames() const override
    {
        // Adds increase and decrease to the widget's own actions, so the position can be stepped
        // like a slider.
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& name) override
    {
        if (!_view) {
            return;
        }
        if (name == increaseAction()) {
            _view->stepPosition(1);
        } else if (name == decreaseAction()) {
            _view->stepPosition(-1);
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

    // The playhead in seconds.
    QVariant currentValue() const override { return _view ? seconds(_view->playhead()) : 0.0; }
    // Ignores writes; the position changes only through the step actions.
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return _view ? seconds(_view->inputs().length) : 0.0; }
    QVariant minimumValue() const override { return 0.0; }
    // One step is one major ruler step, so it grows as the view zooms out.
    QVariant minimumStepSize() const override { return _view ? seconds(rulerSteps(_view->pxPerSecond()).major) : 1.0; }

    // Forgets the items of blocks that are no longer on the canvas.
    void prune()
    {
        if (!_view) {
            return;
        }
        const QStringList ids = _view->builtBlockIds();
        for (auto it = _items.begin(); it != _items.end();) {
            // Keeps the overview's empty key and every block still built.
            if (!it.key().isEmpty() && !ids.contains(it.key())) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = _items.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    template <typename Make>
    QAccessibleInterface* itemFor(const QString& id, Make make) const
    {
        // Interfaces are created only for ids not yet cached; the cache is mutable because child
        // lookups are const.
        auto it = _items.find(id);
        if (it == _items.end()) {
            it = _items.insert(id, QAccessible::registerAccessibleInterface(make()));
        }
        return QAccessible::accessibleInterface(it.value());
    }
    void clearChildren()
    {
        for (QAccessible::Id id : std::as_const(_items)) {
            QAccessible::deleteAccessibleInterface(id);
        }
        _items.clear();
    }

    QPointer<TimelineView> _view;
    const TimelineView* _key;
    mutable QHash<QString, QAccessible::Id> _items; // by event id; the empty id is the overview
};

QAccessibleInterface* timelineFactory(const QString& className, QObject* object)
{
    // Only widgets of the timeline class get this interface; the factory returns null for every
    // other class.
    if (className == QLatin1String("lirenna::TimelineView") && object && object->isWidgetType()) {
        return new TimelineViewAccessible(static_cast<TimelineView*>(object));
    }
    return nullptr;
}

} // namespace

void installTimelineAccessibility()
{
    // The function-local static runs the installer once, so repeated calls never install the
    // factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(timelineFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyTimelineRebuilt(TimelineView* view)
{
    // Does nothing for a view whose accessible object does not exist yet.
    if (TimelineViewAccessible* a = registry().value(view)) {
        a->prune();
        // Reorder events are posted only while assistive technology is active.
        if (QAccessible::isActive()) {
            QAccessibleEvent ev(view, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&ev);
        }
    }
}

QString timelineItemKey(QAccessibleInterface* item)
{
    // Painted items give their fixed key; a widget interface falls back to its object's name.
    if (auto* t = dynamic_cast<TimelineItem*>(item)) {
        return t->key();
    }
    return item && item->object() ? item->object()->objectName() : QString();
}

// --- what screen readers and tooltips read of the view (TimelineView's queries) -----------

QString TimelineView::positionText(int direction) const
{
    // Clamps the playhead, moves direction major steps and clamps again: at 10 s with 5 s steps,
    // direction 1 reads 15 s, or the end if shorter.
    const Duration step = rulerSteps(pxPerSecond()).major;
    return formatTimelineTime(_clamp(_clamp(playhead()) + direction * step), usesHours(_inputs.length));
}

void TimelineView::stepPosition(int direction)
{
    const Duration step = rulerSteps(pxPerSecond()).major;
    if (_callbacks.onSeek) {
        // The same arithmetic as positionText, so the text for a direction names where the step
        // would land.
        _callbacks.onSeek(_clamp(_clamp(playhead()) + direction * step));
    }
}

QString TimelineView::blockName(const QString& id) const
{
    const TimelineBlock* b = _renderer.block(id);
    if (!b) {
        return {};
    }
    // An empty label gets the localized empty-subtitle name, so the block never goes unnamed.
    return b->label.isEmpty() ? _l10n->emptySubtitle() : b->label;
}

QString TimelineView::blockValue(const QString& id) const
{
    const TimelineBlock* b = _renderer.block(id);
    if (!b) {
        return {};
    }
    // Appends a space in every case, followed by the selected state only when the block is
    // selected.
    return _fmtShort(b->event->start) + QStringLiteral(" - ") + _fmtShort(b->event->end) + QLatin1Char(' ')
        + (b->selected ? _l10n->selectedState() : QString());
}

QString TimelineView::blockTimes(const QString& id) const
{
    const TimelineBlock* b = _renderer.block(id);
    return b ? _fmtShort(b->event->start) + QStringLiteral(" → ") + _fmtShort(b->event->end) : QString();
}

QString TimelineView::blockReadingReasons(const QString& id) const
{
    const TimelineBlock* b = _renderer.block(id);
    // Empty when the block is unknown, breaks no reading rule, or no reason formatter is set.
    if (!b || b->reading.worst() == ReadingLevel::ok || !_inputs.readingReasons) {
        return {};
    }
    return _inputs.readingReasons(b->reading);
}

} // namespace lirenna
