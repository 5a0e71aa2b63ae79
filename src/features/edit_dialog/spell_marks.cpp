/*
 * Keeps the misspelt-word marks of one text field. refresh asks the current checker for ranges in
 * the field's text and stores each as a document selection, which moves with later edits until the
 * next check. A highlighter rule paints the part of each selection that falls in the block being
 * painted. Content changes schedule refresh through the scheduler; dictionary changes run it at
 * once; an event filter swaps the field's context menu for menuAt's.
 */
#include "features/edit_dialog/spell_marks.h"

#include "editor/editor_controller.h"
#include "features/edit_dialog/text_field_highlighter.h"
#include "history/scheduler.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "spell/spelling_controller.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace lirenna {

namespace {

// toRawText keeps one character per document position, and swapping paragraph separators for "\n"
// keeps that count, so checker offsets are document positions.
QString fieldText(const QPlainTextEdit* field)
{
    QString text = field->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

SpellMarks::SpellMarks(Scope& scope, QPlainTextEdit* field, TextFieldHighlighter* highlighter)
    : QObject(field)
    , _scope(scope)
    , _field(field)
    , _highlighter(highlighter)
{
    setObjectName(QStringLiteral("spell-marks"));
    // A highlighter made here is a child of this object, so it is deleted along with it.
    if (!_highlighter) {
        _highlighter = new TextFieldHighlighter(this);
        _highlighter->setDocument(field->document());
    }
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(0xFF, 0x52, 0x52));
    _rule = _highlighter->addRule([this, format](const QString&, const TextFieldHighlighter::Mark& mark) {
        // The highlighter may paint another field's document too.
        const QTextBlock block = _highlighter->paintingBlock();
        if (block.document() != _field->document()) {
            return;
        }
        const int from = block.position();
        for (const QTextCursor& c : std::as_const(_marks)) {
            // Example: a block at position 10 of length 6 covers 10 to 15; a selection from 12 to
            // 15 overlaps it and is marked at offset 2, length 3.
            if (c.selectionEnd() > from && c.selectionStart() < from + block.length()) {
                mark(c.selectionStart() - from, c.selectionEnd() - c.selectionStart(), format);
            }
        }
    });
    const auto editor = _scope.read(editorControllerProvider);
    const auto spelling = _scope.read(spellingProvider);
    // The checker's language is set from the script's language before the first refresh reads the
    // checker.
    spelling->useLanguage(editor->state().document->scriptInfo->language, editor->_uiLanguage());
    // Also when the dialog sets the text with the field's signals blocked.
    connect(field->document(), &QTextDocument::contentsChanged, this,
            [this] { _pending = _scope.read(schedulerProvider)->start(checkDelay, false, [this] { refresh(); }); });
    connect(spelling.get(), &SpellingController::changed, this, &SpellMarks::refresh);
    field->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The filter takes the ContextMenu event before the field sees it; DefaultContextMenu makes
    // the field receive that event at all.
    field->installEventFilter(this);
    refresh();
}

SpellMarks::~SpellMarks()
{
    // The highlighter is held by QPointer; once it has been deleted there is no rule left to
    // remove.
    if (_highlighter) {
        _highlighter->removeRule(_rule);
    }
}

QList<TextRange> SpellMarks::marks() const
{
    QList<TextRange> ranges;
    for (const QTextCursor& c : _marks) {
        // A mark whose text was all deleted has collapsed to an empty selection and is left out.
        if (c.hasSelection()) {
            ranges.append({c.selectionStart(), c.selectionEnd() - c.selectionStart()});
        }
    }
    return ranges;
}

void SpellMarks::refresh()
{
    _pending.reset();
    const SpellChecker* checker = _scope.read(spellingProvider)->checker();
    // With no checker nothing is found, so every mark is cleared.
    const QList<TextRange> found = checker ? checker->misspelt(fieldText(_field)) : QList<TextRange>();
    // Equal ranges skip rebuilding the cursors and the repaint.
    if (found == marks()) {
        return; // nothing to paint again
    }
    _marks.clear();
    for (const TextRange& r : found) {
        QTextCursor c(_field->document());
        c.setPosition(int(r.start));
        c.setPosition(int(r.start + r.length), QTextCursor::KeepAnchor);
        _marks.append(c);
    }
    // A shared highlighter may be painting another field's document by now, and is then left
    // alone.
    if (_highlighter && _highlighter->document() == _field->document()) {
        _highlighter->paintAgain();
    }
}

QMenu* SpellMarks::menuAt(const QPoint& pos)
{
    // The standard menu wants a point in the field's coordinates, so the viewport point is mapped
    // to its parent.
    QMenu* standard = _field->createStandardContextMenu(_field->viewport()->mapToParent(pos));
    standard->setObjectName(QStringLiteral("spell-menu"));
    const auto spelling = _scope.read(spellingProvider);
    SpellChecker* checker = spelling->checker();
    const auto l10n = _scope.read(appLocalizationsProvider);
    QList<QAction*> own;
    if (!checker) {
        auto* note = new QAction(
            l10n->message(QStringLiteral("spellNoDictionary"), {{QStringLiteral("language"), spelling->language()}}),
            standard);
        note->setObjectName(QStringLiteral("spell-no-dictionary"));
        note->setEnabled(false);
        own << note;
    } else {
        const int at = _field->cursorForPosition(pos).position();
        for (const TextRange& r : marks()) {
            // A click at a word's end still counts: for a word at 4 of length 5, positions 4 to 9
            // all hit it.
            if (at < r.start || at > r.start + r.length) {
                continue;
            }
            const QString word = fieldText(_field).mid(r.start, r.length);
            // The range is the one at menu time; the replacement rebuilds a cursor on it only when
            // the action fires.
            const auto replaceWith = [this, r](const QString& text) {
                QTextCursor c(_field->document());
                c.setPosition(int(r.start));
                c.setPosition(int(r.start + r.length), QTextCursor::KeepAnchor);
                c.insertText(text);
            };
            const QStringList suggestions = checker->suggestions(word).mid(0, 6);
            for (const QString& s : suggestions) {
                auto* a = new QAction(s, standard);
                a->setObjectName(QStringLiteral("spell-suggestion"));
                connect(a, &QAction::triggered, this, [replaceWith, s] { replaceWith(s); });
                own << a;
            }
            if (suggestions.isEmpty()) {
                auto* none = new QAction(l10n->message(QStringLiteral("spellNoSuggestions")), standard);
                none->setEnabled(false);
                own << none;
            }
            auto* add = new QAction(l10n->message(QStringLiteral("spellAddToDictionary")), standard);
            add->setObjectName(QStringLiteral("spell-add"));
            connect(add, &QAction::triggered, this, [spelling, word] {
                // The checker is read again when the action fires, so one removed in the meantime
                // is skipped.
                if (SpellChecker* c = spelling->checker()) {
                    c->addToPersonalList(word);
                    spelling->wordsChanged();
                }
            });
            auto* ignore = new QAction(l10n->message(QStringLiteral("spellIgnoreAll")), standard);
            ignore->setObjectName(QStringLiteral("spell-ignore"));
            connect(ignore, &QAction::triggered, this, [spelling, word] {
                if (SpellChecker* c = spelling->checker()) {
                    c->ignoreForSession(word);
                    spelling->wordsChanged();
                }
            });
            own << add << ignore;
            // Only the first mark under the click adds entries.
            break;
        }
    }
    if (!own.isEmpty()) {
        // The spelling entries and a separator go in front of the field's first entry; with no
        // entries of its own the standard menu is returned unchanged.
        QAction* first = standard->actions().value(0);
        standard->insertActions(first, own);
        standard->insertSeparator(first);
    }
    return standard;
}

bool SpellMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _field && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // The event's position is in field coordinates, while menuAt wants viewport coordinates.
        QMenu* menu = menuAt(_field->viewport()->mapFrom(_field, e->pos()));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
        // Returning true keeps the field from showing its own menu as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lirenna
