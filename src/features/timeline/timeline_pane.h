#pragma once

#include "ass/ass_document.h"
#include "features/timeline/timeline_snap.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;

namespace lirenna {

class AppLocalizations;
class EditorController;
class PlayheadValue;
class Scope;
class TimelineActions;
class TimelineView;
class VideoFrameTiming;
class WaveformExtractor;

// The playhead and project length with fixed-width figures, so the text does not
// jitter while the video plays.
class TimeReadout : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QString text() const { return _text; }
    // Repaints; asks for a new layout only when the text's length changed.
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

// The timeline with its tool row. The editor screen keeps one and moves it
// between its layouts; the portrait layout gives it an action that shows the
// style page, the landscape layout none.
class TimelinePane : public QWidget {
    Q_OBJECT
public:
    TimelinePane(Scope& scope, PlayheadValue& playhead, QWidget* parent = nullptr);
    ~TimelinePane() override;

    void setOnStyle(std::function<void()> onStyle);

    TimelineView* view() const { return _view; }
    // Reads the audio of the editor's video for the band under the lanes.
    WaveformExtractor* waveform() const { return _waveform; }
    // The preference that remembers whether the band shows.
    static inline const QString waveformPreference = QStringLiteral("timeline.showWaveform");
    // The band's vertical zoom (set with Control + wheel over it or the slider in the
    // waveform button's menu) and the height it was dragged to.
    static inline const QString waveformGainPreference = QStringLiteral("timeline.waveformGain");
    static inline const QString waveformHeightPreference = QStringLiteral("timeline.waveformHeight");
    // Whether drags snap while the video's frames are known (on unless turned off),
    // and how many frames before a shot change a line's end snaps to.
    static inline const QString snapPreference = QStringLiteral("timeline.snap");
    static inline const QString endGapPreference = QStringLiteral("timeline.snapEndGapFrames");
    // The lowest scene score that marks a shot change, set with the sensitivity
    // slider in the snap button's menu: a higher sensitivity is a lower threshold.
    static inline const QString shotThresholdPreference = QStringLiteral("timeline.shotThreshold");
    static constexpr double mostSensitiveThreshold = 0.05;
    static constexpr double leastSensitiveThreshold = 0.6;
    // Opens the edit dialog for a line; replaceable so tests can see the request.
    void setEditDialogOpener(std::function<void(const AssEventPtr&)> opener) { _openEditor = std::move(opener); }

Q_SIGNALS:
    // A right click on the block of the line with that id, at a point on the screen.
    void blockMenuRequested(const QString& id, const QPoint& globalPos);

private:
    struct Watched {
        AssDocumentPtr document;
        double zoom = 0;
        std::optional<Duration> videoDuration;
        QStringList selectedIds;
        bool multiSelect = false;
    };

    void onStateChanged();
    void rebuild();
    void retranslate();
    void updateReadout();
    void followVideo();
    void updateWaveformTexts();
    void onFrameTableChanged();
    void applySnapping(bool on);
    void updateSnapTexts();
    void buildSnapMenu();
    void buildWaveformMenu();
    void showWaveformGain(double gain);
    // Where a cut or an edge set at playhead t goes: the boundary of the frame
    // shown at t while the video's frames are known.
    Duration editPoint(Duration t) const;
    void openEditor(const QString& id);
    void extendSelectionTo(const QString& id);
    double fitZoom() const;
    double effectiveZoom() const;
    EditorController& editor() const;

    Scope& _scope;
    PlayheadValue& _playhead;
    std::function<void()> _onStyle;
    std::function<void(const AssEventPtr&)> _openEditor;
    std::shared_ptr<EditorController> _editor;
    std::shared_ptr<const AppLocalizations> _l10n;
    int _localeListener = 0;
    std::optional<Watched> _watched;
    Duration _length{0};

    TimeReadout* _readout;
    TimelineActions* _actions;
    QToolButton* _multi;
    std::optional<bool> _multiIconChecked; // the state the multi-select icon was drawn for
    QToolButton* _add;
    QToolButton* _delete;
    QToolButton* _waveformToggle;
    QToolButton* _snapToggle;
    QLabel* _sensitivityLabel;
    QSlider* _sensitivity;
    QLabel* _gainLabel;
    QSlider* _gain; // quarter doublings above a gain of 1
    std::shared_ptr<VideoFrameTiming> _timing;
    bool _snapForTable = false; // the toggle's state follows a frame table's arrival
    bool _settingSnap = false;
    WaveformExtractor* _waveform;
    std::optional<QString> _waveformVideo; // the video the extractor was given
    TimelineView* _view;
};

} // namespace lirenna
