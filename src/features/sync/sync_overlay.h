#pragma once

#include "sync/audio_sync.h"
#include "sync/speech_activity.h"

#include <QWidget>

#include <vector>

namespace lirenna {

// A strip like the timeline's, for the sync dialog: the speech activity as a band,
// under it the lines where they are now and where the proposal puts them.
class SyncOverlay : public QWidget {
public:
    explicit SyncOverlay(QWidget* parent = nullptr);

    void setSpeech(const SpeechActivity* speech);
    void setLines(std::vector<SyncSpan> lines);
    void setMapping(std::optional<TimeMapping> mapping);
    void setLabels(QString speech, QString before, QString after);
    const std::optional<TimeMapping>& mapping() const { return _mapping; }

    QSize sizeHint() const override { return {560, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SpeechActivity* _speech = nullptr;
    std::vector<SyncSpan> _lines;
    std::optional<TimeMapping> _mapping;
    QString _speechLabel, _beforeLabel, _afterLabel;
};

} // namespace lirenna
