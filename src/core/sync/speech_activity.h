#pragma once

#include "ass/ass_time.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace lirenna {

// Whether someone speaks, decided for every 10 ms of a track from time 0: the
// frames line up with the waveform's finest buckets. Kept one byte a frame
// (about 720 KB for two hours) so the aligner reads it without unpacking.
class SpeechActivity {
public:
    static constexpr Duration frameDuration{10'000};

    void append(bool speech) { _frames.push_back(speech ? 1 : 0); }
    std::size_t frameCount() const { return _frames.size(); }
    bool at(std::size_t frame) const { return _frames[frame] != 0; }
    const std::vector<std::uint8_t>& frames() const { return _frames; }
    // The share of frames with speech, 0 when there are none.
    double speechShare() const;
    Duration duration() const { return Duration(static_cast<qint64>(_frames.size()) * frameDuration.count()); }

    // Packed eight frames a byte behind a small header.
    QByteArray serialize() const;
    static std::optional<SpeechActivity> deserialize(QByteArrayView bytes);
    static constexpr quint32 formatVersion = 1;

private:
    std::vector<std::uint8_t> _frames;
};

// The voice-activity decision of the WebRTC audio processing module, fed 16 kHz
// mono samples in any chunking: each whole 10 ms frame adds one decision to the
// activity. The detector keeps state across frames (its noise estimate), so one
// detector reads one track from its start.
class SpeechDetector {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int frameSamples = 160;

    SpeechDetector();
    ~SpeechDetector();
    SpeechDetector(const SpeechDetector&) = delete;
    SpeechDetector& operator=(const SpeechDetector&) = delete;

    // False when the module could not be set up; then append adds nothing.
    bool isValid() const;
    void append(const qint16* samples, std::size_t count);
    // Decides the last, partial frame (padded with silence).
    void finish();
    const SpeechActivity& activity() const { return _activity; }
    SpeechActivity takeActivity() { return std::move(_activity); }

private:
    void _decide(const qint16* frame);

    struct Module;
    std::unique_ptr<Module> _module;
    SpeechActivity _activity;
    std::vector<qint16> _pending;
};

} // namespace lirenna
