/*
 * Runs find and replace over the subtitle lines and keeps the results in step with the document.
 * Every change of pattern, option or document calls refresh. refresh searches the document's
 * events into _results through FindResults, drops _current when it no longer matches, and lets
 * showCounts write the count, hand the marks to SubtitleListModel and enable the buttons. step
 * moves _current, starting from it or from the last selected row, and has the editor controller
 * show that line. replaceOne and replaceAll edit through the controller. _scopeIds freezes the
 * selection used by "selected lines only".
 */
#include "features/find/find_bar.h"

#include "common/icons.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirenna {

namespace {

// A flat (auto-raise) tool button with a pointing-hand cursor and an object name. The caller sets
// its icon or text.
QToolButton* barButton(const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// An unchecked check box with an object name. retranslate sets its label.
QCheckBox* option(const QString& name, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// Lays out three rows: find, replace, options. The controls are created without text, and
// retranslate fills it in at the end. The bar starts hidden.
FindBar::FindBar(Scope& scope, SubtitleListModel* model, QWidget* parent)
    : QWidget(parent)
    , _scope(scope)
    , _model(model)
{
    setObjectName(QStringLiteral("find-bar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 8, 6);
    column->setSpacing(4);

    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(4);
    _pattern = new QLineEdit(this);
    _pattern->setObjectName(QStringLiteral("find-pattern"));
    _pattern->setClearButtonEnabled(true);
    _count = new QLabel(this);
    _count->setObjectName(QStringLiteral("find-count"));
    _count->setProperty("role", "list-count");
    _previous = barButton(QStringLiteral("find-previous"), this);
    // The previous and next icons are drawn from the up and down arrow characters.
    _previous->setIcon(symbolIcon(QString(QChar(0x2191)), AppTheme::inkAt(230)));
    _next = barButton(QStringLiteral("find-next"), this);
    _next->setIcon(symbolIcon(QString(QChar(0x2193)), AppTheme::inkAt(230)));
    _close = barButton(QStringLiteral("find-close"), this);
    _close->setIcon(makeIcon(IconKind::close));
    findRow->addWidget(_pattern, 1);
    findRow->addWidget(_count);
    findRow->addWidget(_previous);
    findRow->addWidget(_next);
    findRow->addWidget(_close);
    column->addLayout(findRow);

    _replaceRow = new QWidget(this);
    auto* replaceRow = new QHBoxLayout(_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(4);
    _replacement = new QLineEdit(_replaceRow);
    _replacement->setObjectName(QStringLiteral("find-replacement"));
    _replaceOne = barButton(QStringLiteral("find-replace"), _replaceRow);
    _replaceOne->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _replaceAll = barButton(QStringLiteral("find-replace-all"), _replaceRow);
    _replaceAll->setToolButtonStyle(Qt::ToolButtonTextOnly);
    replaceRow->addWidget(_replacement, 1);
    replaceRow->addWidget(_replaceOne);
    replaceRow->addWidget(_replaceAll);
    column->addWidget(_replaceRow);

    auto* options = new QHBoxLayout;
    options->setSpacing(10);
    _matchCase = option(QStringLiteral("find-match-case"), this);
    _wholeWord = option(QStringLiteral("find-whole-word"), this);
    _regex = option(QStringLiteral("find-regex"), this);
    _inTags = option(QStringLiteral("find-in-tags"), this);
    _selectedOnly = option(QStringLiteral("find-selected-only"), this);
    for (QCheckBox* box : {_matchCase, _wholeWord, _regex, _inTags, _selectedOnly}) {
        options->addWidget(box);
    }
    options->addStretch(1);
    column->addLayout(options);

    // Escape closes the bar from any of its controls.
    auto* escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    // The shortcut fires only while the focus is inside the bar or one of its children.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(escape);
    connect(escape, &QAction::triggered, this, &FindBar::closeBar);

    // Any pattern change drops the current position, because its match index refers to the old
    // results.
    connect(_pattern, &QLineEdit::textChanged, this, [this] {
        _current.reset();
        refresh();
    });
    connect(_pattern, &QLineEdit::returnPressed, this,
            [this] { step(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier) ? -1 : 1); });
    connect(_replacement, &QLineEdit::returnPressed, this, &FindBar::replaceOne);
    // Screen readers toggle checkable controls without a click.
    for (QCheckBox* box : {_matchCase, _wholeWord, _regex, _inTags}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            _current.reset();
            refresh();
        });
    }
    connect(_selectedOnly, &QCheckBox::toggled, this, [this] {
        // The selection is captured before refresh, so the search covers the lines selected at the
        // moment of the toggle.
        captureScope();
        _current.reset();
        refresh();
    });
    connect(_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(_close, &QToolButton::clicked, this, &FindBar::closeBar);
    connect(_replaceOne, &QToolButton::clicked, this, &FindBar::replaceOne);
    connect(_replaceAll, &QToolButton::clicked, this, &FindBar::replaceAll);

    const auto controller = _scope.read(editorControllerProvider);
    connect(controller.get(), &EditorController::changed, this, [this](EditorChanges what) {
        // Only while the bar is shown. A hidden bar keeps stale results until open refreshes them
        // on the next opening.
        if (what.testFlag(EditorChange::document) && isVisibleTo(parentWidget())) {
            refresh();
        }
    });

    retranslate();
    hide();
}

// Builds a fresh TextSearch from the controls on each call. A bad regular expression shows up in
// its errorMessage, not as an exception.
TextSearch FindBar::search() const
{
    SearchOptions o;
    o.pattern = _pattern->text();
    o.caseSensitive = _matchCase->isChecked();
    o.wholeWord = _wholeWord->isChecked();
    o.regularExpression = _regex->isChecked();
    o.inTags = _inTags->isChecked();
    return TextSearch(std::move(o));
}

void FindBar::openFind()
{
    open(false);
}

void FindBar::openReplace()
{
    open(true);
}

void FindBar::open(bool replace)
{
    // isVisibleTo(parentWidget()) asks whether the bar itself is shown, whatever the visibility of
    // its ancestors.
    const bool wasOpen = isVisibleTo(parentWidget());
    _replaceRow->setVisible(replace);
    show();
    // The scope is captured and the search run only on first opening. Switching an open bar to
    // replace therefore keeps the current match and the captured selection.
    if (!wasOpen) {
        captureScope();
        refresh();
    }
    _pattern->setFocus(Qt::ShortcutFocusReason);
    // Typing after opening replaces the previous pattern.
    _pattern->selectAll();
}

void FindBar::closeBar()
{
    hide();
    _current.reset();
    // An empty list clears the marks in the subtitle list.
    _model->setFindMatches({});
}

void FindBar::findNext()
{
    step(1);
}

void FindBar::findPrevious()
{
    step(-1);
}

// An empty optional means all lines. Otherwise the ids are a copy of the selection, so later
// selection changes do not alter the scope.
void FindBar::captureScope()
{
    if (_selectedOnly->isChecked()) {
        _scopeIds = _scope.read(editorControllerProvider)->state().selectedIds;
    } else {
        _scopeIds.reset();
    }
}

void FindBar::refresh()
{
    const TextSearch s = search();
    std::optional<QSet<QString>> scope;
    if (_scopeIds) {
        // FindResults takes the scope as a set.
        scope = QSet<QString>(_scopeIds->cbegin(), _scopeIds->cend());
    }
    const auto controller = _scope.read(editorControllerProvider);
    _results = FindResults(controller->state().document->events, s, scope);
    // The current position is kept only if it is still among the new results.
    if (_current && !_results.contains(*_current)) {
        _current.reset();
    }
    showCounts();
}

// The count label has four states: a bad pattern (error and its 1-based position, so offset 0
// shows as 1), an empty pattern (blank), no matches, or "current of total". In the last state,
// current is 0 while no match is current.
void FindBar::showCounts()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    const TextSearch s = search();
    QString text;
    bool problem = false;
    if (!s.errorMessage().isEmpty()) {
        text = l10n->message(QStringLiteral("findBadPattern"),
                             {{QStringLiteral("error"), s.errorMessage()},
                              {QStringLiteral("position"), QString::number(s.errorOffset() + 1)}});
        problem = true;
    } else if (_pattern->text().isEmpty()) {
        text.clear();
    } else if (_results.isEmpty()) {
        text = l10n->message(QStringLiteral("findNoMatches"));
        problem = true;
    } else {
        text = l10n->message(QStringLiteral("findCount"),
                             {{QStringLiteral("current"), QString::number(_current ? _results.ordinal(*_current) : 0)},
                              {QStringLiteral("total"), QString::number(_results.total())}});
    }
    _count->setText(text);
    _count->setAccessibleName(text);
    // In the two problem states the text is coloured danger. The alpha byte is masked off and the
    // rest is written as six hex digits, padded with zeros.
    _count->setStyleSheet(
        problem ? QStringLiteral("color: #%1").arg(AppTheme::danger & 0xFFFFFF, 6, 16, QLatin1Char('0')) : QString());
    _pattern->setAccessibleDescription(text);

    QString currentId;
    std::optional<TextRange> currentRange;
    // The current match is looked up in the line's shown range, which is what the list marks.
    // replaceOne instead works in raw ranges of the event text.
    if (_current) {
        for (const LineMatches& line : _results.lines()) {
            if (line.id == _current->id) {
                currentId = line.id;
                currentRange = line.matches.at(_current->match).shown;
                break;
            }
        }
    }
    _model->setFindMatches(_results.shownRanges(), currentId, currentRange);
    const bool any = !_results.isEmpty();
    _previous->setEnabled(any);
    _next->setEnabled(any);
    _replaceOne->setEnabled(any);
    _replaceAll->setEnabled(any);
}

// Opening the bar keeps the replace row as it is. If the pattern is still empty afterwards, there
// is nothing to step to.
void FindBar::step(int direction)
{
    if (!isVisibleTo(parentWidget()) || _pattern->text().isEmpty()) {
        open(_replaceRow->isVisibleTo(this));
        if (_pattern->text().isEmpty()) {
            return;
        }
    }
    const auto controller = _scope.read(editorControllerProvider);
    // -1 when nothing is selected. Otherwise FindResults::step may start from the last selected
    // row when no match is current.
    qsizetype anchor = -1;
    const QStringList& selected = controller->state().selectedIds;
    if (!selected.isEmpty()) {
        anchor = _model->rowOf(selected.last());
    }
    const std::optional<FindPosition> next = _results.step(_current, direction, anchor);
    // No match to go to. Only the counts are redrawn.
    if (!next) {
        showCounts();
        return;
    }
    _current = next;
    showCounts();
    controller->showLine(next->id);
}

void FindBar::replaceOne()
{
    // The first press only finds a match. The press after that replaces it.
    if (!_current) {
        step(1);
        return;
    }
    const auto controller = _scope.read(editorControllerProvider);
    const AssEventPtr before = controller->eventById(_current->id);
    const TextSearch s = search();
    // The event may have been deleted, or its text changed so the match index no longer exists.
    // Either way nothing is replaced.
    if (!before) {
        return;
    }
    const QList<TextMatch> matches = s.matchesIn(before->text);
    if (_current->match >= matches.size()) {
        return;
    }
    const TextRange replaced = matches.at(_current->match).raw;
    const FindPosition at = *_current;
    controller->replaceMatch(s, at, _replacement->text());
    // On to the first match after the new text, so that a replacement that
    // matches again is not replaced twice.
    const AssEventPtr after = controller->eventById(at.id);
    // The end of the inserted text in the edited line. For example, a match at 10 of length 3
    // whose replacement lengthens the text by 2 gives end 15. The first match in that line's
    // results starting at 15 or later becomes current.
    const qsizetype end = replaced.start + replaced.length + (after ? after->text.size() - before->text.size() : 0);
    _current.reset();
    for (const LineMatches& line : _results.lines()) {
        if (line.id != at.id) {
            continue;
        }
        for (qsizetype k = 0; k < line.matches.size(); ++k) {
            if (line.matches.at(k).raw.start >= end) {
                _current = FindPosition{line.id, k};
                break;
            }
        }
        // No match after the new text in that line: step forward from the line's last match, which
        // gives the first match after the line.
        if (!_current) {
            _current = FindPosition{line.id, line.matches.size() - 1};
            _current = _results.step(_current, 1);
        }
    }
    // The line is not in the results at all. The step starts from that line's row instead.
    if (!_current) {
        // The line has no match left: the next one from that line on.
        _current = _results.step(std::nullopt, 1, _model->rowOf(at.id));
    }
    showCounts();
    if (_current) {
        controller->showLine(_current->id);
    }
}

void FindBar::replaceAll()
{
    _current.reset();
    // Limited to the captured lines when "selected only" is on. Afterwards a full refresh rebuilds
    // the results.
    _scope.read(editorControllerProvider)->replaceAll(search(), _replacement->text(), _scopeIds);
    refresh();
}

// Placeholders and tooltips double as accessible names. The method ends with showCounts because
// the count text is localized as well.
void FindBar::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    const auto text = [&l10n](const char* key) { return l10n->message(QString::fromLatin1(key)); };
    _pattern->setPlaceholderText(text("findPlaceholder"));
    _pattern->setAccessibleName(text("findPlaceholder"));
    _replacement->setPlaceholderText(text("replacePlaceholder"));
    _replacement->setAccessibleName(text("replacePlaceholder"));
    _matchCase->setText(text("findMatchCase"));
    _wholeWord->setText(text("findWholeWord"));
    _regex->setText(text("findRegex"));
    _inTags->setText(text("findInTags"));
    _selectedOnly->setText(text("findScopeSelected"));
    const auto tip = [](QToolButton* b, const QString& t) {
        b->setToolTip(t);
        b->setAccessibleName(t);
    };
    tip(_previous, text("findPrevious"));
    tip(_next, text("findNext"));
    tip(_close, text("findClose"));
    _replaceOne->setText(text("findReplaceOne"));
    _replaceAll->setText(text("findReplaceAll"));
    showCounts();
}

void FindBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

} // namespace lirenna
