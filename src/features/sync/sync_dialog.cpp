/*
 * Builds a dialog that works out one time mapping for the document's lines in one of three ways,
 * each on its own stacked page: from the video's audio, from two lines and the times they should
 * start at, or from a plain offset. The constructor lays out the form and starts reading the
 * audio; every status or peaks change of the reader goes through _readingChanged, which starts a
 * background alignment once the speech is ready, and its result comes back in _aligned. The worker
 * thread and the dialog share only the _stop flag and the result object, and _stopWork joins the
 * thread before the reader or dialog can go away. pendingMapping alone decides what Apply does:
 * _refresh enables Apply from it, and _applyMapping hands it to the editor with the chosen scope.
 */
#include "features/sync/sync_dialog.h"

#include "common/dialog_frame.h"
#include "editor/editor_controller.h"
#include "features/sync/sync_overlay.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "video/bundled_binary_runner.h"
#include "waveform/waveform_extractor.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>

Q_LOGGING_CATEGORY(lcSyncDialog, "lirenna.sync.dialog")

namespace lirenna {

namespace {

// Always fixed notation with the given decimals, e.g. number(1.5, 3) gives "1.500", never
// scientific form.
QString number(double value, int decimals)
{
    // Latin digits in every language, as the catalogue's numbers are.
    return QString::number(value, 'f', decimals);
}

// Greys out one entry of a combo box; this only takes effect when the box's model is a
// QStandardItemModel, which is QComboBox's default, and does nothing otherwise.
void enableItem(QComboBox* box, int index, bool enabled)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model())) {
        model->item(index)->setEnabled(enabled);
    }
}

} // namespace

