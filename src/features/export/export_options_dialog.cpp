/*
 * Builds the modal dialog in which the user picks an export container and a speed/quality preset,
 * and opens it through a static helper. The constructor lays out a scrolling column with three
 * checkable segment buttons and three radio rows, each set in its own exclusive button group.
 * Every toggle-on writes its value to _container or _preset, which options() reads back. show()
 * seeds the dialog from ExportPrefs and returns without blocking. When Render closes it, show()
 * saves the choice and then hands it to the callback.
 */
#include "features/export/export_options_dialog.h"

#include "common/dialog_frame.h"
#include "features/export/export_prefs.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace lirenna {

namespace {

// Caps the content's width and is also the dialog's starting width, so the two line up.
constexpr int kContentWidth = 420;

// Array order is the on-screen order of the segments and the radio rows; the first and last
// entries decide which segments get rounded corners.
constexpr std::array kContainers{ExportContainer::mp4, ExportContainer::mkv, ExportContainer::mov};
constexpr std::array kPresets{ExportPreset::fast, ExportPreset::standard, ExportPreset::quality};

QString segmentName(ExportContainer container)
{
    return QStringLiteral("export-format-") + containerName(container);
}

QString presetRowName(ExportPreset preset)
{
    return QStringLiteral("export-preset-") + presetName(preset);
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// A click on the hint under a radio row chooses the row too.
class HintClick : public QObject {
public:
    HintClick(QRadioButton* radio, QObject* parent) : QObject(parent), _radio(radio) { }

protected:
    // Only a left-button release counts. It is consumed, so the label does nothing more with it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _radio->setChecked(true);
            _radio->setFocus(Qt::MouseFocusReason);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QRadioButton* _radio;
};

} // namespace

ExportOptionsDialog::ExportOptionsDialog(const AppLocalizations& l10n, const ExportOptions& initial, QWidget* parent)
    : QDialog(parent)
    , _container(initial.container)
    , _preset(initial.preset)
{
    setObjectName(QStringLiteral("export-options-dialog"));
    setWindowTitle(l10n.exportOptionsTitle());
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("export-options-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Content is capped at kContentWidth and its text wraps, so only vertical scrolling is needed.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setMaximumWidth(kContentWidth);
    auto* column = DialogFrame::column(content, QMargins(24, 20, 24, 8), 8);
    auto* title = DialogFrame::title(l10n.exportOptionsTitle(), content);
    title->setObjectName(QStringLiteral("export-options-title"));
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(8);

    // Format: one row of three segments, exactly one chosen.
    column->addWidget(sectionLabel(l10n.exportFormat(), content));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* formatGroup = new QButtonGroup(this);
    // Checking one segment unchecks the others; their toggled(false) is ignored by the handlers.
    formatGroup->setExclusive(true);
    for (std::size_t i = 0; i < kContainers.size(); ++i) {
        const ExportContainer container = kContainers[i];
        // A segment's label is its container's extension in upper case.
        auto* segment = new QPushButton(containerExtension(container).toUpper(), content);
        segment->setObjectName(segmentName(container));
        segment->setAccessibleName(segment->text());
        segment->setCheckable(true);
        segment->setChecked(container == _container);
        segment->setAutoDefault(false);
        segment->setMinimumHeight(40);
        segment->setCursor(Qt::PointingHandCursor);
        const bool first = i == 0;
        const bool last = i + 1 == kContainers.size();
        // Rounded outer corners only; the layout mirrors the row for right-to-left.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Example: left to right, index 0 is "left" and index 2 is "right". Right to left, the
        // layout places index 0 on the right, so it gets "right" and index 2 gets "left"; index 1
        // always gets "none".
        const bool roundLeft = rtl ? last : first;
        const bool roundRight = rtl ? first : last;
        segment->setProperty("role", "segment");
        segment->setProperty("corners", roundLeft ? "left" : roundRight ? "right" : "none");
        formatGroup->addButton(segment);
        // Only the on transition records a value, so the member always holds the container of the
        // one checked segment.
        connect(segment, &QPushButton::toggled, this, [this, container](bool on) {
            if (on) {
                _container = container;
            }
        });
        segments->addWidget(segment, 1);
    }
    column->addLayout(segments);
    column->addSpacing(12);

    // Speed / quality: three radio rows, each with its hint under the title.
    column->addWidget(sectionLabel(l10n.exportQuality(), content));
    auto* presetGroup = new QButtonGroup(this);
    presetGroup->setExclusive(true);
    for (const ExportPreset preset : kPresets) {
        QString titleText;
        QString hintText;
        switch (preset) {
        case ExportPreset::fast:
            titleText = l10n.presetFast();
            hintText = l10n.presetFastHint();
            break;
        case ExportPreset::standard:
            titleText = l10n.presetStandard();
            hintText = l10n.presetStandardHint();
            break;
        case ExportPreset::quality:
            titleText = l10n.presetQuality();
            hintText = l10n.presetQualityHint();
            break;
        }
        auto* row = new QWidget(content);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->setSpacing(0);
        auto* radio = new QRadioButton(titleText, row);
        radio->setObjectName(presetRowName(preset));
        radio->setAccessibleName(titleText);
        radio->setAccessibleDescription(hintText);
        radio->setChecked(preset == _preset);
        radio->setCursor(Qt::PointingHandCursor);
        presetGroup->addButton(radio);
        connect(radio, &QRadioButton::toggled, this, [this, preset](bool on) {
            if (on) {
                _preset = preset;
            }
        });
        auto* hint = new QLabel(hintText, row);
        hint->setObjectName(presetRowName(preset) + QStringLiteral("-hint"));
        hint->setWordWrap(true);
        hint->setCursor(Qt::PointingHandCursor);
        QFont hintFont = hint->font();
        hintFont.setPointSizeF(hintFont.pointSizeF() * 0.9);
        hint->setFont(hintFont);
        hint->setProperty("role", "option-hint");
        // Under the title, past the radio indicator.
        hint->setIndent(radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio)
                        + radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio));
        // The filter is parented to the hint and is deleted with it. A left click on the hint
        // checks the radio, whose toggled handler then sets _preset.
        hint->installEventFilter(new HintClick(radio, hint));
        rowLayout->addWidget(radio);
        rowLayout->addWidget(hint);
        column->addWidget(row);
    }
    // When the dialog is taller than its content, the stretch keeps the rows at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* cancel = DialogFrame::button(l10n.cancel(), QStringLiteral("export-options-cancel"), this);
    // Cancel never becomes the default button by taking focus, so a focused Cancel does not take
    // Enter for itself.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* render = DialogFrame::button(l10n.startExport(), QStringLiteral("export-render"), this, true);
    connect(render, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = DialogFrame::buttonRow({cancel, render});
    buttons->setContentsMargins(24, 8, 24, 0);
    outer->addLayout(buttons);

    content->adjustSize();
    // The height is the content plus 70 for the button row and margins, capped at 560; taller
    // content scrolls. Example: 400 px of content gives 470, and 600 gives 560.
    resize(kContentWidth, std::min(content->sizeHint().height() + 70, 560));
    render->setFocus();
}

void ExportOptionsDialog::show(QWidget* context, const AppLocalizations& l10n, Done done)
{
    const ExportOptions remembered = ExportPrefs::load();
    // A null context ends at once, with no options and no dialog.
    if (!context) {
        done(std::nullopt);
        return;
    }
    // The dialog is parented to context's top-level window, and WA_DeleteOnClose frees it after it
    // closes.
    auto* dialog = new ExportOptionsDialog(l10n, remembered, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // If context is gone by the time Render is pressed, the choice is still saved but done gets
    // nothing.
    QPointer<QWidget> screen(context);
    // Connected with the dialog as the receiver, so the handler goes away with the dialog; done is
    // moved in and runs when the dialog finishes.
    connect(dialog, &QDialog::finished, dialog, [dialog, screen, done = std::move(done)](int result) {
        if (result != QDialog::Accepted) {
            done(std::nullopt);
            return;
        }
        const ExportOptions chosen = dialog->options();
        ExportPrefs::save(chosen);
        done(screen ? std::optional<ExportOptions>(chosen) : std::nullopt);
    });
    // open() shows the dialog window-modal and returns at once; the answer arrives through
    // finished.
    dialog->open();
}

} // namespace lirenna
