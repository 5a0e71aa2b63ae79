#pragma once

// Shared helpers of the video tests: the bundled FFmpeg, small clips generated with
// its lavfi sources, a fontconfig file over the delivered fonts, and decoding frames.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirenna::test {

// The FFmpeg executable of the bundle.
QString ffmpegPath();
// Runs FFmpeg to completion (for preparing and checking files); returns the exit code
// and puts standard error into log when given.
int runFfmpeg(const QStringList& args, QString* log = nullptr);
// A clip of testsrc with a sine audio track (H.264 + AAC), made once per name.
QString testClip(const QString& name, double seconds = 2.0, const QString& size = QStringLiteral("160x90"));
// A fonts.conf naming only the delivered subtitle fonts, with a cache folder.
QString testFontConfig();
// A one-line ASS script ("HELLO" in big white Arimo from 0 to 10 s) written to path.
void writeTestAss(const QString& path);
// The grey pixels of the frame at the given second.
QByteArray grayFrame(const QString& video, double second, int width = 160, int height = 90);
// The FFmpeg report of a file (-i without output).
QString probeText(const QString& path);
// Writes an executable shell script (a stand-in for FFmpeg) and returns its path.
QString writeScript(const QString& name, const QByteArray& body);

} // namespace lirenna::test
