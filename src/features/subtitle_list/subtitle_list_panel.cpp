/*
 * Builds the subtitle list panel: a header with the line count, the selected count and the add,
 * select-all and delete buttons, then a stack that shows either an empty-state page or the list
 * view over a SubtitleListModel. Gestures from the view become calls on the editor controller,
 * which is read from the scope each time it is used. Changes to the editor's document or
 * selection, to the fonts and to the reading settings come back through refresh and connectReading
 * into the model. retranslate sets every localized text and reinstalls the model's note formatter
 * and reading callbacks, so it runs in the constructor and on each LanguageChange.
 * deleteSelectedWithUndo pairs a deletion with a snack bar whose undo acts only while the document
 * is still the one the deletion produced.
 */
#include "features/subtitle_list/subtitle_list_panel.h"

#include "common/empty_state.h"
#include "common/icons.h"
#include "common/snack_bar.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "features/edit_dialog/show_subtitle_edit_dialog.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_view.h"
#include "fonts/fonts_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "reading/reading_controller.h"
#include "storage/preferences.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirenna {

namespace {

// An auto-raised 20-pixel icon button owned by parent; the caller still adds it to a layout and
// connects it.
QToolButton* headerButton(const QString& name, IconKind icon, QColor color, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(makeIcon(icon, color));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

SubtitleListPanel::SubtitleListPanel(Scope& scope, QWidget* parent) : QWidget(parent), _scope(scope)
{
    setObjectName(QStringLiteral("subtitle-list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 8, 8);
    header->setSpacing(6);
    _count = new QLabel(this);
    _count->setObjectName(QStringLiteral("subtitle-list-count"));
    _count->setProperty("role", "list-count");
    _selected = new QLabel(this);
    _selected->setObjectName(QStringLiteral("subtitle-list-selected"));
    _selected->setProperty("role", "list-selected");
    header->addWidget(_count);
    header->addWidget(_selected);
    header->addStretch(1);
    _add = headerButton(QStringLiteral("subtitle-list-add"), IconKind::add, QColor::fromRgba(AppTheme::ink), this);
    _selectAll = headerButton(QStringLiteral("subtitle-list-select-all"), IconKind::selectAll,
                              QColor::fromRgba(AppTheme::ink), this);
    _delete =
        headerButton(QStringLiteral("subtitle-list-delete"), IconKind::trash, QColor::fromRgba(AppTheme::danger), this);
    header->addWidget(_add);
    header->addWidget(_selectAll);
    header->addWidget(_delete);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", "divider");
    column->addWidget(divider);

    _stack = new QStackedWidget(this);
    _emptyAdd = new QPushButton(this);
    _emptyAdd->setObjectName(QStringLiteral("subtitle-list-empty-add"));
    _emptyAdd->setIcon(makeIcon(IconKind::add, QColor::fromRgba(AppTheme::ink)));
    _emptyAdd->setProperty("role", "primary");
    _emptyAdd->setCursor(Qt::PointingHandCursor);
    // The empty page carries _emptyAdd as its action; its title and message stay empty until
    // retranslate fills them.
    _empty = new EmptyState(QString(), QString(), _emptyAdd, this);
    _empty->setObjectName(QStringLiteral("subtitle-list-empty"));
    _model = new SubtitleListModel(this);
    _view = new SubtitleListView(this);
    _view->setModel(_model);
    // The stack holds the empty page and the list; refresh picks one of them by whether the
    // document has lines.
    _stack->addWidget(_empty);
    _stack->addWidget(_view);
    column->addWidget(_stack, 1);

    // The controller is read from the scope on each click rather than held, so every handler acts
    // on whatever controller the scope holds at that moment.
    auto controller = [this] { return _scope.read(editorControllerProvider); };
    connect(_add, &QToolButton::clicked, this, [controller] { controller()->addSubtitle(); });
    connect(_emptyAdd, &QPushButton::clicked, this, [controller] { controller()->addSubtitle(); });
    connect(_selectAll, &QToolButton::clicked, this, [controller] { controller()->selectAll(); });
    connect(_delete, &QToolButton::clicked, this, [this] { deleteSelectedWithUndo(this, _scope); });
    // showChosenLine runs after the toggle and checks the new selection, so toggling a line off
    // never moves the playhead.
    connect(_view, &SubtitleListView::toggleRequested, this, [this, controller](const QModelIndex& index) {
        controller()->select(index.data(SubtitleListModel::IdRole).toString(), true);
        showChosenLine(index);
    });
    connect(_view, &SubtitleListView::rangeRequested, this,
            [this, controller](const QModelIndex& anchor, const QModelIndex& index, bool add) {
        QStringList ids;
        // Covers every row between anchor and index inclusive, in either order: anchor 5 and index
        // 2 give rows 2, 3, 4 and 5.
        for (int row = std::min(anchor.row(), index.row()); row <= std::max(anchor.row(), index.row()); ++row) {
            ids << _model->index(row).data(SubtitleListModel::IdRole).toString();
        }
        controller()->selectLines(ids, add);
        showChosenLine(index);
    });
    connect(_view, &SubtitleListView::editRequested, this, [this](const QModelIndex& index) {
        // eventAt can return null, for example for a row that is gone; the dialog opens only for a
        // real event.
        if (AssEventPtr event = _model->eventAt(index.row())) {
            showSubtitleEditDialog(this, _scope, event);
        }
    });
    connect(_view, &SubtitleListView::reorderRequested, this,
            [controller](int from, int to) { controller()->reorderEvents(from, to); });

    // With CustomContextMenu the view emits customContextMenuRequested instead of showing a menu;
    // a right click on empty space is ignored, and a click on a row becomes lineMenuRequested at
    // the global point.
    _view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = _view->indexAt(pos);
        if (index.isValid()) {
            Q_EMIT lineMenuRequested(index.data(SubtitleListModel::IdRole).toString(),
                                     _view->viewport()->mapToGlobal(pos));
        }
    });

    const auto editor = _scope.read(editorControllerProvider);
    // A line reached from the keyboard comes into view.
    connect(editor.get(), &EditorController::lineRevealRequested, this, [this](const QString& id) {
        const int row = _model->rowOf(id);
        // rowOf gives a negative row for an id the model does not hold; nothing scrolls then.
        if (row >= 0) {
            _view->scrollTo(_model->index(row));
        }
    });
    connect(editor.get(), &EditorController::changed, this, [this](EditorChanges what) {
        // Only document and selection changes rebuild the list; other editor changes leave the
        // rows as they are.
        if (what.testAnyFlags(EditorChange::document | EditorChange::selection)) {
            refresh();
        }
    });
    const auto fonts = _scope.read(fontsProvider);
    connect(fonts.get(), &FontsController::changed, this, &SubtitleListPanel::refresh);
    const auto reading = _scope.read(readingProvider);
    // A change of the reading settings only reinstalls the callbacks, which makes the model
    // refresh every row's reading roles.
    connect(reading.get(), &ReadingController::changed, this, &SubtitleListPanel::connectReading);

    retranslate();
    refresh();
}

void SubtitleListPanel::connectReading()
{
    const auto reading = _scope.read(readingProvider);
    const auto l10n = _scope.read(appLocalizationsProvider);
    // The closures hold their own shared references to the reading controller and the
    // localizations, so they stay usable inside the model after this function returns.
    _model->setReading([reading](const AssEventList& events, qsizetype row) { return reading->resultAt(events, row); },
                       [reading, l10n](const ReadingResult& r) {
        return readingReasons(*l10n, r, reading->settings().profile());
    });
}

void SubtitleListPanel::refresh()
{
    const auto editor = _scope.read(editorControllerProvider);
    const EditorState& state = editor->state();
    const auto fonts = _scope.read(fontsProvider);
    const auto& events = state.document->events;
    // The model compares this state with its last one and reports only the rows that differ.
    _model->update(events, state.selectedIds, fonts->state().glyphs);
    const auto l10n = _scope.read(appLocalizationsProvider);
    _count->setText(l10n->subtitlesHeader(events.size()));
    _selected->setVisible(!state.selectedIds.isEmpty());
    _selected->setText(l10n->selectedCount(state.selectedIds.size()));
    _delete->setEnabled(!state.selectedIds.isEmpty());
    // The cast gives both branches of the conditional the same QWidget* type.
    _stack->setCurrentWidget(events.isEmpty() ? static_cast<QWidget*>(_empty) : _view);
}

void SubtitleListPanel::showChosenLine(const QModelIndex& index)
{
    const auto editor = _scope.read(editorControllerProvider);
    const EditorState& state = editor->state();
    // The preference counts as on while it is unset; during playback the playhead is never moved
    // by a choice in the list.
    if (state.isPlaying || !Preferences::getBool(QString::fromLatin1(playheadFollowsSelectionKey)).value_or(true)) {
        return;
    }
    const AssEventPtr event = _model->eventAt(index.row());
    // The playhead moves only when the chosen line ended up selected.
    if (event && state.selectedIds.contains(event->id)) {
        editor->setPlayhead(event->start);
    }
}

void SubtitleListPanel::setTopBar(QWidget* bar)
{
    // layout() is the column created in the constructor. removeWidget only takes the old bar out
    // of the layout; it is neither hidden nor deleted here.
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (_topBar) {
        column->removeWidget(_topBar);
    }
    _topBar = bar;
    // The bar goes directly above the stack, below the header and the divider.
    column->insertWidget(column->indexOf(_stack), bar);
}

void SubtitleListPanel::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    _add->setToolTip(l10n->addSubtitleTooltip());
    _add->setAccessibleName(l10n->addSubtitleTooltip());
    _selectAll->setToolTip(l10n->selectAll());
    _selectAll->setAccessibleName(l10n->selectAll());
    _delete->setAccessibleName(l10n->delete_());
    _emptyAdd->setText(l10n->addSubtitle());
    _empty->setTitle(l10n->noSubtitlesTitle());
    _empty->setMessage(l10n->noSubtitlesBody());
    // The empty-line text, the note formatter and the reading reasons all depend on the language,
    // so they are reinstalled on every language change.
    _model->setEmptyText(l10n->emptyText());
    _model->setNoteFormatter([l10n](const QString& glyphs) { return l10n->missingGlyphs(glyphs); });
    connectReading();
    _view->setAccessibleName(l10n->tabList());
    refresh();
}

void SubtitleListPanel::changeEvent(QEvent* event)
{
    // Retranslates before handing the event on to QWidget.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void deleteSelectedWithUndo(QWidget* context, Scope& scope)
{
    const auto controller = scope.read(editorControllerProvider);
    // The count is taken before the deletion, for the snack bar's message.
    const qsizetype count = controller->state().selectedIds.size();
    const AssDocumentPtr before = controller->state().document;
    controller->deleteSelected();
    const AssDocumentPtr deleted = controller->state().document;
    // Documents are compared by pointer: when deleteSelected produced no new document, for
    // instance with nothing selected, no snack bar appears.
    if (deleted == before) {
        return;
    }
    const auto l10n = scope.read(appLocalizationsProvider);
    // Both closures hold only a weak pointer, so neither the snack bar nor its handlers keep the
    // controller alive.
    std::weak_ptr<EditorController> weak = controller;
    SnackBar* bar = SnackBar::show(context, l10n->subtitlesDeleted(count),
                                   SnackBar::Action{l10n->undo(),
                                                    [weak, deleted] {
        // Undo takes back the deletion only: nothing may have changed since.
        if (auto c = weak.lock(); c && c->state().document == deleted) {
            // undo runs only while the document is still the one the deletion produced, so a later
            // edit can never be rolled back from here.
            c->undo();
        }
                                                    }},
                                   std::chrono::milliseconds(0));
    // The offer ends with the first other change of the document (an undo, an edit, a new line).
    QObject::connect(controller.get(), &EditorController::changed, bar, [bar, weak, deleted](EditorChanges what) {
        // The bar is the connection's context, so this handler goes away with the bar. The
        // deletion's own change was emitted before the connection existed, so the first call here
        // comes from a later change: an undo, an edit or a new line.
        const auto c = weak.lock();
        if (what.testFlag(EditorChange::document) && c && c->state().document != deleted) {
            bar->dismiss();
        }
    });
}

} // namespace lirenna
