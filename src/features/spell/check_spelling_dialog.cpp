/*
 * Runs a spelling pass over the document's event lines in a dialog. The constructor sets the
 * language from the document and the interface and fills the dictionary list. It sets _startRow to
 * the row of the last selected event and calls advance. advance asks nextSpellingProblem for the
 * next problem from a row and position. Once nothing is left, it wraps round once to the rows
 * before _startRow. show stores the problem, updates the message, the highlighted line and the
 * suggestions, and enables the actions only while there is both a checker and a problem. Each
 * action ends with advance, from a position that depends on the action.
 */
#include "features/spell/check_spelling_dialog.h"

#include "editor/editor_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "spell/spelling_controller.h"
#include "storage/preferences.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirenna {

CheckSpellingDialog::CheckSpellingDialog(Scope& scope, QWidget* parent) : QDialog(parent), _scope(scope)
{
    setObjectName(QStringLiteral("check-spelling-dialog"));
    auto* column = new QVBoxLayout(this);
    _dictionary = new QComboBox(this);
    _dictionary->setObjectName(QStringLiteral("spell-dictionary"));
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("spell-message"));
    _message->setWordWrap(true);
    _line = new QLabel(this);
    _line->setObjectName(QStringLiteral("spell-line"));
    _line->setWordWrap(true);
    _line->setTextFormat(Qt::RichText);
    _replacement = new QLineEdit(this);
    _replacement->setObjectName(QStringLiteral("spell-replacement"));
    _suggestions = new QListWidget(this);
    _suggestions->setObjectName(QStringLiteral("spell-suggestions"));
    column->addWidget(_dictionary);
    column->addWidget(_message);
    column->addWidget(_line);
    column->addWidget(_replacement);
    column->addWidget(_suggestions, 1);
    auto* buttons = new QHBoxLayout;
    // Labels are set later in retranslate. autoDefault is off so Enter in the replacement field
    // presses no button.
    const auto button = [this, buttons](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    _change = button("spell-change");
    _skip = button("spell-skip");
    _ignore = button("spell-ignore-all");
    _add = button("spell-add");
    buttons->addStretch(1);
    _close = button("spell-close");
    column->addLayout(buttons);

    // Picking a suggestion copies it into the replacement field, which is what change() applies.
    connect(_suggestions, &QListWidget::currentTextChanged, _replacement, &QLineEdit::setText);
    // Activating a suggestion applies it at once.
    connect(_suggestions, &QListWidget::itemActivated, this, &CheckSpellingDialog::change);
    connect(_change, &QPushButton::clicked, this, &CheckSpellingDialog::change);
    connect(_skip, &QPushButton::clicked, this, [this] {
        if (_problem) {
            // Resumes right after the word; a word at 4 with length 5 resumes at 9.
            advance(_problem->row, _problem->range.start + _problem->range.length);
        }
    });
    const auto spelling = _scope.read(spellingProvider);
    connect(_ignore, &QPushButton::clicked, this, [this, spelling] {
        if (_problem && spelling->checker()) {
            spelling->checker()->ignoreForSession(_problem->word);
            // Tells the controller the word lists changed, then resumes from the word's own start.
            spelling->wordsChanged();
            advance(_problem->row, _problem->range.start);
        }
    });
    connect(_add, &QPushButton::clicked, this, [this, spelling] {
        if (_problem && spelling->checker()) {
            spelling->checker()->addToPersonalList(_problem->word);
            spelling->wordsChanged();
            advance(_problem->row, _problem->range.start);
        }
    });
    connect(_close, &QPushButton::clicked, this, &QDialog::accept);

    const auto editor = _scope.read(editorControllerProvider);
    // The language is set before the dictionary list is filled.
    spelling->useLanguage(editor->state().document->scriptInfo->language, editor->_uiLanguage());
    fillDictionaries();
    connect(_dictionary, &QComboBox::activated, this, [this, spelling] {
        spelling->choose(_dictionary->currentData().toString());
        _wrapped = false;
        // Searches again from the current problem, or from the start row, with the new dictionary.
        // Clearing _wrapped lets the pass wrap round again.
        advance(_problem ? _problem->row : _startRow, _problem ? _problem->range.start : 0);
    });

    // _startRow stays 0 when nothing is selected or the last selected id is not in the events.
    const QStringList& selected = editor->state().selectedIds;
    const AssEventList& events = editor->state().document->events;
    if (!selected.isEmpty()) {
        for (qsizetype r = 0; r < events.size(); ++r) {
            if (events.at(r)->id == selected.last()) {
                _startRow = r;
                break;
            }
        }
    }
    // Texts are set before the first problem is shown.
    retranslate();
    advance(_startRow, 0);
}

