#include "features/reading/reading_rules_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "reading/reading_controller.h"
#include "state/scope.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lirenna {

ReadingRulesDialog::ReadingRulesDialog(Scope& scope, QWidget* parent)
    : QDialog(parent)
    , _scope(scope)
    , _settings(scope.read(readingProvider)->settings())
{
    setObjectName(QStringLiteral("reading-rules-dialog"));
    const auto l10n = scope.read(appLocalizationsProvider);
    const ReadingProfile& profile = _settings.profile();
    setWindowTitle(l10n->message(QStringLiteral("readingRulesProfile"),
                                 {{QStringLiteral("profile"), readingProfileName(*l10n, profile.id)}}));

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    auto text = [&](const char* key) { return l10n->message(QString::fromLatin1(key)); };
    auto named = [](QWidget* w, const char* name, const QString& label) {
        w->setObjectName(QString::fromLatin1(name));
        w->setAccessibleName(label);
        return w;
    };

    _maxCps = new QDoubleSpinBox(this);
    _maxCps->setRange(1, 60);
    _maxCps->setDecimals(1);
    _maxCps->setValue(profile.maxCps);
    form->addRow(text("readingMaxCps"), named(_maxCps, "reading-max-cps", text("readingMaxCps")));
    _maxLine = new QSpinBox(this);
    _maxLine->setRange(1, 200);
    _maxLine->setValue(profile.maxLineLength);
    form->addRow(text("readingMaxLine"), named(_maxLine, "reading-max-line", text("readingMaxLine")));
    _minDuration = new QSpinBox(this);
    _minDuration->setRange(0, 60'000);
    _minDuration->setSingleStep(100);
    _minDuration->setValue(int(profile.minDuration.count() / 1000));
    form->addRow(text("readingMinDuration"), named(_minDuration, "reading-min-duration", text("readingMinDuration")));
    _minGap = new QSpinBox(this);
    _minGap->setRange(0, 10'000);
    _minGap->setSingleStep(10);
    _minGap->setValue(int(profile.minGap.count() / 1000));
    form->addRow(text("readingMinGap"), named(_minGap, "reading-min-gap", text("readingMinGap")));

    auto box = [&](const char* key, const char* name, bool on) {
        auto* check = new QCheckBox(text(key), this);
        named(check, name, text(key));
        check->setChecked(on);
        column->addWidget(check);
        return check;
    };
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
}

ReadingSettings ReadingRulesDialog::edited() const
{
    ReadingSettings s = _settings;
    for (ReadingProfile& p : s.profiles) {
        if (p.id == _settings.profile().id) {
            p.maxCps = _maxCps->value();
            p.maxLineLength = _maxLine->value();
            p.minDuration = Duration{qint64(_minDuration->value()) * 1000};
            p.minGap = Duration{qint64(_minGap->value()) * 1000};
        }
    }
    s.counting.spaces = _spaces->isChecked();
    s.counting.punctuation = _punctuation->isChecked();
    s.counting.lineBreaks = _lineBreaks->isChecked();
    return s;
}

void ReadingRulesDialog::save()
{
    _scope.read(readingProvider)->setSettings(edited());
    accept();
}

} // namespace lirenna