// _stop starts as a fresh false flag; an empty ffmpegPath falls back to the bundled binary's path.
SyncDialog::SyncDialog(Scope& scope, QWidget* parent, QString ffmpegPath)
    : QDialog(parent)
    , _editor(scope.read(editorControllerProvider))
    , _l10n(scope.read(appLocalizationsProvider))
    , _stop(std::make_shared<std::atomic<bool>>(false))
    , _ffmpegPath(ffmpegPath.isEmpty() ? BundledBinaryRunner::defaultBinaryPath() : std::move(ffmpegPath))
{
    const auto text = [this](const char* key) { return _l10n->message(QString::fromLatin1(key)); };
    setObjectName(QStringLiteral("sync-dialog"));
    setWindowTitle(text("syncTitle"));
    auto* column = DialogFrame::column(this);
    column->addWidget(DialogFrame::title(windowTitle(), this));

    auto* form = new QFormLayout;
    _mode = new QComboBox(this);
    _mode->setObjectName(QStringLiteral("sync-mode"));
    _mode->addItems({text("syncModeAudio"), text("syncModeTwoLines"), text("syncModeOffset")});
    _scope = new QComboBox(this);
    _scope->setObjectName(QStringLiteral("sync-scope"));
    _scope->addItems({text("shiftScopeAll"), text("shiftScopeSelected")});
    // With no selection the "selected" scope cannot be chosen; with two or more selected lines it
    // is the default; with exactly one, the scope stays on all lines.
    if (_editor->state().selectedIds.isEmpty()) {
        enableItem(_scope, 1, false);
    } else if (_editor->state().selectedIds.size() > 1) {
        _scope->setCurrentIndex(1);
    }
    form->addRow(text("syncModeLabel"), _mode);
    form->addRow(text("shiftScopeLabel"), _scope);
    column->addLayout(form);

    _pages = new QStackedWidget(this);
    // From the audio.
    auto* audio = new QWidget(_pages);
    auto* audioColumn = new QVBoxLayout(audio);
    audioColumn->setContentsMargins(0, 0, 0, 0);
    _status = new QLabel(audio);
    _status->setObjectName(QStringLiteral("sync-status"));
    _status->setWordWrap(true);
    _progress = new QProgressBar(audio);
    _progress->setObjectName(QStringLiteral("sync-progress"));
    _progress->setRange(0, 1000);
    _progress->setTextVisible(false);
    _progress->setAccessibleName(text("syncReading"));
    _overlay = new SyncOverlay(audio);
    _overlay->setLabels(text("syncSpeech"), text("syncBefore"), text("syncAfter"));
    audioColumn->addWidget(_status);
    audioColumn->addWidget(_progress);
    audioColumn->addWidget(_overlay);
    _pages->addWidget(audio);

    // Two lines and the times they should have.
    auto* two = new QWidget(_pages);
    auto* twoForm = new QFormLayout(two);
    twoForm->setContentsMargins(0, 0, 0, 0);
    // One entry per event in document order, so a combo index is also an index into events, which
    // fill and pendingMapping rely on; the item data is the event's id.
    const auto lineBox = [&](const QString& name) {
        auto* box = new QComboBox(two);
        box->setObjectName(name);
        const auto& events = _editor->state().document->events;
        for (qsizetype i = 0; i < events.size(); ++i) {
            // The text is cut to 48 characters before the \N breaks become spaces.
            const QString plain = events[i]->text.left(48).replace(QStringLiteral("\\N"), QStringLiteral(" "));
            box->addItem(QStringLiteral("%1  %2").arg(formatAssTime(events[i]->start), plain), events[i]->id);
        }
        return box;
    };
    const auto timeField = [&](const QString& name, QComboBox* line) {
        auto* field = new QLineEdit(two);
        field->setObjectName(name);
        // Puts the chosen line's present start into the field, so the user edits from its current
        // time; the bounds check covers an empty document, where the index is -1.
        const auto fill = [this, field, line] {
            const auto& events = _editor->state().document->events;
            const int i = line->currentIndex();
            if (i >= 0 && i < events.size()) {
                field->setText(formatAssTime(events[i]->start));
            }
        };
        // Choosing another line overwrites any time already typed in the field.
        connect(line, &QComboBox::currentIndexChanged, field, fill);
        fill();
        connect(field, &QLineEdit::textChanged, this, &SyncDialog::_refresh);
        return field;
    };
    _firstLine = lineBox(QStringLiteral("sync-first-line"));
    _firstTime = timeField(QStringLiteral("sync-first-time"), _firstLine);
    _secondLine = lineBox(QStringLiteral("sync-second-line"));
    // The second line defaults to the last event while the first stays on the first; with no
    // events this is -1 and nothing is selected.
    _secondLine->setCurrentIndex(_secondLine->count() - 1);
    _secondTime = timeField(QStringLiteral("sync-second-time"), _secondLine);
    twoForm->addRow(text("syncFirstLine"), _firstLine);
    twoForm->addRow(text("syncShouldStartAt"), _firstTime);
    twoForm->addRow(text("syncSecondLine"), _secondLine);
    twoForm->addRow(text("syncShouldStartAt"), _secondTime);
    _pages->addWidget(two);

    // A plain offset.
    auto* plain = new QWidget(_pages);
    auto* plainForm = new QFormLayout(plain);
    plainForm->setContentsMargins(0, 0, 0, 0);
    _offset = new QDoubleSpinBox(plain);
    _offset->setObjectName(QStringLiteral("sync-offset"));
    // Up to ten hours either way, in millisecond steps.
    _offset->setRange(-36000, 36000);
    _offset->setDecimals(3);
    _offset->setSuffix(QStringLiteral(" s"));
    connect(_offset, &QDoubleSpinBox::valueChanged, this, &SyncDialog::_refresh);
    plainForm->addRow(text("shiftAmount"), _offset);
    _pages->addWidget(plain);
    column->addWidget(_pages);

    auto* cancel = DialogFrame::button(_l10n->cancel(), QStringLiteral("sync-cancel"), this);
    _apply = DialogFrame::button(text("apply"), QStringLiteral("sync-apply"), this, true);
    column->addLayout(DialogFrame::buttonRow({cancel, _apply}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_apply, &QPushButton::clicked, this, &SyncDialog::_applyMapping);
    // The mode entries, the page order and the Mode enum all share the order audio, two lines,
    // offset.
    connect(_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        _pages->setCurrentIndex(index);
        _refresh();
    });
    // Before the speech is ready nothing is needed here, as the ready status starts an alignment
    // with whatever scope is current then.
    connect(_scope, &QComboBox::currentIndexChanged, this, [this] {
        // Other lines, another alignment.
        if (_reader && _reader->status() == WaveformStatus::ready) {
            _startAligning();
        }
    });
    // Closing stops the reading and the search at once, whatever the answer.
    connect(this, &QDialog::finished, this, [this] {
        _stopWork();
        if (_reader) {
            _reader->cancel();
        }
    });

    // Reading may already fail here and switch the mode away from audio; _refresh then sets
    // Apply's state for the starting page.
    _startReading();
    _refresh();
}

// Joins the worker before the members go, since the thread reads speech owned by the reader, a
// child of this dialog.
SyncDialog::~SyncDialog()
{
    _stopWork();
}

