/*
 * A modal dialog over the editor document's styles: a list to pick one, and controls to rename,
 * duplicate, delete (moving its lines to another style), save to or add from the personal style
 * library, and import from an .ass file. _chosen holds the picked name across rebuilds. The
 * controller's changed signal with the document flag calls refresh, which rebuilds the list and
 * the library combo and then calls chosenChanged. chosenChanged syncs the name field, the move-to
 * list and the enabled states, ending in validateName. Actions set _chosen before calling the
 * controller so that refresh lands on the style they produced.
 */
#include "features/style_editor/style_manager_dialog.h"

#include "common/dialog_frame.h"
#include "editor/editor_controller.h"
#include "editor/editor_services.h"
#include "editor/style_library.h"
#include "editor/style_management.h"
#include "features/style_editor/flow_layout.h"
#include "l10n/locale_controller.h"
#include "state/scope.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lirenna {

namespace {

// Looks up a message by its Latin-1 key, with optional named placeholder values.
QString text(const AppLocalizations& l10n, const char* key, const QHash<QString, QVariant>& values = {})
{
    return l10n.message(QString::fromLatin1(key), values);
}

QLabel* sectionLabel(const QString& label, QWidget* parent)
{
    auto* l = new QLabel(label, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    return l;
}

} // namespace

// Every child widget is created in the initializer list with this as parent, so the dialog owns
// them. The body only lays them out, names and connects them, then calls refresh once to fill
// everything.
StyleManagerDialog::StyleManagerDialog(Scope& scope, const QString& style, QWidget* parent)
    : QDialog(parent)
    , _scope(scope)
    , _editor(scope.read(editorControllerProvider))
    , _l10n(scope.read(appLocalizationsProvider))
    , _chosen(style)
    , _list(new QListWidget(this))
    , _name(new QLineEdit(this))
    , _rename(new QPushButton(this))
    , _reason(new QLabel(this))
    , _duplicate(new QPushButton(this))
    , _saveToLibrary(new QPushButton(this))
    , _moveTo(new QComboBox(this))
    , _delete(new QPushButton(this))
    , _importFile(new QPushButton(this))
    , _library(new QComboBox(this))
    , _addFromLibrary(new QPushButton(this))
    , _message(new QLabel(this))
{
    const AppLocalizations& t = *_l10n;
    setObjectName(QStringLiteral("style-manager"));
    setWindowTitle(text(t, "manageStyles"));
    setModal(true);
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addWidget(DialogFrame::title(text(t, "manageStyles"), this, DialogFrame::TitleStyle::compact));

    _list->setObjectName(QStringLiteral("style-manager-list"));
    _list->setAccessibleName(text(t, "manageStyles"));
    _list->setMinimumHeight(120);
    // Skips the empty text the list reports when it has no current item; refresh blocks the list's
    // signals, so only the user's picks reach here.
    connect(_list, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (!name.isEmpty()) {
            _chosen = name;
            chosenChanged();
        }
    });
    column->addWidget(_list, 1);

    // Rename.
    auto* nameRow = new QHBoxLayout;
    _name->setObjectName(QStringLiteral("style-manager-name"));
    _name->setPlaceholderText(t.styleNameHint());
    _name->setAccessibleName(t.styleNameHint());
    // Checking on every keystroke keeps the Rename button and the warning in step with what is
    // typed; Enter in the field renames too.
    connect(_name, &QLineEdit::textChanged, this, &StyleManagerDialog::validateName);
    connect(_name, &QLineEdit::returnPressed, this, &StyleManagerDialog::renameChosen);
    nameRow->addWidget(_name, 1);
    _rename->setObjectName(QStringLiteral("style-manager-rename"));
    _rename->setText(text(t, "styleRename"));
    // Like every button here it is not an auto default, so Enter in the name field reaches only
    // its returnPressed handler and does not also press a button.
    _rename->setAutoDefault(false);
    connect(_rename, &QPushButton::clicked, this, &StyleManagerDialog::renameChosen);
    nameRow->addWidget(_rename);
    column->addLayout(nameRow);
    _reason->setObjectName(QStringLiteral("style-manager-reason"));
    _reason->setWordWrap(true);
    _reason->setProperty("role", "warning");
    _reason->hide();
    column->addWidget(_reason);

    auto* copyRow = new FlowLayout;
    copyRow->setSpacings(6, 6);
    _duplicate->setObjectName(QStringLiteral("style-manager-duplicate"));
    _duplicate->setText(text(t, "styleDuplicate"));
    _duplicate->setAutoDefault(false);
    connect(_duplicate, &QPushButton::clicked, this, &StyleManagerDialog::duplicateChosen);
    copyRow->addWidget(_duplicate);
    _saveToLibrary->setObjectName(QStringLiteral("style-manager-save-library"));
    _saveToLibrary->setText(text(t, "styleSaveToLibrary"));
    _saveToLibrary->setAutoDefault(false);
    connect(_saveToLibrary, &QPushButton::clicked, this, &StyleManagerDialog::saveToLibrary);
    copyRow->addWidget(_saveToLibrary);
    column->addLayout(copyRow);

