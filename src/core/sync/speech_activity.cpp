/*
 * Records one speech flag per 10 ms frame, packs those flags into a byte format with a small
 * header and reads them back, and produces the flags from 16 kHz mono audio using the WebRTC voice
 * detector. SpeechDetector collects incoming samples into 160-sample frames and decides each whole
 * frame as soon as it is complete; finish pads and decides the final partial frame. Each decision
 * appends exactly one flag to the activity. If the module cannot be set up, the detector is
 * invalid and adds nothing.
 */
#include "sync/speech_activity.h"

#include <QtEndian>

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <numeric>

Q_LOGGING_CATEGORY(lcSpeech, "lirenna.sync.speech")

namespace lirenna {

namespace {

constexpr char magic[8] = {'L', 'I', 'R', 'S', 'P', 'C', 'H', '\0'};
// The header holds the 8-byte magic, a 4-byte format version and an 8-byte frame count, all
// little-endian.
constexpr qsizetype headerSize = 8 + 4 + 8;

} // namespace

double SpeechActivity::speechShare() const
{
    if (_frames.empty()) {
        return 0;
    }
    // Each frame is stored as 0 or 1, so the sum is the number of speech frames; for example, 3 of
    // 12 gives 0.25.
    const auto on = std::accumulate(_frames.begin(), _frames.end(), std::size_t(0));
    return double(on) / double(_frames.size());
}

QByteArray SpeechActivity::serialize() const
{
    QByteArray out;
    out.reserve(headerSize + static_cast<qsizetype>((_frames.size() + 7) / 8));
    out.append(magic, 8);
    char buf[8];
    qToLittleEndian<quint32>(formatVersion, buf);
    out.append(buf, 4);
    qToLittleEndian<quint64>(_frames.size(), buf);
    out.append(buf, 8);
    for (std::size_t i = 0; i < _frames.size(); i += 8) {
        char byte = 0;
        for (std::size_t k = i; k < std::min(i + 8, _frames.size()); ++k) {
            // Frame k goes into bit k - i of its byte, starting from the lowest bit. Ten frames
            // fill two bytes, and the second byte uses only bits 0 and 1.
            byte = char(byte | (_frames[k] ? 1 << (k - i) : 0));
        }
        out.append(byte);
    }
    return out;
}

std::optional<SpeechActivity> SpeechActivity::deserialize(QByteArrayView bytes)
{
    if (bytes.size() < headerSize || std::memcmp(bytes.data(), magic, 8) != 0
        || qFromLittleEndian<quint32>(bytes.data() + 8) != formatVersion) {
        return std::nullopt;
    }
    const auto count = qFromLittleEndian<quint64>(bytes.data() + 12);
    // The body must hold exactly ceil(count / 8) bytes, so a count of 10 needs 2. The first test
    // bounds the count by the buffer size before count + 7 is formed.
    if (count / 8 > quint64(bytes.size()) || quint64(bytes.size() - headerSize) != (count + 7) / 8) {
        return std::nullopt;
    }
    SpeechActivity a;
    a._frames.resize(count);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + headerSize);
    for (quint64 i = 0; i < count; ++i) {
        // Reads bit i % 8 of byte i / 8, the same layout serialize writes.
        a._frames[i] = (p[i / 8] >> (i % 8)) & 1;
    }
    return a;
}

struct SpeechDetector::Module {
    std::unique_ptr<webrtc::AudioProcessing> apm;
    webrtc::AudioFrame frame;
};

SpeechDetector::SpeechDetector() : _module(std::make_unique<Module>())
{
    _module->apm.reset(webrtc::AudioProcessing::Create());
    webrtc::VoiceDetection* vad = _module->apm ? _module->apm->voice_detection() : nullptr;
    // A low likelihood: a frame must look clearly like speech. Music and noise then
    // seldom pass, and a clipped word edge costs the aligner little.
    if (!vad || vad->Enable(true) != webrtc::AudioProcessing::kNoError
        || vad->set_likelihood(webrtc::VoiceDetection::kLowLikelihood) != webrtc::AudioProcessing::kNoError
        || vad->set_frame_size_ms(10) != webrtc::AudioProcessing::kNoError) {
        qCWarning(lcSpeech) << "the voice detector could not be set up";
        // Dropping the module makes isValid false, so append and finish then return without adding
        // anything.
        _module->apm.reset();
    }
    _pending.reserve(frameSamples);
}

SpeechDetector::~SpeechDetector() = default;

bool SpeechDetector::isValid() const
{
    return _module->apm != nullptr;
}

void SpeechDetector::append(const qint16* samples, std::size_t count)
{
    if (!isValid()) {
        return;
    }
    std::size_t i = 0;
    // Completes the buffered frame first so frame boundaries carry across calls. With 100 samples
    // pending and 100 new ones, 60 are taken and the frame is decided; the remaining 40 are too
    // few for a whole frame and become the new pending samples.
    if (!_pending.empty()) {
        const std::size_t take = std::min(count, std::size_t(frameSamples) - _pending.size());
        _pending.insert(_pending.end(), samples, samples + take);
        i = take;
        // Reached only when every new sample has gone into the buffer (take == count) and the
        // frame is still short.
        if (_pending.size() < std::size_t(frameSamples)) {
            return;
        }
        _decide(_pending.data());
        _pending.clear();
    }
    // Whole frames are decided directly from the caller's buffer without copying them.
    for (; i + std::size_t(frameSamples) <= count; i += frameSamples) {
        _decide(samples + i);
    }
    _pending.insert(_pending.end(), samples + i, samples + count);
}

void SpeechDetector::finish()
{
    if (!isValid() || _pending.empty()) {
        return;
    }
    // Pads the tail with zeros, which are silence, so the last partial frame yields one final
    // decision.
    _pending.resize(frameSamples, 0);
    _decide(_pending.data());
    _pending.clear();
}

void SpeechDetector::_decide(const qint16* frame)
{
    webrtc::AudioFrame& f = _module->frame;
    f.UpdateFrame(0, 0, frame, frameSamples, sampleRate, webrtc::AudioFrame::kNormalSpeech,
                  webrtc::AudioFrame::kVadUnknown, 1);
    if (_module->apm->ProcessStream(&f) != webrtc::AudioProcessing::kNoError) {
        // A failed frame still appends a flag, marked as no speech, so that frame n keeps starting
        // at n × 10 ms.
        _activity.append(false);
        return;
    }
    _activity.append(_module->apm->voice_detection()->stream_has_voice());
}

} // namespace lirenna