void CheckSpellingDialog::fillDictionaries()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    const auto spelling = _scope.read(spellingProvider);
    _dictionary->clear();
    // The first entry stands for automatic choice and carries an empty tag.
    _dictionary->addItem(l10n->message(QStringLiteral("spellDictionaryAuto")), QString());
    for (const SpellDictionary& d : spelling->available()) {
        _dictionary->addItem(d.tag, d.tag);
    }
    const QString chosen =
        Preferences::getString(QString::fromLatin1(SpellingController::languageKey)).value_or(QString());
    // A saved tag not in the list gives findData -1, which max turns into the automatic entry.
    _dictionary->setCurrentIndex(std::max(0, _dictionary->findData(chosen)));
}

void CheckSpellingDialog::advance(qsizetype row, qsizetype from)
{
    const auto editor = _scope.read(editorControllerProvider);
    const SpellChecker* checker = _scope.read(spellingProvider)->checker();
    // With no checker, show(std::nullopt) displays the no-dictionary message.
    if (!checker) {
        show(std::nullopt);
        return;
    }
    const AssEventList& events = editor->state().document->events;
    std::optional<SpellingProblem> found =
        nextSpellingProblem(events, *checker, row, from, _wrapped ? std::optional(_startRow) : std::nullopt);
    // When the start row is 0 the first search already covered every row, so there is nothing to
    // wrap to.
    if (!found && !_wrapped && _startRow > 0) {
        // Round to the lines before the one the pass started at.
        _wrapped = true;
        found = nextSpellingProblem(events, *checker, 0, 0, _startRow);
    }
    show(found);
}

void CheckSpellingDialog::show(const std::optional<SpellingProblem>& problem)
{
    _problem = problem;
    const auto l10n = _scope.read(appLocalizationsProvider);
    const auto spelling = _scope.read(spellingProvider);
    SpellChecker* checker = spelling->checker();
    _suggestions->clear();
    _replacement->clear();
    // Three states follow: no dictionary, pass finished, or a problem to show.
    if (!checker) {
        _message->setText(
            l10n->message(QStringLiteral("spellNoDictionary"), {{QStringLiteral("language"), spelling->language()}}));
        _line->clear();
    } else if (!problem) {
        _message->setText(l10n->message(QStringLiteral("spellDone")));
        _line->clear();
    } else {
        _message->setText(l10n->message(QStringLiteral("spellNotInDictionary")) + QStringLiteral(": ") + problem->word);
        const AssEventPtr event = _scope.read(editorControllerProvider)->eventById(problem->id);
        // An event that no longer exists leaves the line empty.
        const QString text = event ? event->text : QString();
        // Each part is HTML-escaped, so the line shows literally and only the word is bold and
        // underlined.
        _line->setText(text.left(problem->range.start).toHtmlEscaped() + QStringLiteral("<b><u>")
                       + problem->word.toHtmlEscaped() + QStringLiteral("</u></b>")
                       + text.mid(problem->range.start + problem->range.length).toHtmlEscaped());
        _suggestions->addItems(checker->suggestions(problem->word));
        if (_suggestions->count() > 0) {
            _suggestions->setCurrentRow(0);
        }
        // Brings the problem's line into view in the editor.
        _scope.read(editorControllerProvider)->showLine(problem->id);
    }
    const bool any = checker && problem;
    for (QWidget* w : std::initializer_list<QWidget*>{_change, _skip, _ignore, _add, _replacement, _suggestions}) {
        w->setEnabled(any);
    }
    // The accessible name follows the message, so assistive tools read the current state.
    _message->setAccessibleName(_message->text());
}

void CheckSpellingDialog::change()
{
    if (!_problem) {
        return;
    }
    const auto editor = _scope.read(editorControllerProvider);
    const AssEventPtr event = editor->eventById(_problem->id);
    const QString replacement = _replacement->text();
    // If the event is gone or its text no longer has the word at the recorded range, nothing is
    // replaced and the search runs again from that position.
    if (!event || event->text.mid(_problem->range.start, _problem->range.length) != _problem->word) {
        advance(_problem->row, _problem->range.start);
        return;
    }
    AssEvent::Changes c;
    c.text = QString(event->text).replace(_problem->range.start, _problem->range.length, replacement);
    // The update is labelled with the event id.
    editor->updateEvents({{event->id, event->copyWith(c)}}, QStringLiteral("spelling:") + event->id);
    // Resumes after the inserted text; "teh" at 4 replaced by "the" resumes at 7.
    advance(_problem->row, _problem->range.start + replacement.size());
}

// Sets every visible and accessible text from the current localizations.
void CheckSpellingDialog::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    const auto text = [&l10n](const char* key) { return l10n->message(QString::fromLatin1(key)); };
    setWindowTitle(text("checkSpellingTitle"));
    _dictionary->setAccessibleName(text("spellDictionary"));
    _dictionary->setToolTip(text("spellDictionary"));
    _change->setText(text("spellChange"));
    _skip->setText(text("spellSkip"));
    _ignore->setText(text("spellIgnoreAll"));
    _add->setText(text("spellAddToDictionary"));
    _close->setText(text("findClose"));
    _replacement->setAccessibleName(text("spellChange"));
    _suggestions->setAccessibleName(text("spellChange"));
}

} // namespace lirenna
