/*
 * Runs two modal timing dialogs. Each reads the editor and texts from the Scope, builds a form,
 * waits in exec(), and on Apply turns the choices into one editor call. The shift dialog calls
 * shiftTimes with a signed offset, a set of lines and a line part. The frame-rate dialog calls
 * scaleTimes with a ratio of two rates. Cancel or closing the dialog leaves the editor untouched.
 * Helpers build combo boxes and parse a rate in the current locale.
 */
#include "features/main_window/timing_dialogs.h"

#include "common/dialog_frame.h"
#include "editor/editor_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace lirenna {

namespace {

// The choice is read back by item index, never by text, since the texts are translated.
QComboBox* choices(const QString& name, const QStringList& texts, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(texts);
    return box;
}

// The frame rates people meet, as the field offers them.
QComboBox* rateField(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    for (const char* rate : {"23.976", "24", "25", "29.97", "30", "50", "59.94", "60"}) {
        // Each rate is shown in the current locale with up to five significant digits, so 23.976
        // reads "23.976", or "23,976" where the decimal separator is a comma. rateOf parses it
        // back with the same locale.
        box->addItem(QLocale().toString(QString::fromLatin1(rate).toDouble(), 'g', 5));
    }
    return box;
}

double rateOf(const QComboBox* box)
{
    bool ok = false;
    const double rate = QLocale().toDouble(box->currentText().trimmed(), &ok);
    // Unparsable, infinite, zero or negative text gives 0, which both callers treat as no valid
    // rate.
    return ok && std::isfinite(rate) && rate > 0 ? rate : 0;
}

} // namespace

void openShiftTimesDialog(QWidget* parent, Scope& scope)
{
    const auto editor = scope.read(editorControllerProvider);
    const auto l10n = scope.read(appLocalizationsProvider);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("shift-times-dialog"));
    dialog.setWindowTitle(l10n->message(QStringLiteral("shiftTimesTitle")));
    auto* column = DialogFrame::column(&dialog);
    column->addWidget(DialogFrame::title(dialog.windowTitle(), &dialog));
    auto* form = new QFormLayout;
    auto* amount = new QDoubleSpinBox(&dialog);
    amount->setObjectName(QStringLiteral("shift-amount"));
    // The same range holds whether the unit is seconds or frames.
    amount->setRange(0, 360000);
    amount->setDecimals(3);
    amount->setValue(1);
    // This is empty when the video's frame times are unknown. The Frames item is then disabled,
    // and the offset is computed in seconds.
    const std::optional<Duration> frame = editor->meanFrameDuration();
    auto* unit =
        choices(QStringLiteral("shift-unit"),
                {l10n->message(QStringLiteral("unitSeconds")), l10n->message(QStringLiteral("unitFrames"))}, &dialog);
    if (!frame) {
        // UserRole - 1 is the flags role of the combo box's standard item model, so storing false
        // disables the Frames item.
        unit->setItemData(1, false, Qt::UserRole - 1); // frames need the video's frame times
    }
    QObject::connect(unit, &QComboBox::currentIndexChanged, amount,
                     [amount](int index) { amount->setDecimals(index == 1 ? 0 : 3); });
    auto* direction = choices(
        QStringLiteral("shift-direction"),
        {l10n->message(QStringLiteral("directionLater")), l10n->message(QStringLiteral("directionEarlier"))}, &dialog);
    auto* part =
        choices(QStringLiteral("shift-part"),
                {l10n->message(QStringLiteral("shiftPartBoth")), l10n->message(QStringLiteral("shiftPartStart")),
                 l10n->message(QStringLiteral("shiftPartEnd"))},
                &dialog);
    auto* lines =
        choices(QStringLiteral("shift-scope"),
                {l10n->message(QStringLiteral("shiftScopeSelected")), l10n->message(QStringLiteral("shiftScopeToEnd")),
                 l10n->message(QStringLiteral("shiftScopeAll"))},
                &dialog);
    // With nothing selected, only "all lines" applies, so it is preset and the two selection-based
    // entries are disabled.
    if (editor->state().selectedIds.isEmpty()) {
        lines->setCurrentIndex(2);
        lines->setItemData(0, false, Qt::UserRole - 1);
        lines->setItemData(1, false, Qt::UserRole - 1);
    }
    form->addRow(l10n->message(QStringLiteral("shiftAmount")), amount);
    form->addRow(QString(), unit);
    form->addRow(QString(), direction);
    form->addRow(l10n->message(QStringLiteral("shiftPartLabel")), part);
    form->addRow(l10n->message(QStringLiteral("shiftScopeLabel")), lines);
    column->addLayout(form);
    auto* cancel = DialogFrame::button(l10n->cancel(), QStringLiteral("shift-cancel"), &dialog);
    auto* apply =
        DialogFrame::button(l10n->message(QStringLiteral("apply")), QStringLiteral("shift-apply"), &dialog, true);
    column->addLayout(DialogFrame::buttonRow({cancel, apply}));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(apply, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // For frames, the rounded count is multiplied by the mean frame's Duration count, e.g. 3
    // frames with a count of 41708 give 125124. For seconds, the value is scaled by a million,
    // e.g. 1.5 gives 1500000. Checking frame again means a missing frame duration always falls
    // back to seconds.
    Duration offset = unit->currentIndex() == 1 && frame
        ? Duration(qint64(std::llround(amount->value())) * frame->count())
        : Duration(std::llround(amount->value() * 1e6));
    if (direction->currentIndex() == 1) {
        offset = -offset;
    }
    // These arrays follow the combo boxes' item order. Reordering either side changes which part
    // or which lines get shifted.
    const LinePart parts[] = {LinePart::whole, LinePart::start, LinePart::end};
    using ShiftScope = EditorController::ShiftScope;
    const ShiftScope scopes[] = {ShiftScope::selected, ShiftScope::selectedToEnd, ShiftScope::all};
    editor->shiftTimes(offset, scopes[lines->currentIndex()], parts[part->currentIndex()]);
}

