// The sync dialog with its proposal over the speech, in English and Arabic: a short
// film whose lines espeak-ng speaks, and the same lines 2.4 s late.
#include "shots.h"

#include "ass/ass_document.h"
#include "editor/editor_controller.h"
#include "features/sync/sync_dialog.h"

#include <QApplication>
#include <QProcess>

#include <numeric>

namespace lirenna::shots {

namespace {

// Eight lines, matching the eight pauses in spokenFilm, which indexes both by line.
const QStringList lines{
    QStringLiteral("Morning. You're early for once."),
    QStringLiteral("I couldn't sleep. The storm kept me up all night."),
    QStringLiteral("Did you hear the news about the harbour?"),
    QStringLiteral("Only that the ferry was cancelled again."),
    QStringLiteral("It's worse than that. Two boats went missing."),
    QStringLiteral("Missing? Who was on board?"),
    QStringLiteral("Fishermen, mostly. And the Kowalski brothers."),
    QStringLiteral("Their mother must be beside herself."),
};

bool run(const QString& program, const QStringList& args)
{
    // Standard input comes from the null device, so a child process never waits for input.
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    // True only for a normal exit with code 0 within 120 s.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString ffmpeg()
{
    // The bundled ffmpeg, used both to build the film and by the sync dialog.
    return bundleDir() + QStringLiteral("/lib/ffmpeg/ffmpeg");
}

// Each line spoken after an uneven pause (evenly spaced lines would fit the speech as
// well a whole step early or late); the times the lines really have.
QString spokenFilm(const QString& folder, std::vector<std::pair<Duration, Duration>>& times)
{
    // Each line is spoken into its own WAV file; any failure returns an empty path.
    QDir().mkpath(folder);
    QStringList inputs;
    QStringList filters;
    QString mix;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString clip = QDir(folder).filePath(QStringLiteral("line%1.wav").arg(i));
        if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), clip, lines[i]})) {
            return {};
        }
        static const int pauses[] = {1500, 4200, 5900, 3800, 6600, 4100, 5200, 3600};
        const qint64 startMs = std::accumulate(pauses, pauses + i + 1, qint64(0)) + 2200 * i;
        // Each line is taken to last 3000 ms, so the last one ends at 53300 ms, inside the 60 s
        // test video.
        times.push_back({std::chrono::milliseconds(startMs), std::chrono::milliseconds(startMs + 3000)});
        inputs << QStringLiteral("-i") << clip;
        // Audio inputs are numbered from 1 because input 0 is the generated video. Each clip is
        // resampled to 48 kHz and delayed by its start time on all channels.
        filters << QStringLiteral("[%1:a]aresample=48000,adelay=%2:all=1[a%1]").arg(i + 1).arg(startMs);
        mix += QStringLiteral("[a%1]").arg(i + 1);
    }
    // normalize=0 keeps each voice at its own level instead of dividing by the input count.
    // duration=longest keeps the mix going until the last line ends.
    filters << mix + QStringLiteral("amix=inputs=%1:normalize=0:duration=longest[out]").arg(lines.size());
    const QString path = QDir(folder).filePath(QStringLiteral("film.mp4"));
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"),        QStringLiteral("-y"),
                     QStringLiteral("-f"),           QStringLiteral("lavfi"),
                     QStringLiteral("-i"),           QStringLiteral("testsrc=size=320x180:rate=25:duration=60")};
    // Maps the test video and the mixed audio, encodes them as H.264 and AAC, and -shortest ends
    // the file with the shorter stream.
    args << inputs << QStringLiteral("-filter_complex") << filters.join(u';') << QStringLiteral("-map")
         << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("[out]") << QStringLiteral("-c:v")
         << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac")
         << QStringLiteral("-shortest") << path;
    return run(ffmpeg(), args) ? path : QString();
}

bool shoot(Session& session, const QDir& out, const QString& name, const QString& work)
{
    std::vector<std::pair<Duration, Duration>> times;
    // The film goes into a subfolder of work named after the picture, so English and Arabic each
    // build their own.
    const QString film = spokenFilm(QDir(work).filePath(name), times);
    if (film.isEmpty()) {
        qWarning("the spoken film could not be made");
        return false;
    }
    auto document = AssDocument::empty();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Duration late = std::chrono::milliseconds(2400);
        document->events.append(AssEvent::make(newEventId(), times[std::size_t(i)].first + late,
                                               times[std::size_t(i)].second + late, lines[i]));
    }
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    // The video path is set on the editor before the dialog is built.
    editor.setVideoPath(film);
    SyncDialog dialog(session.scope, nullptr, ffmpeg());
    dialog.resize(640, 420);
    dialog.show();
    // The proposal gets the default 60 s wait; a timeout reports failure with no picture.
    if (!waitFor([&] { return dialog.proposal().has_value(); }, "the sync proposal")) {
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    return save(dialog, out, name);
}

} // namespace

bool syncDialog(const QDir& out, const QString& work)
{
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("sync-en")), QStringLiteral("en"));
        // The generator's work folder, not the session folder, is passed on for building the film.
        ok &= fontsReady(english.scope) && shoot(english, out, QStringLiteral("sync_en"), work);
    }
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("sync-ar")), QStringLiteral("ar"));
        ok &= fontsReady(arabic.scope) && shoot(arabic, out, QStringLiteral("sync_ar"), work);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
