#pragma once

#include "sync/audio_sync.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QThread;

namespace lirenna {

class AppLocalizations;
class EditorController;
class Scope;
class SyncOverlay;
class WaveformExtractor;

// "Sync to audio…": moves all lines or the selected ones to where the video's speech
// is. From the audio, the speech is read (or taken from the cache) and the lines
// aligned to it in the background, with progress and Cancel; the proposal (offset,
// speed, confidence) shows over the speech before it is applied. Two lines and the
// times they should have, or a plain offset, serve when there is no usable audio.
// Apply is one step of the history.
class SyncDialog : public QDialog {
public:
    enum class Mode { audio, twoLines, offset };

    // ffmpegPath: the FFmpeg that reads the audio; empty for the bundled one.
    SyncDialog(Scope& scope, QWidget* parent = nullptr, QString ffmpegPath = QString());
    ~SyncDialog() override;

    // The mapping Apply would use now; none while there is nothing to apply.
    std::optional<TimeMapping> pendingMapping() const;
    const std::optional<SyncProposal>& proposal() const { return _proposal; }

private:
    void _startReading();
    void _readingChanged();
    void _startAligning();
    void _aligned(SyncProposal proposal);
    void _stopWork();
    void _refresh();
    void _applyMapping();
    std::vector<SyncSpan> _linesInScope() const;
    bool _selectedOnly() const;

    std::shared_ptr<EditorController> _editor;
    std::shared_ptr<const AppLocalizations> _l10n;
    QComboBox* _mode = nullptr;
    QComboBox* _scope = nullptr;
    QStackedWidget* _pages = nullptr;
    QLabel* _status = nullptr;
    QProgressBar* _progress = nullptr;
    SyncOverlay* _overlay = nullptr;
    QComboBox* _firstLine = nullptr;
    QLineEdit* _firstTime = nullptr;
    QComboBox* _secondLine = nullptr;
    QLineEdit* _secondTime = nullptr;
    QDoubleSpinBox* _offset = nullptr;
    QPushButton* _apply = nullptr;
    WaveformExtractor* _reader = nullptr;
    QThread* _worker = nullptr;
    std::shared_ptr<std::atomic<bool>> _stop;
    std::optional<SyncProposal> _proposal;
    QString _ffmpegPath;
    QString _audioProblem; // why the audio cannot be used; empty when it can
};

} // namespace lirenna