void openFrameRateDialog(QWidget* parent, Scope& scope)
{
    const auto editor = scope.read(editorControllerProvider);
    const auto l10n = scope.read(appLocalizationsProvider);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frame-rate-dialog"));
    dialog.setWindowTitle(l10n->message(QStringLiteral("changeFrameRateTitle")));
    auto* column = DialogFrame::column(&dialog);
    column->addWidget(DialogFrame::title(dialog.windowTitle(), &dialog));
    auto* form = new QFormLayout;
    auto* from = rateField(QStringLiteral("frame-rate-from"), &dialog);
    auto* to = rateField(QStringLiteral("frame-rate-to"), &dialog);
    from->setCurrentIndex(0);
    // The defaults are the first and third listed rates, 23.976 and 25.
    to->setCurrentIndex(2);
    form->addRow(l10n->message(QStringLiteral("frameRateFrom")), from);
    form->addRow(l10n->message(QStringLiteral("frameRateTo")), to);
    column->addLayout(form);
    auto* cancel = DialogFrame::button(l10n->cancel(), QStringLiteral("frame-rate-cancel"), &dialog);
    auto* apply =
        DialogFrame::button(l10n->message(QStringLiteral("apply")), QStringLiteral("frame-rate-apply"), &dialog, true);
    column->addLayout(DialogFrame::buttonRow({cancel, apply}));
    // This runs on every edit of either field, so Apply stays disabled while either rate does not
    // parse as positive. The preset rates leave Apply enabled at the start.
    const auto check = [=] { apply->setEnabled(rateOf(from) > 0 && rateOf(to) > 0); };
    QObject::connect(from, &QComboBox::currentTextChanged, apply, check);
    QObject::connect(to, &QComboBox::currentTextChanged, apply, check);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(apply, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Both rates are checked again so a non-positive rate never reaches scaleTimes. The factor is
    // from over to: 23.976 to 25 gives about 0.959.
    if (dialog.exec() != QDialog::Accepted || rateOf(from) <= 0 || rateOf(to) <= 0) {
        return;
    }
    // A line at frame k of the subtitles' rate belongs at frame k of the video's.
    editor->scaleTimes(rateOf(from) / rateOf(to));
}

} // namespace lirenna
