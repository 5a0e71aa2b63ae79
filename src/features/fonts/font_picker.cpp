/*
 * Builds and shows the font picker dialog: a search field above a stack holding either the family
 * list or a "no fonts" label. Typing sets the query and rebuilds the model from the fonts
 * controller's registry, and that controller's changed signal rebuilds it too, keeping the user's
 * row and scroll position. Clicking or activating a family row stores it in _chosen and accepts,
 * and showFontPicker passes it to its callback. The sample cache and engine are read from the
 * scope once, then followed through listeners that the destructor removes.
 */
#include "features/fonts/font_picker.h"

#include "common/responsive.h"
#include "common/theme.h"
#include "features/fonts/font_list_model.h"
#include "features/fonts/font_sample_cache.h"
#include "features/preview/preview_providers.h"
#include "fonts/fonts_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "state/scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirenna {

namespace {

// Wide-layout size: the width is fixed, and the height is 85% of the window, capped at
// wideMaxHeight.
constexpr int wideWidth = 560;
constexpr int wideMaxHeight = 680;

// The list view of the picker: Delete on an imported family asks to delete it.
class FontListView : public QListView {
public:
    FontListView(FontPicker* picker, QWidget* parent) : QListView(parent), _picker(picker) { }

protected:
    // Delete on a deletable row opens the confirmation through the picker's public _delete and
    // consumes the key; every other key keeps the default list navigation.
    void keyPressEvent(QKeyEvent* event) override
    {
        const QModelIndex index = currentIndex();
        if (event->key() == Qt::Key_Delete && index.data(FontListModel::DeletableRole).toBool()) {
            _picker->_delete(index.data(FontListModel::FamilyRole).toString());
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    FontPicker* _picker;
};

} // namespace

FontPicker::FontPicker(Scope& scope, const QString& currentFamily, QWidget* parent)
    : QDialog(parent)
    , _scope(scope)
    , _current(currentFamily)
{
    auto l10n = scope.read(appLocalizationsProvider);
    setObjectName(QStringLiteral("font-picker"));
    setWindowTitle(l10n->pickFont());
    setAccessibleName(l10n->pickFont());
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor::fromRgba(AppTheme::darkSurface));
    dark.setColor(QPalette::Base, QColor::fromRgba(AppTheme::darkSurface));
    setPalette(dark);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(l10n->pickFont(), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("font-picker-close"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(l10n->cancel());
    close->setAccessibleName(l10n->cancel());
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("font-search"));
    _search->setPlaceholderText(l10n->searchFonts());
    _search->setAccessibleName(l10n->searchFonts());
    _search->setClearButtonEnabled(true);
    connect(_search, &QLineEdit::textChanged, this, &FontPicker::_setQuery);
    column->addWidget(_search);

    _stack = new QStackedWidget(this);
    _model = new FontListModel(l10n, this);
    _view = new FontListView(this, _stack);
    _view->setObjectName(QStringLiteral("font-list"));
    _view->setAccessibleName(l10n->pickFont());
    _view->setModel(_model);
    // The delegate is parented to the view, so it lives exactly as long as the list it paints.
    auto* delegate = new FontRowDelegate(l10n, _view);
    _view->setItemDelegate(delegate);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setMouseTracking(true);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setSelectionMode(QAbstractItemView::SingleSelection);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setLayoutMode(QListView::Batched);
    _view->setBatchSize(200);
    connect(_view, &QListView::activated, this, &FontPicker::_activate);
    connect(_view, &QListView::clicked, this, [this, delegate](const QModelIndex& index) {
        // A click on a delete mark sets the delegate's flag, and takeDeleteClick also clears it,
        // so the next ordinary click activates its row again.
        if (!delegate->takeDeleteClick()) {
            _activate(index);
        }
    });
    connect(delegate, &FontRowDelegate::deleteRequested, this, &FontPicker::_delete);
    _noMatch = new QLabel(l10n->noFontsFound(), _stack);
    _noMatch->setObjectName(QStringLiteral("font-no-match"));
    _noMatch->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_view);
    _stack->addWidget(_noMatch);
    column->addWidget(_stack, 1);

