#pragma once

#include "ass/ass_document.h"
#include "sync/speech_activity.h"

#include <QString>

#include <memory>

namespace lirenna::test {

// A short film made here: every line of a subtitle file spoken by espeak-ng at its
// start time over faint noise, mixed into one track by FFmpeg and muxed with a test
// picture. Made once per test program into its temporary folder.
struct SpokenFilm {
    QString videoPath;
    std::shared_ptr<AssDocument> document; // the file the film speaks, at its true times
};

const SpokenFilm& spokenHarbourFilm();

// A film of the same length whose track is only background: "music" (chords that change
// every few seconds), "noise" (pink noise) or "silence"; or "none" for a picture without
// any audio stream.
QString backgroundFilm(const QString& kind, double seconds);

// The speech activity of a video as the waveform reader finds it, with its cache in folder.
SpeechActivity readSpeech(const QString& videoPath, const QString& cacheFolder);
// The speech activity of the spoken film (read once).
const SpeechActivity& harbourSpeech();

// The bundled FFmpeg executable.
QString bundledFfmpeg();

} // namespace lirenna::test