    // Delete, with where the lines go.
    auto* moveLabel = sectionLabel(text(t, "styleLinesMoveTo"), this);
    column->addWidget(moveLabel);
    auto* deleteRow = new QHBoxLayout;
    _moveTo->setObjectName(QStringLiteral("style-manager-move-to"));
    _moveTo->setAccessibleName(text(t, "styleLinesMoveTo"));
    _moveTo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _moveTo->setMinimumContentsLength(6);
    _moveTo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    moveLabel->setBuddy(_moveTo);
    deleteRow->addWidget(_moveTo, 1);
    _delete->setObjectName(QStringLiteral("style-manager-delete"));
    _delete->setText(t.delete_());
    _delete->setAutoDefault(false);
    connect(_delete, &QPushButton::clicked, this, &StyleManagerDialog::deleteChosen);
    deleteRow->addWidget(_delete);
    column->addLayout(deleteRow);

    // Adding styles: from another script, from the library.
    auto* libraryLabel = sectionLabel(text(t, "styleLibrary"), this);
    column->addWidget(libraryLabel);
    auto* libraryRow = new QHBoxLayout;
    _library->setObjectName(QStringLiteral("style-manager-library"));
    _library->setAccessibleName(text(t, "styleLibrary"));
    _library->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _library->setMinimumContentsLength(6);
    _library->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    libraryLabel->setBuddy(_library);
    libraryRow->addWidget(_library, 1);
    _addFromLibrary->setObjectName(QStringLiteral("style-manager-add-library"));
    _addFromLibrary->setText(text(t, "styleAddFromLibrary"));
    _addFromLibrary->setAutoDefault(false);
    connect(_addFromLibrary, &QPushButton::clicked, this, &StyleManagerDialog::addFromLibrary);
    libraryRow->addWidget(_addFromLibrary);
    column->addLayout(libraryRow);
    _importFile->setObjectName(QStringLiteral("style-manager-import-file"));
    _importFile->setText(text(t, "styleImportFromFile"));
    _importFile->setAutoDefault(false);
    connect(_importFile, &QPushButton::clicked, this, &StyleManagerDialog::importFromFile);
    auto* importRow = new QHBoxLayout;
    importRow->addWidget(_importFile);
    importRow->addStretch(1);
    column->addLayout(importRow);

    _message->setObjectName(QStringLiteral("style-manager-message"));
    _message->setWordWrap(true);
    _message->setProperty("role", "hint");
    _message->hide();
    column->addWidget(_message);

    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(t.close(), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("style-manager-close"));
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // Only document changes matter here; other editor changes leave the styles as they are.
    connect(_editor.get(), &EditorController::changed, this, [this](EditorChanges what) {
        if (what.testFlag(EditorChange::document)) {
            refresh();
        }
    });
    refresh();
}

QString StyleManagerDialog::current() const
{
    return _chosen;
}

void StyleManagerDialog::refresh()
{
    // Rebuilds everything from the current document and library. If the chosen style is not in the
    // document, the first style takes its place, or an empty name when the document has no styles.
    const AssDocument& document = *_editor->state().document;
    const QStringList names = document.styles.keys();
    if (!names.contains(_chosen)) {
        _chosen = names.isEmpty() ? QString() : names.first();
    }
    {
        // Blocking the list's signals keeps clear and addItems from firing currentTextChanged and
        // overwriting _chosen. indexOf gives -1 for a missing name, which leaves no row current.
        const QSignalBlocker block(_list);
        _list->clear();
        _list->addItems(names);
        _list->setCurrentRow(static_cast<int>(names.indexOf(_chosen)));
    }
    // A fresh StyleLibrary is asked for its styles on each refresh.
    const QList<AssStylePtr> library = StyleLibrary().styles();
    {
        const QSignalBlocker block(_library);
        // The library pick survives the rebuild when its name is still listed; otherwise
        // findText's -1 becomes 0, the first entry. The placeholder text is set only while the
        // library is empty.
        const QString kept = _library->currentText();
        _library->clear();
        for (const AssStylePtr& style : library) {
            _library->addItem(style->name);
        }
        _library->setPlaceholderText(library.isEmpty() ? text(*_l10n, "styleLibraryEmpty") : QString());
        _library->setCurrentIndex(std::max(0, _library->findText(kept)));
    }
    _library->setEnabled(!library.isEmpty());
    _addFromLibrary->setEnabled(!library.isEmpty());
    chosenChanged();
}

void StyleManagerDialog::chosenChanged()
{
    const AssDocument& document = *_editor->state().document;
    const bool has = document.styles.contains(_chosen);
    {
        // Blocked so filling in the name does not run validateName before the move-to list and
        // buttons are updated; it is called at the end instead.
        const QSignalBlocker block(_name);
        _name->setText(_chosen);
    }
    // The delete target can be any style but the chosen one. The previous target is kept while it
    // is still offered, else the first is taken.
    QStringList others = document.styles.keys();
    others.removeAll(_chosen);
    const QString kept = _moveTo->currentText();
    _moveTo->clear();
    _moveTo->addItems(others);
    _moveTo->setCurrentIndex(others.contains(kept) ? static_cast<int>(others.indexOf(kept)) : 0);
    for (QWidget* w : std::initializer_list<QWidget*>{_name, _duplicate, _saveToLibrary}) {
        w->setEnabled(has);
    }
    // Deleting needs somewhere for the lines to go, so the only remaining style cannot be deleted.
    _moveTo->setEnabled(has && !others.isEmpty());
    _delete->setEnabled(has && !others.isEmpty());
    validateName();
}