    // Follow the fonts, the sample cache and the engine.
    connect(scope.read(fontsProvider).get(), &FontsController::changed, this, &FontPicker::_rebuild);
    // The model gets the current engine and cache right away; the listeners below only replace
    // them when the providers change, and their ids are kept for unlisten in the destructor.
    _model->setEngine(scope.read(subtitleEngineProvider).get());
    _model->setCache(scope.read(fontSampleCacheProvider));
    _cacheListener =
        scope.listen(fontSampleCacheProvider, [this] { _model->setCache(_scope.read(fontSampleCacheProvider)); });
    _engineListener =
        scope.listen(subtitleEngineProvider, [this] { _model->setEngine(_scope.read(subtitleEngineProvider).get()); });
    // Runs after the model is wired, with _scrollToCurrent still true, so the first list centres
    // on the family in use.
    _rebuild();
    _search->setFocus();
}

FontPicker::~FontPicker()
{
    _scope.unlisten(fontSampleCacheProvider, _cacheListener);
    _scope.unlisten(subtitleEngineProvider, _engineListener);
}

void FontPicker::_setQuery(const QString& query)
{
    _query = query;
    // A new query counts as a new list, so the rebuild centres the chosen row instead of restoring
    // the old scroll offset.
    _scrollToCurrent = true;
    _rebuild();
}

void FontPicker::_rebuild()
{
    const FontsState& fonts = _scope.read(fontsProvider)->state();
    // The focused family and scroll offset are read before setFamilies rebuilds the rows, since
    // the old index no longer refers to the same row afterwards.
    const QString currentKey = _view->currentIndex().data(FontListModel::FamilyRole).toString();
    const int scroll = _view->verticalScrollBar()->value();
    _model->setFamilies(fonts.registry, _query, _current);
    _stack->setCurrentWidget(_model->noMatch() ? static_cast<QWidget*>(_noMatch) : _view);
    // Keep the row the user stood on; otherwise start at the family in use.
    int row = _model->rowOf(currentKey);
    // The focused family may be filtered out or may not exist yet, so this linear scan falls back
    // to the row flagged as the family in use.
    if (row < 0) {
        for (int i = 0; i < _model->rowCount(); ++i) {
            if (_model->index(i).data(FontListModel::CurrentRole).toBool()) {
                row = i;
                break;
            }
        }
    }
    if (row >= 0) {
        _view->setCurrentIndex(_model->index(row));
        // Only a new list scrolls; a refresh of the fonts leaves the view where the user has it.
        if (_scrollToCurrent) {
            _view->scrollTo(_model->index(row), QAbstractItemView::PositionAtCenter);
        }
    }
    // A refresh caused by the fonts changing puts the scrollbar back to its old value, for example
    // 400 px stays 400 px even if rows were added above.
    if (!_scrollToCurrent) {
        _view->verticalScrollBar()->setValue(scroll);
    }
    // Reset so that only _setQuery or construction triggers centring.
    _scrollToCurrent = false;
}

void FontPicker::_activate(const QModelIndex& index)
{
    // Both the activated signal and the click handler lead here; once a family is chosen, later
    // calls do nothing, and section or scanning rows are never a choice.
    if (!_chosen.isEmpty() || index.data(FontListModel::KindRole).toInt() != int(FontListModel::Kind::family)) {
        return;
    }
    _chosen = index.data(FontListModel::FamilyRole).toString();
    accept();
}

void FontPicker::_delete(const QString& family)
{
    auto l10n = _scope.read(appLocalizationsProvider);
    auto* box = new QMessageBox(QMessageBox::Question, l10n->deleteFontTitle(), l10n->fontWillBeDeleted(family),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("font-delete-dialog"));
    // open() does not block, and WA_DeleteOnClose frees the box whichever button closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(l10n->cancel(), QMessageBox::RejectRole);
    QPushButton* remove = box->addButton(l10n->delete_(), QMessageBox::DestructiveRole);
    cancel->setObjectName(QStringLiteral("font-delete-cancel"));
    remove->setObjectName(QStringLiteral("font-delete-confirm"));
    // Cancel is both the default and the Escape button, so Enter or Escape never deletes.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QPointer<FontPicker> self(this);
    connect(remove, &QPushButton::clicked, this, [self, family] {
        // The QPointer skips the removal if the picker has been destroyed or hidden by the time
        // the user confirms.
        if (!self || !self->isVisible()) {
            return;
        }
        self->_scope.read(fontsProvider)->removeFamily(family);
    });
    box->open();
}

void showFontPicker(QWidget* context, Scope& scope, const QString& currentFamily,
                    std::function<void(const QString& family)> onChosen)
{
    // Without a context there is no window, and the wide branch is taken, so mapToGlobal below is
    // only reached with a window.
    QWidget* window = context ? context->window() : nullptr;
    auto* picker = new FontPicker(scope, currentFamily, window);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    const QSize area = window ? window->size() : QSize(1280, 800);
    if (!window || Responsive::isWide(window)) {
        // For example, a window 1000 px high gives min(850, 680) = 680; one 700 px high gives 595;
        // no window uses 800, giving 680.
        picker->resize(wideWidth, std::min(int(area.height() * 0.85), wideMaxHeight));
    } else {
        // A tall sheet docked to the bottom of the window.
        picker->setWindowFlag(Qt::FramelessWindowHint);
        // For example, a window 800 px high gives a sheet 720 px tall, placed at y = 80 in window
        // coordinates.
        const int h = int(area.height() * 0.9);
        picker->setFixedSize(area.width(), h);
        picker->move(window->mapToGlobal(QPoint(0, area.height() - h)));
    }
    // The lambda is tied to the picker, so it goes with the picker; an accept with an empty choice
    // calls nothing.
    QObject::connect(picker, &QDialog::accepted, picker, [picker, onChosen = std::move(onChosen)] {
        if (onChosen && !picker->chosenFamily().isEmpty()) {
            onChosen(picker->chosenFamily());
        }
    });
    picker->open();
}

} // namespace lirenna