void SyncDialog::_startReading()
{
    const auto& video = _editor->state().videoPath;
    // Without a video no reader is made; the recorded problem makes _readingChanged disable the
    // audio mode.
    if (!video || video->isEmpty()) {
        _audioProblem = _l10n->message(QStringLiteral("syncNoVideo"));
    } else {
        _reader = new WaveformExtractor(_ffmpegPath, WaveformCache(), this);
        // Both peaks and status changes land in _readingChanged, so it may run many times per
        // status.
        connect(_reader, &WaveformExtractor::peaksChanged, this, &SyncDialog::_readingChanged);
        connect(_reader, &WaveformExtractor::statusChanged, this, &SyncDialog::_readingChanged);
        _reader->open(*video, true);
    }
    _readingChanged();
}

void SyncDialog::_readingChanged()
{
    if (_reader) {
        switch (_reader->status()) {
        case WaveformStatus::reading: {
            const auto& total = _editor->state().videoDuration;
            const qint64 read = _reader->peaks() ? _reader->peaks()->durationRead().count() : 0;
            // With no known duration the range becomes 0..0, which QProgressBar shows as busy.
            _progress->setRange(0, total ? 1000 : 0);
            if (total && total->count() > 0) {
                // Scaled to tenths of a percent: a quarter of the duration read gives 250.
                _progress->setValue(int(std::clamp<qint64>(read * 1000 / total->count(), 0, 1000)));
            }
            _status->setText(_l10n->message(QStringLiteral("syncReading")));
            break;
        }
        case WaveformStatus::ready:
            // Ready may be reported more than once; the guard starts the alignment only while
            // there is neither a running worker nor a result.
            if (!_worker && !_proposal) {
                _overlay->setSpeech(_reader->speech());
                _startAligning();
            }
            return;
        case WaveformStatus::noAudio:
            _audioProblem = _l10n->message(QStringLiteral("syncNoAudio"));
            break;
        case WaveformStatus::failed:
            qCWarning(lcSyncDialog) << "audio not read:" << _reader->errorText();
            _audioProblem = _l10n->message(QStringLiteral("syncAudioFailed"));
            break;
        case WaveformStatus::idle:
        case WaveformStatus::cancelled:
            break;
        }
    }
    if (!_audioProblem.isEmpty()) {
        // The audio page says why; the other two ways still work.
        enableItem(_mode, 0, false);
        _status->setText(_audioProblem);
        _progress->hide();
        _mode->setToolTip(_audioProblem);
        // Moving to two lines also fires currentIndexChanged, which turns the page and refreshes
        // Apply.
        if (_mode->currentIndex() == 0) {
            _mode->setCurrentIndex(1);
        }
    }
    _refresh();
}

std::vector<SyncSpan> SyncDialog::_linesInScope() const
{
    const bool selectedOnly = _selectedOnly();
    // A set for lookups; the spans keep document order either way.
    const QSet<QString> selected(_editor->state().selectedIds.begin(), _editor->state().selectedIds.end());
    std::vector<SyncSpan> out;
    for (const auto& e : _editor->state().document->events) {
        if (!selectedOnly || selected.contains(e->id)) {
            out.push_back({e->start, e->end});
        }
    }
    return out;
}

bool SyncDialog::_selectedOnly() const
{
    return _scope->currentIndex() == 1;
}

void SyncDialog::_startAligning()
{
    _stopWork();
    // After _stopWork the old flag reads true, so the new search needs a fresh one or it would
    // stop at its first check.
    _stop = std::make_shared<std::atomic<bool>>(false);
    // Dropping the old result keeps Apply disabled in audio mode until the new one arrives.
    _proposal.reset();
    const SpeechActivity* speech = _reader ? _reader->speech() : nullptr;
    if (!speech) {
        return;
    }
    std::vector<SyncSpan> lines = _linesInScope();
    _overlay->setLines(lines);
    _overlay->setMapping(std::nullopt);
    _progress->show();
    _progress->setRange(0, 1000);
    _progress->setValue(0);
    _status->setText(_l10n->message(QStringLiteral("syncAligning")));
    auto result = std::make_shared<SyncProposal>();
    auto stop = _stop;
    // Progress posted from the worker is dropped if the dialog has been deleted meanwhile.
    QPointer<SyncDialog> self(this);
    // The speech belongs to the reader, which lives until the worker has ended (see _stopWork).
    _worker = QThread::create([speech, lines = std::move(lines), result, stop, self] {
        *result = alignToSpeech(*speech, lines, {}, [&](double done) {
            // Progress goes to the GUI thread through the queue; a fraction done of 0.4 shows as
            // 400.
            QMetaObject::invokeMethod(
                self.data(),
                [self, done] {
                if (self) {
                    self->_progress->setValue(int(done * 1000));
                }
                },
                Qt::QueuedConnection);
            // Answers false once _stop is set; a cancelled result is dropped in _aligned.
            return !stop->load();
        });
    });
    _worker->setObjectName(QStringLiteral("sync-align"));
    // The thread is captured by value: when a newer search has replaced _worker, or _stopWork has
    // cleared it, a late finish only deletes its own thread and its result is ignored.
    connect(_worker, &QThread::finished, this, [this, result, worker = _worker] {
        worker->deleteLater();
        if (_worker == worker) {
            _worker = nullptr;
            _aligned(*result);
        }
    });
    _worker->start(QThread::LowPriority);
    _refresh();
}