void StyleManagerDialog::validateName()
{
    const AssDocument& document = *_editor->state().document;
    const QString typed = _name->text().trimmed();
    // The unchanged name counts as no problem, so the chosen style's own name is never reported as
    // taken. Only the comma and taken problems show a reason; any other problem from checkName
    // just keeps Rename disabled.
    const auto problem =
        typed == _chosen ? StyleManagement::NameProblem::none : StyleManagement::checkName(document, typed);
    _reason->setVisible(problem == StyleManagement::NameProblem::comma
                        || problem == StyleManagement::NameProblem::taken);
    _reason->setText(problem == StyleManagement::NameProblem::comma ? _l10n->styleNameNoComma()
                                                                    : text(*_l10n, "styleNameTaken"));
    // Rename needs a chosen style that exists and a valid name that differs from the current one.
    _rename->setEnabled(document.styles.contains(_chosen) && problem == StyleManagement::NameProblem::none
                        && typed != _chosen);
}

void StyleManagerDialog::renameChosen()
{
    const QString to = _name->text().trimmed();
    // Enter in the field bypasses the button, so the button's enabled state gates both paths.
    if (!_rename->isEnabled()) {
        return;
    }
    const QString from = _chosen;
    _chosen = to; // the list keeps the renamed style chosen
    // On failure the old name is put back and refresh is run directly, so the list and field show
    // the style as it still is.
    if (!_editor->renameStyle(from, to)) {
        _chosen = from;
        refresh();
    }
}

void StyleManagerDialog::duplicateChosen()
{
    // An empty name means no copy was made and nothing changes; otherwise the copy becomes the
    // chosen style.
    const QString copy = _editor->duplicateStyle(_chosen);
    if (!copy.isEmpty()) {
        _chosen = copy;
        refresh();
    }
}

void StyleManagerDialog::deleteChosen()
{
    // The move target becomes the chosen style before deleting, so the list lands on where the
    // lines went; a failed delete puts the old choice back.
    const QString to = _moveTo->currentText();
    const QString from = _chosen;
    _chosen = to;
    if (!_editor->deleteStyle(from, to)) {
        _chosen = from;
        refresh();
    }
}

void StyleManagerDialog::importFromFile()
{
    const auto services = _scope.read(editorServicesProvider);
    // Without a dialogs service there is no way to ask for a file, so the import does nothing.
    if (!services->dialogs) {
        return;
    }
    const std::optional<QString> path = services->dialogs->openFile(
        text(*_l10n, "styleImportFromFile"), FileFilter{_l10n->filterAssSubtitles(), {QStringLiteral("*.ass")}});
    // No path means the file dialog was closed without a choice.
    if (!path) {
        return;
    }
    const QList<AssStylePtr> styles = stylesOfAssFile(*path);
    // A false result is reported as nothing imported; a success clears any earlier message.
    if (!_editor->importStyles(styles)) {
        say(text(*_l10n, "stylesNothingImported"));
        return;
    }
    say(QString());
}

void StyleManagerDialog::addFromLibrary()
{
    // Finds the style by its shown name in a freshly listed library. The name is chosen before the
    // import so refresh selects it; if the style is not in the document afterwards, refresh falls
    // back to the first style. When no library entry has that name, nothing happens.
    const QString name = _library->currentText();
    for (const AssStylePtr& style : StyleLibrary().styles()) {
        if (style->name == name) {
            _chosen = name;
            if (!_editor->importStyles({style})) {
                say(text(*_l10n, "stylesNothingImported"));
            }
            refresh();
            return;
        }
    }
}

void StyleManagerDialog::saveToLibrary()
{
    // value gives a null pointer when the chosen name is not in the document, as with an empty
    // document.
    const AssStylePtr style = _editor->state().document->styles.value(_chosen);
    if (!style) {
        return;
    }
    if (StyleLibrary().save(*style)) {
        say(text(*_l10n, "styleSavedToLibrary", {{QStringLiteral("name"), style->name}}));
    } else {
        say(text(*_l10n, "styleLibraryUnwritable"));
    }
    // Rebuilding lets the library combo list the style just saved.
    refresh();
}

void StyleManagerDialog::say(const QString& message)
{
    // An empty message hides the label rather than leaving a blank line.
    _message->setText(message);
    _message->setVisible(!message.isEmpty());
}

void showStyleManager(QWidget* parent, Scope& scope, const QString& style)
{
    // The dialog lives on the stack; exec blocks until it closes, and the dialog is destroyed on
    // return.
    StyleManagerDialog dialog(scope, style, parent);
    dialog.exec();
}

} // namespace lirenna
