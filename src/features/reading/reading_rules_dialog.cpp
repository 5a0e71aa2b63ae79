/*
 * Edits a working copy of the reading settings in a dialog. The constructor copies the reading
 * controller's settings into _settings and _work, builds the form and shows the profile that is in
 * force. The spin boxes hold the shown profile's limits, which reach _work only through
 * storeFields. For that reason, switching, adding and renaming store the fields first and then
 * show a profile by index. Add, rename and delete change _work.profiles and rebuild the combo box
 * before showing a profile. Save hands edited() to the controller, and Cancel leaves the
 * controller untouched.
 */
#include "features/reading/reading_rules_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "reading/reading_controller.h"
#include "state/scope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lirenna {

ReadingRulesDialog::ReadingRulesDialog(Scope& scope, QWidget* parent)
    : QDialog(parent)
    , _scope(scope)
    , _settings(scope.read(readingProvider)->settings())
    , _work(_settings)
{
    setObjectName(QStringLiteral("reading-rules-dialog"));
    const auto l10n = scope.read(appLocalizationsProvider);
    const ReadingProfile& profile = _settings.profile();
    // Finds the index of the profile in force. If no id matches, _shown stays 0, and with
    // duplicate ids the last match wins.
    for (qsizetype i = 0; i < _work.profiles.size(); ++i) {
        if (_work.profiles[i].id == profile.id) {
            _shown = int(i);
        }
    }

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    // Looks up a localized message by a Latin-1 key.
    auto text = [&](const char* key) { return l10n->message(QString::fromLatin1(key)); };
    // Gives a widget both an object name and an accessible name, and returns it so it can be
    // passed straight to addRow.
    auto named = [](QWidget* w, const char* name, const QString& label) {
        w->setObjectName(QString::fromLatin1(name));
        w->setAccessibleName(label);
        return w;
    };

    _choice = new QComboBox(this);
    form->addRow(text("readingProfileLabel"), named(_choice, "reading-profile", text("readingProfileLabel")));
    auto* manage = new QHBoxLayout;
    auto button = [&](const char* key, const char* name) {
        auto* b = new QPushButton(text(key), this);
        named(b, name, text(key));
        // Without this, Enter in a spin box could press a management button instead of the
        // dialog's default Save.
        b->setAutoDefault(false);
        manage->addWidget(b);
        return b;
    };
    QPushButton* add = button("readingProfileNew", "reading-profile-new");
    _rename = button("readingProfileRename", "reading-profile-rename");
    _delete = button("readingProfileDelete", "reading-profile-delete");
    manage->addStretch();
    // An empty label puts the management buttons under the combo box, in the field column.
    form->addRow(QString(), manage);
    connect(add, &QPushButton::clicked, this,
            [this] { askName(QString(), [this](const QString& name) { return addProfile(name); }); });
    connect(_rename, &QPushButton::clicked, this, [this] {
        // The shown profile's current id is offered as the starting text.
        askName(_work.profiles[_shown].id, [this](const QString& name) { return renameProfile(name); });
    });
    connect(_delete, &QPushButton::clicked, this, [this] { deleteProfile(); });

    _maxCps = new QDoubleSpinBox(this);
    _maxCps->setRange(1, 60);
    _maxCps->setDecimals(1);
    form->addRow(text("readingMaxCps"), named(_maxCps, "reading-max-cps", text("readingMaxCps")));
    _maxLine = new QSpinBox(this);
    _maxLine->setRange(1, 200);
    form->addRow(text("readingMaxLine"), named(_maxLine, "reading-max-line", text("readingMaxLine")));
    _minDuration = new QSpinBox(this);
    // The box holds Duration counts divided by 1000; storeFields and showProfile convert both
    // ways.
    _minDuration->setRange(0, 60'000);
    _minDuration->setSingleStep(100);
    form->addRow(text("readingMinDuration"), named(_minDuration, "reading-min-duration", text("readingMinDuration")));
    _minGap = new QSpinBox(this);
    _minGap->setRange(0, 10'000);
    _minGap->setSingleStep(10);
    form->addRow(text("readingMinGap"), named(_minGap, "reading-min-gap", text("readingMinGap")));

    auto box = [&](const char* key, const char* name, bool on) {
        auto* check = new QCheckBox(text(key), this);
        named(check, name, text(key));
        check->setChecked(on);
        column->addWidget(check);
        return check;
    };
    // The counting boxes start from the settings as a whole, not from a profile, so switching
    // profiles leaves them alone.
    _spaces = box("readingCountSpaces", "reading-count-spaces", _settings.counting.spaces);
    _punctuation = box("readingCountPunctuation", "reading-count-punctuation", _settings.counting.punctuation);
    _lineBreaks = box("readingCountLineBreaks", "reading-count-line-breaks", _settings.counting.lineBreaks);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(l10n->message(QStringLiteral("save")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("reading-rules-save"));
    QPushButton* cancel = buttons->addButton(l10n->message(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("reading-rules-cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ReadingRulesDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // Filling and showing run before the switch handler is connected, so the first setup stores no
    // fields.
    fillChoice();
    showProfile(_shown);
    connect(_choice, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 comes from clearing the combo box. Reselecting the shown index does nothing.
        if (index >= 0 && index != _shown) {
            // Saves the outgoing profile's fields before the new one replaces them in the boxes.
            storeFields();
            showProfile(index);
        }
    });
}

namespace {

// The two profiles with these fixed ids cannot be renamed or deleted.
bool delivered(const ReadingProfile& profile)
{
    return profile.id == u"relaxed" || profile.id == u"strict";
}

} // namespace

// Writes the boxes into _work.profiles[_shown], widening to qint64 before scaling; a box value of
// 250 becomes Duration{250000}.
void ReadingRulesDialog::storeFields()
{
    ReadingProfile& p = _work.profiles[_shown];
    p.maxCps = _maxCps->value();
    p.maxLineLength = _maxLine->value();
    p.minDuration = Duration{qint64(_minDuration->value()) * 1000};
    p.minGap = Duration{qint64(_minGap->value()) * 1000};
}

// Loads a profile into the boxes and makes it the shown one. Integer division truncates, so a
// Duration of 1500 shows as 1.
void ReadingRulesDialog::showProfile(int index)
{
    _shown = index;
    const ReadingProfile& p = _work.profiles[index];
    _maxCps->setValue(p.maxCps);
    _maxLine->setValue(p.maxLineLength);
    _minDuration->setValue(int(p.minDuration.count() / 1000));
    _minGap->setValue(int(p.minGap.count() / 1000));
    // Keeps the programmatic selection from reaching the switch handler.
    const QSignalBlocker quiet(_choice);
    _choice->setCurrentIndex(index);
    // The delivered profiles keep their names and cannot be removed, so both buttons are disabled
    // for them.
    _rename->setEnabled(!delivered(p));
    _delete->setEnabled(!delivered(p));
    const auto l10n = _scope.read(appLocalizationsProvider);
    setWindowTitle(l10n->message(QStringLiteral("readingRulesProfile"),
                                 {{QStringLiteral("profile"), readingProfileName(*l10n, p.id)}}));
}

// Items are added in _work.profiles order, so a combo index equals a profile index. Signals are
// blocked because clear() moves the index to -1.
void ReadingRulesDialog::fillChoice()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    const QSignalBlocker quiet(_choice);
    _choice->clear();
    for (const ReadingProfile& p : std::as_const(_work.profiles)) {
        _choice->addItem(readingProfileName(*l10n, p.id));
    }
}

// Compares case-insensitively against every profile's id and its displayed name, so "STRICT" is
// refused while a profile "strict" exists. An empty name is refused too.
bool ReadingRulesDialog::nameFree(const QString& name) const
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    for (const ReadingProfile& p : _work.profiles) {
        if (p.id.compare(name, Qt::CaseInsensitive) == 0
            || readingProfileName(*l10n, p.id).compare(name, Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    return !name.isEmpty();
}

// Stores the fields first so the copy carries unsaved edits of the shown profile. The copy goes to
// the end of the list and is shown.
bool ReadingRulesDialog::addProfile(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (!nameFree(trimmed)) {
        return false;
    }
    storeFields();
    ReadingProfile copy = _work.profiles[_shown];
    copy.id = trimmed;
    _work.profiles.append(copy);
    fillChoice();
    showProfile(int(_work.profiles.size() - 1));
    return true;
}

bool ReadingRulesDialog::renameProfile(const QString& name)
{
    const QString trimmed = name.trimmed();
    ReadingProfile& p = _work.profiles[_shown];
    // Keeping exactly the current id is allowed, because nameFree would otherwise find the profile
    // itself.
    if (delivered(p) || (trimmed != p.id && !nameFree(trimmed)) || trimmed.isEmpty()) {
        return false;
    }
    storeFields();
    // Keeps current pointing at the profile under its new id. p is still valid, since nothing
    // changes the list before this point.
    if (_work.current == p.id) {
        _work.current = trimmed;
    }
    p.id = trimmed;
    fillChoice();
    showProfile(_shown);
    return true;
}

bool ReadingRulesDialog::deleteProfile()
{
    // Refuses a delivered profile and the last remaining one. The removed profile's unsaved fields
    // are simply dropped, and the first profile is shown.
    if (delivered(_work.profiles[_shown]) || _work.profiles.size() < 2) {
        return false;
    }
    _work.profiles.removeAt(_shown);
    fillChoice();
    showProfile(0);
    return true;
}

// Each round opens a fresh modal input dialog, and cancelling returns without applying anything. A
// refused name stays in the field for the next round, and the label switches to the "taken"
// message.
void ReadingRulesDialog::askName(const QString& initial, const std::function<bool(const QString&)>& apply)
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    QString label = l10n->message(QStringLiteral("readingProfileName"));
    QString name = initial;
    for (;;) {
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("reading-profile-name"));
        ask.setWindowTitle(l10n->message(QStringLiteral("readingProfileLabel")));
        ask.setLabelText(label);
        ask.setTextValue(name);
        if (ask.exec() != QDialog::Accepted) {
            return;
        }
        name = ask.textValue();
        if (apply(name)) {
            return;
        }
        label = l10n->message(QStringLiteral("readingProfileNameTaken"));
    }
}

// Works on a copy of _work, so the const method can fold in the boxes' values without storing
// them.
ReadingSettings ReadingRulesDialog::edited() const
{
    ReadingSettings s = _work;
    ReadingProfile& p = s.profiles[_shown];
    p.maxCps = _maxCps->value();
    p.maxLineLength = _maxLine->value();
    p.minDuration = Duration{qint64(_minDuration->value()) * 1000};
    p.minGap = Duration{qint64(_minGap->value()) * 1000};
    // The profile chosen is the one in force.
    s.current = p.id;
    s.counting.spaces = _spaces->isChecked();
    s.counting.punctuation = _punctuation->isChecked();
    s.counting.lineBreaks = _lineBreaks->isChecked();
    return s;
}

void ReadingRulesDialog::save()
{
    // The edited settings go to the reading controller before the dialog closes as accepted.
    _scope.read(readingProvider)->setSettings(edited());
    accept();
}

} // namespace lirenna