void SyncDialog::_aligned(SyncProposal proposal)
{
    // A cancelled search leaves the status and overlay as they were.
    if (proposal.refusal == SyncRefusal::cancelled) {
        return;
    }
    _proposal = proposal;
    _progress->hide();
    // Duration counts are divided by 1e6 to get seconds: a count of 1500000 shows as "+1.500", a
    // ratio of 1.0 as "100.000", a confidence of 0.87 as "87".
    const double offsetSeconds = double(proposal.mapping.offset.count()) / 1e6;
    QString summary = _l10n->message(
        QStringLiteral("syncProposal"),
        {{QStringLiteral("offset"), (offsetSeconds >= 0 ? QStringLiteral("+") : QString()) + number(offsetSeconds, 3)},
         {QStringLiteral("speed"), number(proposal.mapping.ratio * 100.0, 3)},
         {QStringLiteral("confidence"), number(proposal.confidence * 100.0, 0)}});
    const char* reason = nullptr;
    switch (proposal.refusal) {
    case SyncRefusal::noSpeech:
        reason = "syncNoSpeech";
        break;
    case SyncRefusal::tooFewLines:
        reason = "syncTooFewLines";
        break;
    case SyncRefusal::weakMatch:
        reason = "syncWeakMatch";
        break;
    case SyncRefusal::none:
    case SyncRefusal::cancelled:
        break;
    }
    // A refusal's message replaces the numbers; an identity mapping gets its own message instead.
    if (reason) {
        summary = _l10n->message(QString::fromLatin1(reason));
    } else if (proposal.mapping.isIdentity()) {
        summary = _l10n->message(QStringLiteral("syncAlreadyInTime"));
    }
    _status->setText(summary);
    // The overlay only previews a mapping that Apply could use.
    _overlay->setMapping(proposal.canApply() ? std::optional(proposal.mapping) : std::nullopt);
    _refresh();
}

void SyncDialog::_stopWork()
{
    if (_worker) {
        _stop->store(true);
        // The search looks at the flag between its steps; the wait is short.
        _worker->wait();
        _worker->deleteLater();
        _worker = nullptr;
    }
}

std::optional<TimeMapping> SyncDialog::pendingMapping() const
{
    // The mode is read from the combo index, so its entries must stay in the enum's order.
    switch (Mode(_mode->currentIndex())) {
    case Mode::audio:
        if (_proposal && _proposal->canApply()) {
            return _proposal->mapping;
        }
        return std::nullopt;
    case Mode::twoLines: {
        const auto& events = _editor->state().document->events;
        const int a = _firstLine->currentIndex();
        const int b = _secondLine->currentIndex();
        const auto ta = readAssTime(_firstTime->text().trimmed());
        const auto tb = readAssTime(_secondTime->text().trimmed());
        // Any missing line or time that does not parse gives no mapping, which keeps Apply
        // disabled.
        if (a < 0 || b < 0 || a >= events.size() || b >= events.size() || !ta || !tb) {
            return std::nullopt;
        }
        auto m = twoPointMapping(events[a]->start, *ta, events[b]->start, *tb);
        // A mapping that would change nothing counts as none, and so does not enable Apply.
        return m && !m->isIdentity() ? m : std::nullopt;
    }
    case Mode::offset: {
        TimeMapping m;
        // Seconds become whole Duration counts, rounded: 1.234 s gives 1234000.
        m.offset = Duration(std::llround(_offset->value() * 1e6));
        return m.isIdentity() ? std::nullopt : std::optional(m);
    }
    }
    return std::nullopt;
}

void SyncDialog::_refresh()
{
    _apply->setEnabled(pendingMapping().has_value());
}

void SyncDialog::_applyMapping()
{
    // The mapping is worked out again at the moment of the click, from the page shown then.
    const auto mapping = pendingMapping();
    if (!mapping) {
        return;
    }
    // Two lines name their own times: the whole document moves with them unless the selection is asked for.
    _editor->mapTimes(*mapping, _selectedOnly());
    accept();
}

} // namespace lirenna
